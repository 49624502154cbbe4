#pragma once
// Images with known overlay values, their display states, and a host that hands them
// to a layout engine.

#include <QFont>
#include <QRect>

#include <memory>
#include <string>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutHost.h"
#include "tests/support/CRecordingUiServices.h"

namespace overlaytest {

inline constexpr const char* kLongInstitution = "SAINT BARTHOLOMEW TEACHING HOSPITAL NORTH"; // 41 characters

// A 64 x 64 axial image with every value the built-in layouts show set to something known.
authoring::CDataSetBuilder RichDataSet();
// The same with the private block (echoes, slice position, scan time, bed rotation,
// matrix and field of view).
authoring::CDataSetBuilder WithRichPrivateBlock(authoring::CDataSetBuilder dataSet);

// An image, its state and the host of an engine, kept alive together.
class CTestCell final : public CLayoutHost {
public:
    explicit CTestCell(const authoring::CDataSetBuilder& dataSet, int width = 512, int height = 512);
    CTestCell(int width, int height); // no image

    const dcm::CDicomImage* GetCurrentDicomImage() const override {
        return m_showImage ? m_image.get() : nullptr;
    }
    const CImageState* GetCurrentImageState() const override { return m_showImage ? m_state.get() : nullptr; }
    QRect GetLayoutClientRect() const override { return QRect(0, 0, m_width, m_height); }
    QFont HostFont() const override;
    int GetSeriesImageCount() const override { return m_seriesImages; }

    void Resize(int width, int height);
    void ShowImage(bool show) { m_showImage = show; }
    void SetSeriesImageCount(int count) { m_seriesImages = count; }
    double DevicePixelRatio() const override { return m_ratio; }
    // The state stays fitted as the caller leaves it (in device pixels).
    void SetDevicePixelRatio(double ratio) { m_ratio = ratio; }
    CImageState& State() { return *m_state; }

private:
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::unique_ptr<dcm::CDicomImage> m_image;
    std::unique_ptr<CImageState> m_state;
    int m_width;
    int m_height;
    bool m_showImage = true;
    int m_seriesImages = -1;
    double m_ratio = 1.0;
};

} // namespace overlaytest
