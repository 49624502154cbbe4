#include "app/CDropDownToolButton.h"

#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

CDropDownToolButton::CDropDownToolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
}

QRect CDropDownToolButton::ArrowRect() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionToolButton::MenuButtonPopup;
    option.subControls |= QStyle::SC_ToolButtonMenu;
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
    // Drawn as a button with a menu, so that the arrow shows without a menu attached.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionToolButton::MenuButtonPopup;
    option.subControls |= QStyle::SC_ToolButtonMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

QSize CDropDownToolButton::sizeHint() const {
    // Room for the arrow, which a plain button without a menu does not reserve.
    QSize size = QToolButton::sizeHint();
    size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    return size;
}
