#include "display/CSeriesImage.h"

#include "dcm/CDicomImage.h"

CSeriesImage::CSeriesImage(std::unique_ptr<dcm::CDicomImage> image, UiServices& ui, CubicWeightCache& weights)
    : m_image(std::move(image)), m_state(std::make_unique<CImageState>(*m_image, ui, weights)) {}

CSeriesImage::~CSeriesImage() = default;
