/*
 * Default scout view: a hidden CPixraScoutView named after its slot, such as "scout2".
 */
#include "app/CChildFrameHost.h"

#include "display/widgets/CPixraScoutView.h"

QWidget* CChildFrameHost::CreateScoutView(CPixraDoc& document, int slot, QWidget* parent) {
    auto* view = new CPixraScoutView(document, slot, parent);
    view->setObjectName(QStringLiteral("scout%1").arg(slot));
    view->hide();
    return view;
}
