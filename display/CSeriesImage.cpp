/*
 * Stores the shared image first, then builds the display state from it with the frame and any
 * samples already read.
 */
#include "display/CSeriesImage.h"

#include "dcm/CDicomImage.h"

CSeriesImage::CSeriesImage(std::shared_ptr<const dcm::CDicomImage> image, UiServices& ui,
                           CubicWeightCache& weights, int frame, std::optional<CFramePixels> pixels)
    : m_image(std::move(image)),
      m_state(std::make_unique<CImageState>(*m_image, ui, weights, frame, std::move(pixels))) {}

CSeriesImage::~CSeriesImage() = default;
