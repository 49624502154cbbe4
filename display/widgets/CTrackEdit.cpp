#include "display/widgets/CTrackEdit.h"

#include <QApplication>
#include <QKeyEvent>

CTrackEdit::CTrackEdit(QWidget* view) : QPlainTextEdit(view) {
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The box is the text extent and 2 pixels: one pixel of margin on each side.
    document()->setDocumentMargin(1);
    setViewportMargins(0, 0, 0, 0);
}

void CTrackEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        emit escapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CTrackEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A popup (the box's own context menu) leaves the focus where it was.
    const QWidget* now = QApplication::focusWidget();
    if (now != this && now != parentWidget())
        emit focusLeft();
}
