#pragma once
// Every key and mouse action of the viewer, gathered from the tables that the program
// dispatches from: the accelerator tables of the command router, the image cell's keys,
// the drawing's keys, the wheel's modifiers, the mouse modes of the tool commands and
// the study browser's keys. Help > Keyboard and Mouse shows these rows, and the user
// manual holds the same table (a test compares them).

#include <QKeyCombination>
#include <QString>

#include <vector>

struct CHelpRow {
    QString where; // the part of the program the input works in
    QString input; // keys, or the mouse
    QString does;
    bool operator==(const CHelpRow&) const = default;
};

// "Ctrl+Shift+O", "Page Down", "+", "F11": modifiers first, keys by their common names.
QString KeyText(QKeyCombination key);

// The rows, part by part.
std::vector<CHelpRow> KeyboardMouseRows();

// The rows as the manual's table: a heading row, a separator row, then one line per row,
// each line ending with a newline.
QString KeyboardMouseMarkdown(const std::vector<CHelpRow>& rows);
