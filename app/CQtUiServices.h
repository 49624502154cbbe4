#pragma once
// The user interface services of the running program: message boxes over the main
// window, the system's beep and the wait cursor.

#include <QPointer>
#include <QWidget>

#include "display/UiServices.h"

class CQtUiServices final : public UiServices {
public:
    // Message boxes are modal to `parent` once it is set (the main window).
    void SetParent(QWidget* parent) { m_parent = parent; }

    MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) override;
    void Beep() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    QPointer<QWidget> m_parent;
};
