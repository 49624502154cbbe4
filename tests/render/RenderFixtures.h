#pragma once
// Image states built from small synthetic images for the render tests.

#include <memory>
#include <vector>

#include <QImage>
#include <QPoint>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "tests/support/CRecordingUiServices.h"

namespace rendertest {

// A `columns` x `rows` image of mid grey (2048 of 12 bits) with one white sample (4095)
// at `marker`, shown through an inverted full window: the background (the grey of
// table entry 0) is white, the body mid grey and the marker black.
authoring::ImageParams MarkerImage(int columns, int rows, QPoint marker);

// The file bytes of a data set (explicit VR little endian, sorted).
std::vector<std::uint8_t> FileBytes(const authoring::CDataSetBuilder& dataSet);

class CStateKeeper {
public:
    // Builds a state and keeps it (and its image) alive as long as the keeper.
    CImageState& Build(const authoring::ImageParams& params, bool inverted = true);
    CImageState& Build(const authoring::CDataSetBuilder& dataSet, bool inverted = true);

private:
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

// The darkest pixel of a picture (the first one in row order on ties).
QPoint DarkestPixel(const QImage& picture);

} // namespace rendertest
