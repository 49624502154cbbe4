#pragma once
// The annotations a cell shows by default: the measurements, statistics regions and
// clip stored in the image's display state.

#include "display/render/CCellAnnotations.h"

class CCoordinateMapper;
class CImageState;

// The clip region of `state` in cell coordinates; none when the image is not clipped.
std::optional<QPainterPath> StateClipRegion(const CImageState& state, const CCoordinateMapper& mapper);
// Draws the measurements and statistics regions of `state` (oldest first) with the
// painter's pen, brush and font, which the caller sets to the annotation look;
// statistics are computed from the image's pixels when `withStatistics` (the image
// view). Both take the mapper of the image in its cell (CGeometryMapper over its
// geometry with the centring offset of the displayed bitmap).
void DrawStateAnnotations(QPainter& painter, CImageState& state, const CCoordinateMapper& mapper,
                          bool withStatistics = true);

class CStateAnnotations final : public CCellAnnotations {
public:
    std::optional<QPainterPath> ClipPath(const CCellContext& context) const override;
    void DrawAnnotations(QPainter& painter, const CCellContext& context) override;
};
