/*
 * Reads what one frame of a multi-frame image says about itself from the functional group
 * sequences. Each value is looked up first in the frame's own Per-frame item and then in the
 * Shared item. In each, it is read from inside the functional group sequence that carries it, such
 * as plane position, pixel measures or frame VOI LUT. Decimal values may be DS, FD or FL and must
 * be complete and finite. Otherwise they stay absent, and the caller fills them from elsewhere.
 */
#include "dcm/FrameAttributes.h"

#include <algorithm>
#include <cmath>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

constexpr std::uint32_t kShared = MakeTag(0x5200, 0x9229);
constexpr std::uint32_t kPerFrame = MakeTag(0x5200, 0x9230);
constexpr std::uint32_t kPlanePosition = MakeTag(0x0020, 0x9113);
constexpr std::uint32_t kPlaneOrientation = MakeTag(0x0020, 0x9116);
constexpr std::uint32_t kPixelMeasures = MakeTag(0x0028, 0x9110);
constexpr std::uint32_t kFrameVoiLut = MakeTag(0x0028, 0x9132);
constexpr std::uint32_t kPixelValueTransformation = MakeTag(0x0028, 0x9145);
constexpr std::uint32_t kMrTiming = MakeTag(0x0018, 0x9112);
constexpr std::uint32_t kMrEcho = MakeTag(0x0018, 0x9114);
constexpr std::uint32_t kFrameContent = MakeTag(0x0020, 0x9111);

constexpr std::uint32_t kImagePosition = MakeTag(0x0020, 0x0032);
constexpr std::uint32_t kImageOrientation = MakeTag(0x0020, 0x0037);
constexpr std::uint32_t kPixelSpacing = MakeTag(0x0028, 0x0030);
constexpr std::uint32_t kSliceThickness = MakeTag(0x0018, 0x0050);
constexpr std::uint32_t kWindowCenter = MakeTag(0x0028, 0x1050);
constexpr std::uint32_t kWindowWidth = MakeTag(0x0028, 0x1051);
constexpr std::uint32_t kRescaleIntercept = MakeTag(0x0028, 0x1052);
constexpr std::uint32_t kRescaleSlope = MakeTag(0x0028, 0x1053);
constexpr std::uint32_t kRepetitionTime = MakeTag(0x0018, 0x0080);
constexpr std::uint32_t kFlipAngle = MakeTag(0x0018, 0x1314);
constexpr std::uint32_t kEffectiveEchoTime = MakeTag(0x0018, 0x9082);
constexpr std::uint32_t kStackPosition = MakeTag(0x0020, 0x9057);

// A null data set, a missing element, an element that is no SQ, or an index past the last item all
// give null. Lookups can therefore be chained without checks. The result points into `dataSet` and
// lives only as long as it does.
const CDicomTagStream* ItemOf(const CDicomTagStream* dataSet, std::uint32_t tag, std::size_t index = 0) {
    if (!dataSet)
        return nullptr;
    const auto* sequence = dynamic_cast<const CDicomTag_SQ*>(dataSet->FindTag(tag));
    if (!sequence || index >= sequence->GetItemCount())
        return nullptr;
    return &sequence->GetItem(index).DataSet();
}

// N decimal values (DS, or FD/FL as some writers give), all finite.
template <std::size_t N>
std::optional<std::array<double, N>> Decimals(const CDicomTagStream* ds, std::uint32_t tag) {
    if (!ds)
        return std::nullopt;
    const CDicomTag* element = ds->FindTag(tag);
    std::array<double, N> out{};
    std::size_t count = 0;
    if (const auto* text = dynamic_cast<const CDicomTag_DS*>(element)) {
        // Fewer than N values refuse the element; with more than N, only the first N are kept.
        if (text->Values().size() < N)
            return std::nullopt;
        std::copy_n(text->Values().begin(), N, out.begin());
        count = N;
    } else if (const auto* fd = dynamic_cast<const CDicomTag_FD*>(element)) {
        if (fd->Values().size() < N)
            return std::nullopt;
        std::copy_n(fd->Values().begin(), N, out.begin());
        count = N;
    } else if (const auto* fl = dynamic_cast<const CDicomTag_FL*>(element)) {
        if (fl->Values().size() < N)
            return std::nullopt;
        std::copy_n(fl->Values().begin(), N, out.begin());
        count = N;
    }
    // `count` stays 0 when the element is missing or has another VR, so those cases give none too;
    // one NaN or infinity among the N refuses them all.
    if (count != N || !std::all_of(out.begin(), out.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return out;
}

std::optional<double> Decimal(const CDicomTagStream* ds, std::uint32_t tag) {
    const auto values = Decimals<1>(ds, tag);
    // Reads exactly one decimal through the N = 1 case, with the same VR and finiteness rules.
    return values ? std::optional<double>((*values)[0]) : std::nullopt;
}

// The first of the frame's own item and the shared item that holds a value.
template <class Value, class Read>
std::optional<Value> FromGroups(const CDicomTagStream* own, const CDicomTagStream* shared, Read read) {
    // A frame item that lacks the value, or holds it malformed, falls through to the shared item.
    // `own` may be null; `read` then answers none through ItemOf.
    if (auto v = read(own))
        return v;
    return read(shared);
}

} // namespace

CFrameAttributes ReadFrameAttributes(const CDicomTagStream& dataSet, int frame) {
    CFrameAttributes a;
    const CDicomTagStream* own =
        frame >= 0 ? ItemOf(&dataSet, kPerFrame, static_cast<std::size_t>(frame)) : nullptr;
    const CDicomTagStream* shared = ItemOf(&dataSet, kShared);
    // With neither group present, every value stays absent.
    if (!own && !shared)
        return a;
    using D3 = std::array<double, 3>;
    using D6 = std::array<double, 6>;
    using D2 = std::array<double, 2>;
    // The position is the Image Position inside the Plane Position Sequence's first item, taken
    // from the frame's item or else the shared one.
    a.position = FromGroups<D3>(own, shared, [](const CDicomTagStream* g) {
        return Decimals<3>(ItemOf(g, kPlanePosition), kImagePosition);
    });
    a.orientation = FromGroups<D6>(own, shared, [](const CDicomTagStream* g) {
        return Decimals<6>(ItemOf(g, kPlaneOrientation), kImageOrientation);
    });
    a.spacing = FromGroups<D2>(own, shared, [](const CDicomTagStream* g) {
        return Decimals<2>(ItemOf(g, kPixelMeasures), kPixelSpacing);
    });
    // The lambda captures `own` and `shared` by reference, which is valid because it is called
    // right away, within this function.
    const auto decimal = [&](std::uint32_t sequence, std::uint32_t tag) {
        return FromGroups<double>(
            own, shared, [&](const CDicomTagStream* g) { return Decimal(ItemOf(g, sequence), tag); });
    };
    a.sliceThickness = decimal(kPixelMeasures, kSliceThickness);
    a.windowCenter = decimal(kFrameVoiLut, kWindowCenter);
    a.windowWidth = decimal(kFrameVoiLut, kWindowWidth);
    a.rescaleSlope = decimal(kPixelValueTransformation, kRescaleSlope);
    a.rescaleIntercept = decimal(kPixelValueTransformation, kRescaleIntercept);
    a.echoTime = decimal(kMrEcho, kEffectiveEchoTime);
    a.repetitionTime = decimal(kMrTiming, kRepetitionTime);
    a.flipAngle = decimal(kMrTiming, kFlipAngle);
    // Only a UL element counts, and its first value is the stack position; any other VR leaves the
    // value to the shared item or absent.
    a.stackPosition = FromGroups<int>(own, shared, [](const CDicomTagStream* g) -> std::optional<int> {
        const CDicomTagStream* content = ItemOf(g, kFrameContent);
        const auto* element =
            content ? dynamic_cast<const CDicomTag_UL*>(content->FindTag(kStackPosition)) : nullptr;
        if (!element || element->Values().empty())
            return std::nullopt;
        return static_cast<int>(element->Values().front());
    });
    return a;
}

} // namespace dcm
