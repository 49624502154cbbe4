#pragma once
// The overlay engine's host for one image in one cell, as pixra-render and picture
// export use it: the image shown, the cell's client rectangle, the host font, the
// number of images of its series (unknown, -1, for a file rendered on its own) and the
// pixel ratio of the picture drawn.

#include <QFont>
#include <QRect>

#include "display/overlay/CLayoutHost.h"

class CCellLayoutHost final : public CLayoutHost {
public:
    // The state shown (and with it its image), or none. Not owned.
    void SetImageState(const CImageState* state) { m_state = state; }
    // The cell, in the logical coordinates the overlay draws in: (0, 0, w, h).
    void SetClientRect(const QRect& rect) { m_clientRect = rect; }
    void SetFont(const QFont& font) { m_font = font; }
    void SetSeriesImageCount(int count) { m_seriesImages = count; }
    void SetDevicePixelRatio(double ratio) { m_ratio = ratio; }

    const dcm::CDicomImage* GetCurrentDicomImage() const override;
    const CImageState* GetCurrentImageState() const override { return m_state; }
    QRect GetLayoutClientRect() const override { return m_clientRect; }
    QFont HostFont() const override { return m_font; }
    int GetSeriesImageCount() const override { return m_seriesImages; }
    double DevicePixelRatio() const override { return m_ratio; }

private:
    const CImageState* m_state = nullptr;
    QRect m_clientRect;
    QFont m_font;
    int m_seriesImages = -1;
    double m_ratio = 1.0;
};
