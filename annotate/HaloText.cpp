#include "annotate/HaloText.h"

#include <QPainter>

void DrawHaloText(QPainter& painter, QPoint baseline, const QString& text) {
    if (text.isEmpty())
        return;
    const QPen pen = painter.pen();
    painter.setPen(kHaloColour);
    // The text shifted by one pixel in each of the eight directions.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                painter.drawText(baseline + QPoint(dx, dy), text);
    painter.setPen(pen);
    painter.drawText(baseline, text);
}
