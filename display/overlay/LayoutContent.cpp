// Measuring and drawing the content of a box: text, labels and fields at the pen,
// line breaks, tabs, styles, conditions and the centimetre ruler.

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "annotate/HaloText.h"
#include "annotate/ProgramText.h"
#include "dcm/TextCodec.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/LabelTable.h"
#include "display/overlay/LayoutGeometry.h"
#include "display/overlay/OverlayFonts.h"

using overlaygeometry::Clamp;

// The state carried through one box's content: the font and colour in force, the box origin and
// size from its placement, the pen, and the bounds reached so far. Style elements change the font
// and colour only for their children, while the pen and bounds run on across the whole box.
struct CLayoutEngine::Context {
    QPainter* painter = nullptr; // none: measuring
    QFont font;
    QColor colour;
    bool opaque = false;
    std::int64_t originX = 0, originY = 0;
    int width = 0, height = 0, labelWidth = 0;
    std::int64_t penX = 0, penY = 0;
    Bounds bounds;
};

namespace {

// Keeps the 64-bit pen inside ±kMaxCoordinate however much content moves it.
std::int64_t Hold(std::int64_t value) {
    return Clamp(value);
}

const QString& OneCentimetre() {
    static const QString text = QStringLiteral("1 cm");
    return text;
}

} // namespace

// Puts the pen at the box's top-left corner, shifted by the draw origin, and lets RenderContent
// move it. The bounds start as an empty rectangle there and grow to cover the content. Measuring
// and drawing take the same path, so a measured size matches what is drawn; without a painter the
// colour is black but is never used.
CLayoutEngine::Bounds CLayoutEngine::RenderBox(const CLayoutBox& box, QPainter* painter) const {
    const CBoxPlacement placement = box.placement.value_or(CBoxPlacement{});
    Context context;
    context.painter = painter;
    context.font = m_currentFont;
    context.colour = painter ? painter->pen().color() : QColor(Qt::black);
    context.opaque = box.bkMode == BkMode::Opaque;
    context.originX = std::int64_t{placement.x} + m_drawOrigin.left();
    context.originY = std::int64_t{placement.y} + m_drawOrigin.top();
    context.width = placement.width;
    context.height = placement.height;
    context.labelWidth = placement.labelWidth;
    context.penX = context.originX;
    context.penY = context.originY;
    context.bounds = {context.penX, context.penY, context.penX, context.penY};
    RenderContent(box.content, context);
    return context.bounds;
}

// Advances the pen by the text's width in the context's font and reports that font's line height,
// so the last text on a line sets the line's height. The pen marks the top of the text and only
// its x moves. An opaque box fills just the text's extent with the background brush, and empty
// text fills nothing.
void CLayoutEngine::RenderText(const std::string& text, Context& context, std::int64_t& lineHeight) const {
    const QString shown = FromProgramText(text);
    const QFontMetrics metrics(context.font);
    const int width = metrics.horizontalAdvance(shown);
    const int height = metrics.height();
    if (context.painter) {
        const int x = Clamp(context.penX);
        const int y = Clamp(context.penY);
        if (context.opaque && width > 0)
            context.painter->fillRect(QRect(x, y, width, height), context.painter->background());
        context.painter->setFont(context.font);
        context.painter->setPen(context.colour);
        // The pen marks the top of the text.
        DrawHaloText(*context.painter, QPoint(x, y + metrics.ascent()), shown);
    }
    context.penX = Hold(context.penX + width);
    lineHeight = height;
}

// Moves the pen along its line only. Box is a percentage of the box width from its left edge:
// Box=50 in a 200-wide box at x 10 gives 110. Screen is a percentage of the client width and Pixel
// a client x; both are shifted by the draw origin. Space adds that many space widths, and negative
// counts move left. Label goes to the box's label width plus that many spaces. A Box, Screen,
// Pixel or Label target of exactly 0 leaves the pen where it is.
void CLayoutEngine::ApplyTab(const CLayoutNode& node, Context& context) const {
    const std::int64_t v = node.number;
    const std::int64_t space = QFontMetrics(context.font).horizontalAdvance(QLatin1Char(' '));
    switch (node.tab) {
    case TabForm::Box:
        if (const std::int64_t x = context.originX + v * context.width / 100; x != 0)
            context.penX = Hold(x);
        break;
    case TabForm::Screen:
    case TabForm::Pixel: {
        const std::int64_t x =
            node.tab == TabForm::Pixel ? v : std::int64_t{m_host.GetLayoutClientRect().width()} * v / 100;
        // Client coordinates; the pen never goes back on its line.
        if (x != 0)
            context.penX = Hold(std::max(context.penX, x + m_drawOrigin.left()));
        break;
    }
    case TabForm::Space:
        context.penX = Hold(context.penX + v * space);
        break;
    case TabForm::Label:
        if (const std::int64_t x = context.originX + context.labelWidth + v * space; x != 0)
            context.penX = Hold(x);
        break;
    case TabForm::None:
        break;
    }
}

// Walks the nodes in order, and nested calls share the same pen and bounds. After each node, the
// bounds' bottom is the top of the pen's line and their right is the furthest pen x. The last
// line's height is added at the end: two lines in a 14-pixel font starting at y 0 end with a
// bottom of 28. Ignored nodes and their children count for nothing.
std::int64_t CLayoutEngine::RenderContent(const std::vector<CLayoutNode>& nodes, Context& context) const {
    std::int64_t lineHeight = 0;
    for (const CLayoutNode& node : nodes) {
        if (node.ignored)
            continue;
        switch (node.kind) {
        case LayoutNodeKind::Text:
            RenderText(node.text, context, lineHeight);
            break;
        // A line break moves down by the current font's height and returns to the box's left edge.
        case LayoutNodeKind::BR:
            lineHeight = QFontMetrics(context.font).height();
            context.penY = Hold(context.penY + lineHeight);
            context.penX = context.originX;
            break;
        // The ruler replaces the box's bounds, and the pen continues below it.
        case LayoutNodeKind::Ruler: {
            const QRect ruler =
                DrawRuler(context.painter, QPoint(Clamp(context.originX), Clamp(context.originY)),
                          context.width, context.height);
            context.bounds = {ruler.left(), ruler.top(), std::int64_t{ruler.left()} + ruler.width(),
                              std::int64_t{ruler.top()} + ruler.height()};
            context.penY = context.bounds.bottom;
            break;
        }
        case LayoutNodeKind::Label:
            RenderText(LookupLabel(node.text), context, lineHeight);
            break;
        // With Max, a longer value is cut to Max UTF-8 characters and ends with a point: Max=3
        // turns "Abdomen" into "Abd.". A value of Max characters or fewer is shown whole.
        case LayoutNodeKind::Dicom: {
            std::string value = GetFieldValue(node.text);
            if (node.number > 0 && static_cast<std::size_t>(node.number) < dcm::Utf8Length(value)) {
                value = std::string(dcm::Utf8Prefix(value, static_cast<std::size_t>(node.number)));
                value += '.';
            }
            RenderText(value, context, lineHeight);
            break;
        }
        case LayoutNodeKind::Tab:
            ApplyTab(node, context);
            break;
        case LayoutNodeKind::Bold:
        case LayoutNodeKind::Italic:
        case LayoutNodeKind::Underline:
        case LayoutNodeKind::Font:
        // The font and colour are saved and restored around the children, so a style covers only
        // its own content while the pen keeps the children's moves.
        case LayoutNodeKind::TextColor: {
            const QFont font = context.font;
            const QColor colour = context.colour;
            if (node.kind == LayoutNodeKind::Bold)
                context.font.setWeight(QFont::Bold);
            else if (node.kind == LayoutNodeKind::Italic)
                context.font.setItalic(true);
            else if (node.kind == LayoutNodeKind::Underline)
                context.font.setUnderline(true);
            else if (node.kind == LayoutNodeKind::Font) {
                SetOverlayFace(context.font, node.text);
                context.font.setPixelSize(node.number);
            } else
                context.colour = QColor(node.rgb[0], node.rgb[1], node.rgb[2]);
            RenderContent(node.children, context);
            context.font = font;
            context.colour = colour;
            lineHeight += context.bounds.bottom - context.bounds.top;
            break;
        }
        case LayoutNodeKind::Check:
            // A false condition draws and measures none of its children.
            if (EvaluateCheck(node.text)) {
                const std::int64_t inner = RenderContent(node.children, context);
                // Content left on the current line keeps its height, so that a
                // condition at the end of a box still counts in the box's height.
                if (context.penX != context.originX)
                    lineHeight = inner;
            }
            break;
        case LayoutNodeKind::Other:
            break;
        }
        context.bounds.bottom = context.penY;
        context.bounds.right = std::max(context.bounds.right, context.penX);
    }
    context.bounds.bottom = Hold(context.bounds.bottom + lineHeight);
    return lineHeight;
}

// The widest "Label" text in the given font. It looks into the children of "Check" elements
// whatever their condition, but not into style elements. Label tabs align to the labelWidth held
// in the box's placement.
int CLayoutEngine::MaxLabelWidth(const std::vector<CLayoutNode>& nodes, const QFont& font) const {
    int widest = 0;
    for (const CLayoutNode& node : nodes) {
        if (node.kind == LayoutNodeKind::Check)
            widest = std::max(widest, MaxLabelWidth(node.children, font));
        else if (node.kind == LayoutNodeKind::Label)
            widest = std::max(widest,
                              QFontMetrics(font).horizontalAdvance(FromProgramText(LookupLabel(node.text))));
    }
    return widest;
}

// Draws a centimetre scale and returns the rectangle of its line and ticks. The rectangle is empty
// without a display state or without a usable horizontal step, and a box with no size yet gets 5 x
// 5. The ruler runs vertically when the box is taller than it is wide, and otherwise horizontally.
// It covers as many whole centimetres as fit, centred in the box.
QRect CLayoutEngine::DrawRuler(QPainter* painter, QPoint origin, int width, int height) const {
    const CImageState* state = m_host.GetCurrentImageState();
    if (!state)
        return QRect(0, 0, 0, 0);
    const QRect client = m_host.GetLayoutClientRect();
    // Logical pixels per image pixel, as the overlay draws.
    const double zoom = state->Geometry().zoom() / UsablePixelRatio(m_host.DevicePixelRatio());
    double spacingX = state->pixelSpacing()[0];
    double spacingY = state->pixelSpacing()[1];
    // A picture turned by 90 degrees shows the image's columns across the screen.
    if (state->Geometry().orientation() % 2 != 0)
        std::swap(spacingX, spacingY);
    // Pixels per centimetre; a step that is not finite or does not fit the cell is no ruler.
    auto step = [zoom](double spacing, int limit) -> std::int64_t {
        const double v = 10.0 * zoom / spacing + 0.5;
        if (!std::isfinite(v) || v < 0.0 || v > std::max(limit, 1))
            return 0;
        return static_cast<std::int64_t>(v);
    };
    const std::int64_t e = step(spacingX, client.width());
    const std::int64_t f = step(spacingY, client.height());
    if (e == 0)
        return QRect(0, 0, 0, 0);
    if (width == 0 && height == 0)
        return QRect(0, 0, 5, 5);

    const std::int64_t X = origin.x();
    const std::int64_t Y = origin.y();
    const QFontMetrics metrics(m_currentFont);
    if (painter) {
        painter->setFont(m_currentFont);
        painter->setPen(QPen(painter->pen().color(), 1));
    }
    // Only ticks inside the cell are drawn, however long the ruler.
    const std::int64_t visibleFrom = std::int64_t{m_drawOrigin.top()} - 1;
    const std::int64_t visibleTo =
        std::int64_t{m_drawOrigin.top()} + std::max(m_drawOrigin.height(), client.height()) + 1;
    const std::int64_t visibleLeft = std::int64_t{m_drawOrigin.left()} - 1;
    const std::int64_t visibleRight =
        std::int64_t{m_drawOrigin.left()} + std::max(m_drawOrigin.width(), client.width()) + 1;

    if (height > width) {
        if (f == 0)
            return QRect(0, 0, 0, 0);
        // Example: a height of 100 with f of 40 holds n = 2 centimetres, and T = Y + 50 - 40 = Y +
        // 10 centres the 80 pixels of the line.
        const std::int64_t n = height / f;
        const std::int64_t L = X + 4;
        if (n <= 0)
            return QRect(Clamp(L), Clamp(Y), 5, Clamp(height));
        const std::int64_t T = Y + height / 2 - (n * f) / 2;
        if (painter) {
            // Left of the ticks, which reach back to X, with the label's halo and one
            // clear pixel between: at small steps the label spans a tick's row.
            DrawHaloText(*painter,
                         QPoint(Clamp(X - 2 - metrics.horizontalAdvance(OneCentimetre())),
                                Clamp(T + f / 4 + metrics.ascent())),
                         OneCentimetre());
            if (n * f > 1)
                painter->drawLine(Clamp(L), Clamp(T), Clamp(L), Clamp(T + n * f - 1));
            // Starting at the first index that can reach the cell's top skips the ticks above it.
            // At most n + 1 ticks are drawn, one per centimetre with both ends included, and the
            // loop stops past the cell's bottom.
            const std::int64_t first = std::max<std::int64_t>(0, (visibleFrom - T) / f);
            for (std::int64_t k = first; k <= n && T + k * f <= visibleTo; ++k)
                painter->drawLine(Clamp(L), Clamp(T + k * f), Clamp(X), Clamp(T + k * f));
        }
        return QRect(Clamp(L), Clamp(T), 5, Clamp(n * f));
    }

    // The horizontal ruler mirrors the vertical one: n whole steps of e centred in the width, with
    // its line at B = Y + 4 and ticks rising from it to Y.
    const std::int64_t n = width / e;
    const std::int64_t B = Y + 4;
    if (n <= 0)
        return QRect(Clamp(X), Clamp(B), Clamp(width), 5);
    const std::int64_t left = X + width / 2 - (n * e) / 2;
    if (painter) {
        // The label sits just above the ticks, whatever the font height.
        DrawHaloText(*painter,
                     QPoint(Clamp(left + e / 4), Clamp(Y - 1 - metrics.height() + metrics.ascent())),
                     OneCentimetre());
        if (n * e > 1)
            painter->drawLine(Clamp(left), Clamp(B), Clamp(left + n * e - 1), Clamp(B));
        const std::int64_t first = std::max<std::int64_t>(0, (visibleLeft - left) / e);
        for (std::int64_t k = first; k <= n && left + k * e <= visibleRight; ++k)
            painter->drawLine(Clamp(left + k * e), Clamp(B), Clamp(left + k * e), Clamp(Y));
    }
    return QRect(Clamp(left), Clamp(B), Clamp(n * e), 5);
}
