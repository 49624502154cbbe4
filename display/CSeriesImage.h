#pragma once
// One image of a series document: a frame of a loaded file and its display state. The
// state reads its samples straight from the image's pixel data (one copy of the
// samples per image), and `pixels` answers that same buffer rather than a copy of its
// own. The frames of a multi-frame file are images of their own that share the file.

#include <memory>

#include "display/CImageState.h"
#include "pixels/CImageData.h"

class CubicWeightCache;
class UiServices;

namespace dcm {
class CDicomImage;
}

class CSeriesImage final {
public:
    // Builds the display state; an image without Rows or Columns throws the image's
    // exception. Unreadable pixel data is reported through `ui`.
    // `frame` counts from 0.
    // `pixels`: the frame's samples when read already.
    CSeriesImage(std::shared_ptr<const dcm::CDicomImage> image, UiServices& ui, CubicWeightCache& weights,
                 int frame = 0, std::optional<CFramePixels> pixels = std::nullopt);
    ~CSeriesImage();
    CSeriesImage(const CSeriesImage&) = delete;
    CSeriesImage& operator=(const CSeriesImage&) = delete;

    CImageState& state() { return *m_state; }
    const CImageState& state() const { return *m_state; }
    const dcm::CDicomImage& image() const { return *m_image; }
    int frame() const { return m_state->frame(); }
    // The image's samples as read (the state's source buffer).
    const CImageData& pixels() const { return m_state->sourcePixels(); }

private:
    // The image first: the state refers to it and is destroyed before it.
    std::shared_ptr<const dcm::CDicomImage> m_image;
    std::unique_ptr<CImageState> m_state;
};
