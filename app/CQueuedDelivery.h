#pragma once
// Turns a series document's loader notifications, which arrive on the loader's worker
// thread, into queued calls of DeliverLoadedImages on the user-interface thread. Made
// before the document opens (the loader takes the notifier when it starts) and
// destroyed before the document: calls still queued then are dropped.

#include <memory>

class CPixraDoc;

class CQueuedDelivery final {
public:
    explicit CQueuedDelivery(CPixraDoc& document);
    ~CQueuedDelivery();
    CQueuedDelivery(const CQueuedDelivery&) = delete;
    CQueuedDelivery& operator=(const CQueuedDelivery&) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
