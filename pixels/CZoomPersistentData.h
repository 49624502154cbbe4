#pragma once
// The saved display state that arrives in an image's private attribute "Zoom": a
// rectangle, the wanted fill of the cell and an orientation code. The text form holds
// eight whitespace-separated numbers, read in this order: one ignored integer, top,
// left, right, bottom, fillX, fillY, orientation. Archive form (little-endian):
// left, top, right, bottom (4 bytes each), fillX, fillY (8 bytes each), orientation (4).

#include <string_view>

#include "pixels/CByteArchive.h"
#include "pixels/Rect.h"

class CZoomPersistentData {
public:
    static constexpr const char* kClassName = "CZoomPersistentData";
    static constexpr int kSchema = 1;
    // A saved rectangle reaching further than this from the image cannot come from a
    // real viewport; refusing it keeps every later step of the geometry inside int.
    static constexpr int kCoordinateLimit = 1 << 24;

    CRect rect;
    double fillX = 0.0;
    double fillY = 0.0;
    int orientation = 0;

    // Presets the rectangle to (0, 0, columns, rows) and the rest to 0, then reads as
    // many fields as the text holds in order, stopping at the first that is not a
    // number. An empty text is not read at all.
    static CZoomPersistentData Parse(std::string_view text, int columns, int rows);

    // The rectangle has a positive width and height within the coordinate limit.
    bool HasValidRect() const;
    bool HasValidOrientation() const;
    // The text can drive the fitting: a valid rectangle and fill fractions that are
    // positive finite numbers (anything else would divide by zero or give no zoom).
    bool IsUsableForFitting() const;

    void Serialize(CByteArchive& archive);

    bool operator==(const CZoomPersistentData&) const = default;
};
