#include "app/CDropDownToolButton.h"

#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

// A button with a menu beside it, so that the arrow shows without a menu attached. Without
// a popup delay: with one, the styles give the whole button to the menu and draw no arrow.
void AsMenuButton(QStyleOptionToolButton& option) {
    option.features |= QStyleOptionToolButton::MenuButtonPopup;
    option.features &= ~QStyleOptionToolButton::PopupDelay;
    option.subControls |= QStyle::SC_ToolButtonMenu;
}

} // namespace

CDropDownToolButton::CDropDownToolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
}

QStyleOptionToolButton CDropDownToolButton::Option() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    AsMenuButton(option);
    return option;
}

QRect CDropDownToolButton::ArrowRect() const {
    const QStyleOptionToolButton option = Option();
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void CDropDownToolButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled() &&
        ArrowRect().contains(event->position().toPoint())) {
        if (m_dropDown)
            m_dropDown();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void CDropDownToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_ToolButton, Option());
}

QSize CDropDownToolButton::sizeHint() const {
    // Room for the arrow, which a plain button without a menu does not reserve.
    QSize size = QToolButton::sizeHint();
    size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    return size;
}
