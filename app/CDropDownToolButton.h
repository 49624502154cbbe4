#pragma once
// A tool bar button with a drop-down arrow: a click on the button runs its action, a
// press on the arrow asks the owner what to open there (a menu or the layout picker).

#include <functional>

#include <QStyleOptionToolButton>
#include <QToolButton>

class CDropDownToolButton final : public QToolButton {
public:
    explicit CDropDownToolButton(QWidget* parent = nullptr);
    void SetDropDown(std::function<void()> dropDown) { m_dropDown = std::move(dropDown); }
    // Where the arrow is, in the button's coordinates.
    QRect ArrowRect() const;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStyleOptionToolButton Option() const;

    std::function<void()> m_dropDown;
};
