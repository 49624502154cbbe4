#pragma once
// What the overlay engine asks of the cell it draws on: the image shown, its display
// state, the cell's client rectangle, the view's own font and how many images the
// series shown has.

#include <QFont>
#include <QRect>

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
};
