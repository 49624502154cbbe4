#include "display/render/CStateAnnotations.h"

#include "display/CImageState.h"
#include "display/render/CCellMapper.h"

std::optional<QPainterPath> CStateAnnotations::ClipPath(const CCellContext& context) const {
    if (context.state == nullptr)
        return std::nullopt;
    // The bitmap is drawn in device pixels of the target, so the region is too.
    const QPoint origin = context.deviceCell.topLeft() + context.centring;
    const CGeometryMapper mapper(context.state->Geometry(), CPoint{origin.x(), origin.y()});
    return context.state->ClipRegion(mapper);
}

void CStateAnnotations::DrawAnnotations(QPainter& painter, const CCellContext& context) {
    if (context.state == nullptr)
        return;
    const CCellMapper mapper(context.state->Geometry(), context.cell.topLeft(), context.centring,
                             context.devicePixelRatio);
    context.state->DrawAnnotations(painter, mapper);
}
