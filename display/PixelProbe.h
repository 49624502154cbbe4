#pragma once
// What the status bar says about the image point under the pointer: its pixel (column,
// row), the stored value there, the rescaled value where the image gives a rescale other
// than 1 and 0, and the point in patient coordinates.

#include <optional>
#include <string>

#include "pixels/CDoublePoint.h"
#include "pixels/CImagePlane.h"

class CImageState;

struct CPixelProbe {
    int column = 0;
    int row = 0;
    int stored = 0;
    std::optional<double> rescaled;
    CVector3 patient;
    bool operator==(const CPixelProbe&) const = default;
};

// The probe at `mm` (millimetres of the image plane from its top-left corner, as the
// cell maps a screen point); none outside the image or without pixels.
std::optional<CPixelProbe> ProbeAt(const CImageState& state, CDoublePoint mm);
// "X 12  Y 40  Value 512  Rescaled 12.5  Patient (-10.2, 33.0, 5.5) mm"
std::string ProbeText(const CPixelProbe& probe);
