#pragma once
// The overlay engine of one image cell. It holds the layouts of the layout text, from
// the sparsest to the richest, chooses the richest one whose boxes fit the cell without
// overlapping (with the first font size of its list that allows it), and draws it over
// the image. It knows no widget: it asks its host for the image, the display state and
// the cell, and draws on the QPainter it is given.
//
// Drawing uses the painter's pen colour for text and lines, and the painter's
// background brush behind the text of opaque boxes.

#include <QFont>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/overlay/CLayoutHost.h"
#include "display/overlay/LayoutModel.h"

class CLayoutEngine {
public:
    CLayoutEngine(CLayoutHost& host, std::string layoutText);
    CLayoutEngine(const CLayoutEngine&) = delete;
    CLayoutEngine& operator=(const CLayoutEngine&) = delete;

    // Reads the layouts again from the layout text, dropping every placement: 0, or -1
    // when the text is empty. Run on creation, on a size change and on a mode change.
    int LoadLayouts();
    // Chooses the level to draw: in mode 2 from the cap down, else from the richest
    // layout down, the first that fits; level 0 when none above it does (placed with
    // its smallest font even when it does not fit either); -1 without an image.
    void ChooseLevel();
    // Draws the current level's visible boxes; `cell` offsets them. Nothing in mode 0,
    // without layouts or without an image.
    void DrawOverlay(QPainter& painter, const QRect& cell);
    // Mode 0 (no overlay), 1 (richest that fits) or 2 (no level above the cap); a cap
    // of -1 keeps the cap. The layouts are reloaded and the level chosen again.
    void SetOverlayMode(int mode, int cap);
    int OverlayMode() const { return m_overlayMode; }
    int LevelCap() const { return m_levelCap; }
    int CurrentLevel() const { return m_currentLevel; }
    int LayoutCount() const { return static_cast<int>(m_levels.size()); }
    // The text of a field (UTF-8); empty without an image or a display state.
    std::string GetFieldValue(std::string_view field) const;

    // The parts of the level choice, for the host's tests and tools.
    [[nodiscard]] bool FitLevel(int level);
    [[nodiscard]] bool PlaceAndTestBoxes(int level);
    [[nodiscard]] bool EvaluateCheck(std::string_view expression) const;
    const QFont& CurrentFont() const { return m_currentFont; }
    // Placement of a box of a level (none before it was placed or outside the list).
    std::optional<CBoxPlacement> Placement(int level, int box) const;
    // The placements of the current level's visible boxes, in client coordinates.
    std::vector<QRect> VisibleBoxRects() const;
    // The ruler of a box at `origin` of size w x h: its rectangle, drawn when a painter is given.
    QRect DrawRuler(QPainter* painter, QPoint origin, int width, int height) const;

private:
    struct Bounds {
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Context; // one box being measured or drawn

    bool HasImage() const;
    void PlaceBox(CLayoutBox& box, int labelWidth);
    int MaxLabelWidth(const std::vector<CLayoutNode>& nodes, const QFont& font) const;
    // Measures the box with its placement (zeros if none), drawing it when a painter is given.
    Bounds RenderBox(const CLayoutBox& box, QPainter* painter) const;
    // Answers the line height at the end of the content.
    std::int64_t RenderContent(const std::vector<CLayoutNode>& nodes, Context& context) const;
    void RenderText(const std::string& text, Context& context, std::int64_t& lineHeight) const;
    void ApplyTab(const CLayoutNode& node, Context& context) const;

    CLayoutHost& m_host;
    std::string m_sharedText;
    std::string m_layoutText;           // copy taken at the last reload
    std::vector<CLayoutLevel> m_parsed; // the layouts of m_layoutText, without placements
    std::vector<CLayoutLevel> m_levels;
    QFont m_currentFont;
    int m_currentLevel = -1;
    int m_overlayMode = 1;
    int m_levelCap = -1;
    QRect m_drawOrigin;
};
