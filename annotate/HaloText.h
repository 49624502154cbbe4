#pragma once
// Text over an image, readable on bright tissue as on dark: every glyph gets a dark
// outline one pixel wide (a halo), drawn under the text in the painter's pen colour.
// The text itself lands on exactly the pixels plain text would, so neither a
// placement nor a measurement changes.

#include <QColor>
#include <QPoint>
#include <QString>

class QPainter;

inline const QColor kHaloColour{0, 0, 0};

// Draws `text` with its baseline starting at `baseline`, with the halo.
void DrawHaloText(QPainter& painter, QPoint baseline, const QString& text);
