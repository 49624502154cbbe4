/*
 * Parses layout text into the overlay's model. ReadLayoutLevel reads one layout's font face, its
 * list of font sizes and its "Box" elements. ReadContent turns each box's child elements into a
 * tree of nodes, recursing through ReadNode for style and "Check" elements. Limits on depth, box
 * count, size count and font size keep the tree bounded. A node that lacks a required attribute is
 * marked ignored and keeps no children, so the renderer skips it whole.
 */
#include "display/overlay/LayoutModel.h"

#include <algorithm>

#include "annotate/LayoutReader.h"

namespace {

using layout::GetAttribute;
using layout::ParseNumber;

// Names match exactly and with case; any other element becomes Other, which the renderer passes
// over together with its content.
LayoutNodeKind KindOf(std::string_view name) {
    static constexpr std::pair<std::string_view, LayoutNodeKind> kKinds[] = {
        {"#text", LayoutNodeKind::Text},          {"BR", LayoutNodeKind::BR},
        {"Ruler", LayoutNodeKind::Ruler},         {"Label", LayoutNodeKind::Label},
        {"Dicom", LayoutNodeKind::Dicom},         {"Tab", LayoutNodeKind::Tab},
        {"Bold", LayoutNodeKind::Bold},           {"Italic", LayoutNodeKind::Italic},
        {"Underline", LayoutNodeKind::Underline}, {"Font", LayoutNodeKind::Font},
        {"TextColor", LayoutNodeKind::TextColor}, {"Check", LayoutNodeKind::Check},
    };
    for (const auto& [n, kind] : kKinds)
        if (n == name)
            return kind;
    return LayoutNodeKind::Other;
}

// The first attribute present, in the order Box, Screen, Pixel, Space, Label, decides the form; a
// tab with none of them keeps the node's defaults.
void ReadTab(std::string_view text, CLayoutNode& node) {
    static constexpr std::pair<std::string_view, TabForm> kForms[] = {{"Box", TabForm::Box},
                                                                      {"Screen", TabForm::Screen},
                                                                      {"Pixel", TabForm::Pixel},
                                                                      {"Space", TabForm::Space},
                                                                      {"Label", TabForm::Label}};
    for (const auto& [name, form] : kForms) {
        const std::string value = GetAttribute(text, name);
        if (!value.empty()) {
            node.tab = form;
            node.number = ParseNumber(value);
            return;
        }
    }
}

// "%d %d %d"; missing parts are 0, every part held within 0 .. 255.
std::array<int, 3> ReadColour(std::string_view value) {
    // ParseNumber gives no end position, so the index then steps over the part's own sign and
    // digits to find the next part. A character other than white space after them, as in "12,34",
    // ends the reading with the rest left at 0.
    std::array<int, 3> rgb{};
    std::size_t i = 0;
    for (int& part : rgb) {
        while (i < value.size() && layout::IsWhiteSpace(value[i]))
            ++i;
        if (i >= value.size())
            break;
        part = std::clamp(ParseNumber(value.substr(i)), 0, 255);
        if (i < value.size() && (value[i] == '+' || value[i] == '-'))
            ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9')
            ++i;
        if (i < value.size() && !layout::IsWhiteSpace(value[i]))
            break; // "%d" stops at anything else
    }
    return rgb;
}

CLayoutNode ReadNode(const std::string& text, int depth) {
    CLayoutNode node;
    node.kind = KindOf(layout::NodeName(text));
    switch (node.kind) {
    case LayoutNodeKind::Text:
        node.text = layout::ReplaceReferences(text);
        break;
    case LayoutNodeKind::Label:
        node.text = std::string(layout::Trim(layout::InnerText(text)));
        break;
    case LayoutNodeKind::Dicom:
        node.text = layout::InnerText(text);
        node.number = ParseNumber(GetAttribute(text, "Max"));
        break;
    case LayoutNodeKind::Tab:
        ReadTab(text, node);
        break;
    case LayoutNodeKind::Font: {
        node.text = GetAttribute(text, "Face");
        const std::string size = GetAttribute(text, "Size");
        // The size is capped at kMaxFontSize before the check. A missing face, a missing size or a
        // size of zero or less drops the element together with its content.
        node.number = std::min(ParseNumber(size), layoutlimits::kMaxFontSize);
        node.ignored = node.text.empty() || size.empty() || node.number <= 0;
        break;
    }
    case LayoutNodeKind::TextColor: {
        const std::string rgb = GetAttribute(text, "RGB");
        node.rgb = ReadColour(rgb);
        node.ignored = rgb.empty();
        break;
    }
    case LayoutNodeKind::Check:
        node.text = GetAttribute(text, "Expr");
        node.ignored = node.text.empty();
        break;
    default:
        break;
    }
    switch (node.kind) {
    case LayoutNodeKind::Bold:
    case LayoutNodeKind::Italic:
    case LayoutNodeKind::Underline:
    case LayoutNodeKind::Font:
    case LayoutNodeKind::TextColor:
    case LayoutNodeKind::Check:
        // Only style and Check elements read content of their own, one level deeper; an ignored
        // one keeps none.
        if (!node.ignored)
            node.children = ReadContent(text, depth + 1);
        break;
    default:
        break;
    }
    return node;
}

} // namespace

// Returns nothing at kMaxDepth, so the children of elements at that depth are dropped instead of
// being read further.
std::vector<CLayoutNode> ReadContent(std::string_view elementText, int depth) {
    std::vector<CLayoutNode> nodes;
    // Deeper nesting than any layout needs is not followed.
    if (depth >= layoutlimits::kMaxDepth)
        return nodes;
    for (const std::string& child : layout::SplitChildren(elementText))
        nodes.push_back(ReadNode(child, depth));
    return nodes;
}

CLayoutLevel ReadLayoutLevel(std::string_view layoutText) {
    CLayoutLevel level;
    level.face = GetAttribute(layoutText, "FontFace");
    const std::string sizes = GetAttribute(layoutText, "FontSize");
    std::size_t start = 0;
    // The <= lets the part after the last space be read. Sizes are kept in their given order, and
    // parts that do not read as a positive number are dropped, up to kMaxFontSizes entries.
    while (start <= sizes.size() && static_cast<int>(level.fontSizes.size()) < layoutlimits::kMaxFontSizes) {
        std::size_t end = sizes.find(' ', start);
        if (end == std::string::npos)
            end = sizes.size();
        const int size = ParseNumber(std::string_view(sizes).substr(start, end - start));
        if (size > 0)
            level.fontSizes.push_back(std::min(size, layoutlimits::kMaxFontSize));
        start = end + 1;
    }
    for (const std::string& text : layout::ExtractElements(layoutText, "Box")) {
        if (static_cast<int>(level.boxes.size()) >= layoutlimits::kMaxBoxes)
            break;
        CLayoutBox box;
        const std::string visible = GetAttribute(text, "Visible");
        // A missing Visible or a value of "0" hides the box; any other value, "false" included,
        // shows it.
        box.visible = !visible.empty() && visible != "0";
        for (std::size_t i = 0; i < kAnchorNames.size(); ++i) {
            const std::string value = GetAttribute(text, kAnchorNames[i]);
            if (!value.empty())
                box.anchors[i] = ParseNumber(value);
        }
        const std::string bk = GetAttribute(text, "BkMode");
        // Only the exact upper-case words count; any other value, or none, gives Keep.
        box.bkMode = bk == "OPAQUE"        ? BkMode::Opaque
                     : bk == "TRANSPARENT" ? BkMode::Transparent
                                           : BkMode::Keep;
        box.content = ReadContent(text);
        level.boxes.push_back(std::move(box));
    }
    return level;
}
