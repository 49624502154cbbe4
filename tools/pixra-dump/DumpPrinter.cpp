/*
 * Renders a DICOM image as text lines on a stream. PrintDataSet follows the data-set walk,
 * indenting each line by the caller's level plus the walk's depth. PrintPrivateAttributes lists
 * private attributes, and VariantText turns their values into text. PrintEncapsulatedPixelData
 * lists the offset table, the fragments and then each frame's ranges.
 */
#include "tools/pixra-dump/DumpPrinter.h"

#include <string>

#include "dcm/DataSetWalk.h"
#include "dcm/dictionary.h"
#include "dcm/image.h"
#include "dcm/tags.h"

namespace dump {

namespace {

std::string Indent(int level) {
    // Two blanks per level: level 3 gives six spaces.
    return std::string(static_cast<std::size_t>(level) * 2, ' ');
}

std::string VariantText(const dcm::Variant& value) {
    // Arrays are tested first and shown by their element count alone, whatever their element type.
    if (value.IsArray())
        return "<array of " + std::to_string(value.ElementCount()) + ">";
    if (value.type == dcm::VT_DISPATCH || value.type == dcm::VT_UNKNOWN)
        return "<object>";
    if (value.type == dcm::VT_NULL)
        return "<null>";
    // Values that have no text form still get a line, with this placeholder.
    return value.ToText().value_or("<no text form>");
}

} // namespace

void PrintDataSet(std::ostream& out, const dcm::CDicomTagStream& dataSet,
                  const dcm::CDicomDictionary& dictionary, int level) {
    dcm::WalkDataSet(dataSet, [&](const dcm::CWalkStep& step) {
        // The walk's depth adds to the caller's level, so a data set nested inside a sequence is
        // indented relative to its parent.
        out << Indent(level + step.depth);
        // A non-zero item number marks the start of a sequence item; that step has no element to
        // print.
        if (step.item != 0) {
            out << "item " << step.item << '\n';
            return true;
        }
        step.element->Print(out, false, &dictionary);
        if (step.element->IsInvalid())
            out << "(invalid value)";
        out << '\n';
        // Every step returns true, at item starts as well as at elements.
        return true;
    });
}

void PrintPrivateAttributes(std::ostream& out, const dcm::CDicomImage& image) {
    for (const auto& [name, value] : image.GetPrivateAttributes())
        out << "private " << name << " (" << value.type << ") : " << VariantText(value) << '\n';
}

void PrintEncapsulatedPixelData(std::ostream& out, const dcm::CDicomImage& image) {
    const auto* pixels = image.GetEncapsulatedPixelData();
    if (!pixels)
        return;
    const auto& items = pixels->Items();
    out << "encapsulated pixel data: " << items.basicOffsets.size() << " basic offsets, "
        << items.fragments.size() << " fragments\n";
    for (std::size_t i = 0; i < items.basicOffsets.size(); ++i)
        out << "  offset " << i << ": " << items.basicOffsets[i] << '\n';
    for (std::size_t i = 0; i < items.fragments.size(); ++i)
        out << "  fragment " << i << ": offset " << items.fragments[i].offset << " length "
            << items.fragments[i].length << '\n';
    // The table and the fragments are written before this, so they stay on the output even when
    // the frames cannot be found.
    try {
        const auto& frames = image.GetFrames();
        for (std::size_t f = 0; f < frames.size(); ++f) {
            out << "  frame " << f << ':';
            for (const auto& range : frames[f])
                out << " [" << range.offset << ", " << range.length << ']';
            out << '\n';
        }
    } catch (const dcm::CDicomException& e) {
        // GetFrames is called before any frame line is written, so a failure gives this one line
        // and no partial frame list.
        out << "  frames: " << e.Message() << '\n';
    }
}

} // namespace dump
