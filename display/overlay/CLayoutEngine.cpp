/*
 * Chooses an overlay layout level for the current image and draws it. The shared layout text is
 * parsed into levels only when it changes. LoadLayouts copies the parsed levels into m_levels,
 * which drops every earlier placement, and ChooseLevel then fits levels from the highest allowed
 * downward. DrawOverlay and VisibleBoxRects read only the level chosen, so SetOverlayMode always
 * loads and then chooses.
 */
#include "display/overlay/CLayoutEngine.h"

#include <algorithm>

#include "annotate/LayoutReader.h"
#include "display/overlay/CheckExpression.h"
#include "display/overlay/LayoutGeometry.h"
#include "display/overlay/OverlayFields.h"
#include "display/overlay/OverlayFonts.h"

CLayoutEngine::CLayoutEngine(CLayoutHost& host, std::string layoutText)
    : m_host(host), m_sharedText(std::move(layoutText)) {}

bool CLayoutEngine::HasImage() const {
    return m_host.GetCurrentDicomImage() != nullptr && m_host.GetCurrentImageState() != nullptr;
}

int CLayoutEngine::LoadLayouts() {
    // The text is parsed again when the shared text differs from the one last parsed, or when
    // non-empty text produced no levels. At most kMaxLayouts levels are kept and the rest are
    // ignored.
    if (m_layoutText != m_sharedText || (m_parsed.empty() && !m_sharedText.empty())) {
        m_layoutText = m_sharedText;
        m_parsed.clear();
        for (const std::string& text : layout::ExtractElements(m_layoutText, "Layout")) {
            if (static_cast<int>(m_parsed.size()) >= layoutlimits::kMaxLayouts)
                break;
            m_parsed.push_back(ReadLayoutLevel(text));
        }
    }
    // A fresh copy: every placement is dropped.
    m_levels = m_parsed;
    // -1 means there is no layout text at all.
    return m_layoutText.empty() ? -1 : 0;
}

void CLayoutEngine::ChooseLevel() {
    if (m_layoutText.empty())
        return;
    if (!HasImage()) {
        m_currentLevel = -1;
        return;
    }
    // A cap above the layouts is no cap: starting from it would try every number down
    // to the last layout, billions of them for a cap near INT_MAX.
    m_currentLevel = m_overlayMode == 2 ? std::min(m_levelCap, LayoutCount()) : LayoutCount();
    // Only a negative cap in mode 2 gets here, and it leaves nothing drawn.
    if (m_currentLevel < 0)
        return;
    // Level 0 is fitted too; when it fails as well its boxes stay placed with its
    // smallest font, the best that can be shown.
    while (!FitLevel(m_currentLevel) && m_currentLevel > 0)
        --m_currentLevel;
}

bool CLayoutEngine::FitLevel(int level) {
    if (level < 0 || level >= LayoutCount())
        return false;
    const CLayoutLevel& layout = m_levels[static_cast<std::size_t>(level)];
    if (layout.boxes.empty())
        return false;
    // A level without a face is tried once with the host font. A level with a face tries its sizes
    // in the listed order and keeps the first that fits; when none fits, the last size tried stays
    // in m_currentFont.
    if (layout.face.empty()) {
        m_currentFont = m_host.HostFont();
        return PlaceAndTestBoxes(level);
    }
    for (int size : layout.fontSizes) {
        m_currentFont = OverlayFont(layout.face, size);
        if (PlaceAndTestBoxes(level))
            return true;
    }
    return false;
}

bool CLayoutEngine::PlaceAndTestBoxes(int level) {
    if (level < 0 || level >= LayoutCount())
        return false;
    std::vector<CLayoutBox>& boxes = m_levels[static_cast<std::size_t>(level)].boxes;
    // Every box is placed, invisible ones included, before any of them is tested.
    for (CLayoutBox& box : boxes)
        PlaceBox(box, MaxLabelWidth(box.content, m_currentFont));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].visible)
            continue;
        const CBoxPlacement& p = *boxes[i].placement;
        const Bounds bounds = RenderBox(boxes[i], nullptr);
        // A visible box fails when its rendered extent is larger than its placement. Each pair of
        // visible boxes is then checked for overlap once, with j after i.
        if (bounds.right - bounds.left > p.width || bounds.bottom - bounds.top > p.height)
            return false;
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[j].visible && overlaygeometry::Overlap(p, *boxes[j].placement))
                return false;
    }
    return true;
}

void CLayoutEngine::PlaceBox(CLayoutBox& box, int labelWidth) {
    // An existing placement is kept so that RenderBox measures with the new label width. Anchor
    // then builds the placement from the measured size and the client rectangle, and the label
    // width is set again on the placement it returns.
    CBoxPlacement placement = box.placement.value_or(CBoxPlacement{});
    placement.labelWidth = labelWidth;
    box.placement = placement;
    const Bounds measured = RenderBox(box, nullptr);
    const QRect client = m_host.GetLayoutClientRect();
    box.placement = overlaygeometry::Anchor(box.anchors, client.width(), client.height(),
                                            measured.right - measured.left, measured.bottom - measured.top);
    box.placement->labelWidth = labelWidth;
}

void CLayoutEngine::DrawOverlay(QPainter& painter, const QRect& cell) {
    // The cell is recorded even when nothing is drawn, and mode 0 draws nothing.
    m_drawOrigin = cell;
    if (m_overlayMode == 0 || m_layoutText.empty() || !HasImage())
        return;
    if (m_currentLevel < 0 || m_currentLevel >= LayoutCount())
        return;
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const CLayoutBox& box : m_levels[static_cast<std::size_t>(m_currentLevel)].boxes)
        if (box.visible && box.placement)
            RenderBox(box, &painter);
    painter.restore();
}

void CLayoutEngine::SetOverlayMode(int mode, int cap) {
    m_overlayMode = mode;
    // A cap of -1 keeps the previous cap.
    if (cap != -1)
        m_levelCap = cap;
    LoadLayouts();
    ChooseLevel();
}

std::string CLayoutEngine::GetFieldValue(std::string_view field) const {
    const dcm::CDicomImage* image = m_host.GetCurrentDicomImage();
    const CImageState* state = m_host.GetCurrentImageState();
    if (!image || !state)
        return {};
    // Without both an image and its state, every field is empty.
    return OverlayFieldValue(*image, *state, m_host.GetLayoutClientRect(), m_host.GetSeriesImageCount(),
                             field, m_host.DevicePixelRatio());
}

bool CLayoutEngine::EvaluateCheck(std::string_view expression) const {
    // The expression's fields are read from the current image through GetFieldValue.
    return ::EvaluateCheck(expression, [this](std::string_view field) { return GetFieldValue(field); });
}

std::optional<CBoxPlacement> CLayoutEngine::Placement(int level, int box) const {
    if (level < 0 || level >= LayoutCount())
        return std::nullopt;
    const auto& boxes = m_levels[static_cast<std::size_t>(level)].boxes;
    if (box < 0 || box >= static_cast<int>(boxes.size()))
        return std::nullopt;
    // This is none as well for a box that has not been placed.
    return boxes[static_cast<std::size_t>(box)].placement;
}

std::vector<QRect> CLayoutEngine::VisibleBoxRects() const {
    std::vector<QRect> rects;
    if (m_currentLevel < 0 || m_currentLevel >= LayoutCount())
        return rects;
    for (const CLayoutBox& box : m_levels[static_cast<std::size_t>(m_currentLevel)].boxes)
        if (box.visible && box.placement)
            rects.emplace_back(box.placement->x, box.placement->y, box.placement->width,
                               box.placement->height);
    return rects;
}
