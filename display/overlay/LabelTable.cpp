/*
 * Maps the key of a "Label" element to its shown text through a fixed table searched in order.
 * Rows without text, like keys that are not in the table, fall back to the trimmed key itself.
 */
#include "display/overlay/LabelTable.h"

#include <algorithm>

#include "annotate/LayoutReader.h"

namespace {

// Rows are matched by key only; the string ids are carried for callers of LabelRows and are not
// read by the lookup.
constexpr CLabelRow kRows[] = {
    {"IDL_Layout_Patient_Vet_Name", 143, nullptr},
    {"IDL_Layout_Age", 161, "Age"},
    {"IDL_Layout_Fov", 163, "Fov"},
    {"IDL_Layout_TE", 165, "TE"},
    {"IDL_Layout_TR", 167, "TR"},
    {"IDL_Layout_TI", 170, "TI"},
    {"IDL_Layout_NumberofAverages", 172, "NEX"},
    {"IDL_Layout_Matrix", 174, "Matrix"},
    {"IDL_Layout_Scan_Time", 175, "ScanTime"},
    {"IDL_Layout_FlipAngle", 177, "FA"},
    {"IDL_Layout_Echo", 178, "Echo"},
    {"IDL_Layout_Slices", 180, "Slice"},
    {"IDL_Layout_SliceThickness", 182, "Thick."},
    {"IDL_Layout_SliceDistance", 184, "Dist."},
    {"IDL_Layout_ContrastBolusAgent", 186, "Contrast"},
    {"IDL_Layout_Small_QualityFactor", 187, "Q.F."},
    {"IDL_Layout_StationName", 189, "System"},
    {"IDL_Layout_SeriesNumber", 191, "Series"},
    {"IDL_Layout_WindowCenter", 193, "Center"},
    {"IDL_Layout_WindowWidth", 195, "Width"},
    {"IDL_Layout_ZoomFactor", 196, "Zoom"},
};

} // namespace

std::span<const CLabelRow> LabelRows() {
    return kRows;
}

// The comparison is exact and case-sensitive, so a key such as "idl_layout_age" is not found and
// is shown as itself.
std::string LookupLabel(std::string_view key) {
    key = layout::Trim(key);
    const auto row =
        std::find_if(std::begin(kRows), std::end(kRows), [key](const CLabelRow& r) { return r.key == key; });
    if (row == std::end(kRows) || !row->text)
        return std::string(key);
    return row->text;
}
