/*
 * Maps the program's own message icons, button sets and answers onto QMessageBox and back, and
 * shows each message as a modal box over the parent once one is set. The wait cursor is kept on
 * the application's override-cursor stack, so each BeginWaitCursor needs one EndWaitCursor.
 */
#include "app/CQtUiServices.h"

#include <QApplication>
#include <QMessageBox>

#include "annotate/ProgramText.h"
#include "app/StringTable.h"

namespace {

// MessageIcon::None, and any value the switch does not name, gives a box with no icon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A button set the switch does not name gets a lone OK button.
QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Any button other than Cancel, Yes and No, OK included, answers Ok.
MessageResult ResultOf(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return MessageResult::Ok;
    }
}

} // namespace

MessageResult CQtUiServices::ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) {
    // The parent is a QPointer, so once that widget is destroyed the box is made without a parent
    // instead of over a dangling one.
    QMessageBox box(BoxIcon(icon), QString::fromLatin1(strings::kAppTitle), FromProgramText(text),
                    BoxButtons(buttons), m_parent);
    // A message must be read even while a wait cursor is up.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The arrow is pushed on top of the override stack and popped after exec, so the wait cursor
    // underneath comes back unchanged.
    const int button = box.exec();
    if (waiting)
        QApplication::restoreOverrideCursor();
    return ResultOf(button);
}

void CQtUiServices::Beep() {
    QApplication::beep();
}

// Override cursors stack: two Begins need two Ends before the normal cursor returns.
void CQtUiServices::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUiServices::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}
