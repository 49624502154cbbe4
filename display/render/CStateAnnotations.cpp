/*
 * Supplies a cell's default clip and annotations from the image state, building a device-pixel
 * mapper for the clip and a cell-logical mapper for the drawn annotations.
 */
#include "display/render/CStateAnnotations.h"

#include "display/CImageState.h"
#include "display/render/CCellMapper.h"

std::optional<QPainterPath> StateClipRegion(const CImageState& state, const CCoordinateMapper& mapper) {
    return state.clips().ClipRegion(mapper);
}

void DrawStateAnnotations(QPainter& painter, CImageState& state, const CCoordinateMapper& mapper,
                          bool withStatistics) {
    const CRegionImage image = state.RegionImage();
    // A null region image makes the tracks draw without computing statistics.
    state.tracks().DrawAll({painter, mapper, withStatistics ? &image : nullptr});
}

std::optional<QPainterPath> CStateAnnotations::ClipPath(const CCellContext& context) const {
    // With no state there is no clip, so the renderer draws the whole bitmap.
    if (context.state == nullptr)
        return std::nullopt;
    // The bitmap is drawn in device pixels of the target, so the region is too.
    const QPoint origin = context.deviceCell.topLeft() + context.centring;
    const CGeometryMapper mapper(context.state->Geometry(), CPoint{origin.x(), origin.y()});
    return StateClipRegion(*context.state, mapper);
}

void CStateAnnotations::DrawAnnotations(QPainter& painter, const CCellContext& context) {
    if (context.state == nullptr)
        return;
    // Annotations draw in logical coordinates, so this mapper divides device positions by the
    // pixel ratio.
    const CCellMapper mapper(context.state->Geometry(), context.cell.topLeft(), context.centring,
                             context.devicePixelRatio);
    DrawStateAnnotations(painter, *context.state, mapper);
}
