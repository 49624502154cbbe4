#pragma once
// Help > Keyboard and Mouse: every key and mouse action of the viewer, part by part, as
// KeyboardMouseRows gathers them from the program's own tables.

#include <QDialog>

class QTreeWidget;

class CKeyboardMouseDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CKeyboardMouseDlg(QWidget* parent = nullptr);

    // One top-level row per part of the program, its keys and mouse actions under it:
    // the input in column 0, what it does in column 1.
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};
