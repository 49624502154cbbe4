#pragma once
// What the core asks of the user interface: message boxes, the error beep and the
// wait cursor. The Qt layer implements it with real dialogs; tests use a recording
// implementation that never blocks.

#include <string_view>

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows `text` (the program's UTF-8) modally and answers the button pressed.
    virtual MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) = 0;
    virtual void Beep() = 0;
    // Nested: the cursor comes back when every begin has had its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// Shows the wait cursor for the lifetime of the guard.
class CWaitCursor {
public:
    explicit CWaitCursor(UiServices& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~CWaitCursor() { m_ui.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    UiServices& m_ui;
};
