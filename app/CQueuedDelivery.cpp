#include "app/CQueuedDelivery.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

#include "display/CPixraDoc.h"

struct CQueuedDelivery::State {
    CPixraDoc* document = nullptr;
    // One call waits in the queue at most: the worker may report many chunks per turn.
    std::atomic<bool> pending{false};
};

CQueuedDelivery::CQueuedDelivery(CPixraDoc& document) : m_state(std::make_shared<State>()) {
    m_state->document = &document;
    std::weak_ptr<State> weak = m_state;
    document.SetResultsReadyNotifier([weak] {
        const auto state = weak.lock();
        if (!state || state->pending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                // On the user-interface thread: the document lives as long as the state.
                const auto alive = weak.lock();
                if (!alive)
                    return;
                alive->pending = false;
                alive->document->DeliverLoadedImages();
            },
            Qt::QueuedConnection);
    });
}

CQueuedDelivery::~CQueuedDelivery() = default;
