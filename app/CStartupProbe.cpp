#include "app/CStartupProbe.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

#include "app/browser/CDicomDirTreeCtrl.h"

CStartupProbe::CStartupProbe(std::function<void()> onTreePainted)
    : m_onTreePainted(std::move(onTreePainted)) {
    QCoreApplication::instance()->installEventFilter(this);
}

CStartupProbe::~CStartupProbe() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CStartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // Answered from the box's own event loop, once it runs.
            const QPointer<QMessageBox> shown(box);
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    if (!shown)
                        return;
                    // The box's own choice, else its only button (an OK alone is neither
                    // default nor escape until a key asks for one).
                    QAbstractButton* button = shown->defaultButton();
                    if (button == nullptr)
                        button = shown->escapeButton();
                    if (button == nullptr && shown->buttons().size() == 1)
                        button = shown->buttons().front();
                    if (button != nullptr)
                        button->click();
                    else
                        shown->reject();
                },
                Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::Paint && !m_painted && watched->parent() != nullptr &&
               qobject_cast<CDicomDirTreeCtrl*>(watched->parent()) != nullptr) {
        // The tree paints its rows on its viewport; the call is queued so that it follows the paint.
        m_painted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fired = true;
                if (m_onTreePainted)
                    m_onTreePainted();
            },
            Qt::QueuedConnection);
    }
    return false;
}
