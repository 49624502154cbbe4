#pragma once
// What the overlay engine asks of the cell it draws on: the image shown, its display
// state, the cell's client rectangle, the view's own font, how many images the series
// shown has, and the cell's device pixel ratio.

#include <QFont>
#include <QRect>

#include <cmath>

namespace dcm {
class CDicomImage;
}
class CImageState;

class CLayoutHost {
public:
    virtual ~CLayoutHost() = default;
    virtual const dcm::CDicomImage* GetCurrentDicomImage() const = 0; // none -> nullptr
    virtual const CImageState* GetCurrentImageState() const = 0;      // none -> nullptr
    virtual QRect GetLayoutClientRect() const = 0;                    // the cell's client rect (0,0,w,h)
    virtual QFont HostFont() const = 0;                               // the view's window font
    // The number of images of the series shown; -1 when the host does not know it (a
    // file drawn on its own), so that no total is made up.
    virtual int GetSeriesImageCount() const { return -1; }
    // Device pixels per logical pixel of the cell. The display state is fitted to the
    // cell in device pixels while the overlay draws in logical ones, so its zoom is
    // divided by this wherever the overlay shows or measures with it.
    virtual double DevicePixelRatio() const { return 1.0; }
};

// A host's ratio as the overlay uses it: anything but a positive finite ratio counts as 1.
inline double UsablePixelRatio(double ratio) {
    return ratio > 0.0 && std::isfinite(ratio) ? ratio : 1.0;
}
