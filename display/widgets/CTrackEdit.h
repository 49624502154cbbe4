#pragma once
// The edit box of a text note: a frameless multi-line box without scroll bars that
// scrolls sideways, placed by the image view where the note's tracker says. Enter and
// Escape are reported before the box handles them (Enter still starts a new line), and
// so is the focus leaving for anything but the box and the view that owns it.

#include <QPlainTextEdit>

class CTrackEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    // `view` owns the box; the focus moving between the two is no loss.
    explicit CTrackEdit(QWidget* view);

signals:
    void enterPressed();
    void escapePressed();
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
