#pragma once
// The annotations a cell shows by default: the measurements, statistics regions and
// clip stored in the image's display state.

#include "display/render/CCellAnnotations.h"

class CStateAnnotations final : public CCellAnnotations {
public:
    std::optional<QPainterPath> ClipPath(const CCellContext& context) const override;
    void DrawAnnotations(QPainter& painter, const CCellContext& context) override;
};
