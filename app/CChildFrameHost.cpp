#include "app/CChildFrameHost.h"

QWidget* CChildFrameHost::CreateScoutView(CPixraDoc&, int slot, QWidget* parent) {
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("scout%1").arg(slot));
    placeholder->setAutoFillBackground(true);
    QPalette palette = placeholder->palette();
    palette.setColor(QPalette::Window, Qt::black);
    placeholder->setPalette(palette);
    placeholder->hide();
    return placeholder;
}
