#pragma once
// One layout of the layout text read into boxes and content nodes, once per reload, so
// that painting does not search the text again. Everything here is read with the
// layout text reader and gives what reading the text at each use would give.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Limits that keep any layout text, however broken, cheap to lay out.
namespace layoutlimits {
inline constexpr int kMaxLayouts = 64;
inline constexpr int kMaxBoxes = 256;
inline constexpr int kMaxFontSizes = 32;
inline constexpr int kMaxFontSize = 256;
inline constexpr int kMaxDepth = 32;
} // namespace layoutlimits

enum class LayoutNodeKind {
    Text,
    BR,
    Ruler,
    Label,
    Dicom,
    Tab,
    Bold,
    Italic,
    Underline,
    Font,
    TextColor,
    Check,
    Other
};

// The attribute that moves the pen of a "Tab"; the first present one wins, in this order.
enum class TabForm { None, Box, Screen, Pixel, Space, Label };

struct CLayoutNode {
    LayoutNodeKind kind = LayoutNodeKind::Other;
    std::string text; // text node (references replaced), label key, field text, font face, check expression
    int number = 0;   // "Max" of a Dicom, the value of a Tab, the size of a Font
    TabForm tab = TabForm::None;
    std::array<int, 3> rgb{}; // TextColor
    bool ignored = false;     // Font, TextColor or Check without the attribute it needs
    std::vector<CLayoutNode> children;
};

// The anchor attributes in the order they are applied.
inline constexpr std::array<std::string_view, 18> kAnchorNames = {
    "Width", "Height", "TLX", "TLY", "BLX", "BLY", "TRX", "TRY", "BRX",
    "BRY",   "CTX",    "CTY", "CBX", "CBY", "CLX", "CLY", "CRX", "CRY"};

enum class BkMode { Keep, Opaque, Transparent };

struct CBoxPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int labelWidth = 0;
    bool operator==(const CBoxPlacement&) const = default;
};

struct CLayoutBox {
    bool visible = false;
    std::array<std::optional<int>, kAnchorNames.size()> anchors;
    BkMode bkMode = BkMode::Keep;
    std::vector<CLayoutNode> content;
    std::optional<CBoxPlacement> placement; // none until first placed
};

struct CLayoutLevel {
    std::string face;
    std::vector<int> fontSizes; // sizes of 0 or less left out, large ones held at kMaxFontSize
    std::vector<CLayoutBox> boxes;
};

// A "Layout" element's text read into its face, font sizes and boxes.
CLayoutLevel ReadLayoutLevel(std::string_view layoutText);
// The child nodes of an element's text.
std::vector<CLayoutNode> ReadContent(std::string_view elementText, int depth = 0);
