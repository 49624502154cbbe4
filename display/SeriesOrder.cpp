/*
 * Three-way comparisons that order the images of a series, either by slice index and then echo,
 * series date and series time, or by echo key first and then the same slice chain. Each key passes
 * to the next only when it answers 0. The date and time keys answer -1 when they cannot decide,
 * whichever image comes first, so these comparisons fit only StableOrder.
 */
#include "display/SeriesOrder.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"

namespace {

constexpr std::uint32_t kSeriesDate = dcm::MakeTag(0x0008, 0x0021);
constexpr std::uint32_t kSeriesTime = dcm::MakeTag(0x0008, 0x0031);

// Reduces any arithmetic difference to -1, 0 or 1, so callers see only its direction.
int Sign(auto difference) {
    return (difference > 0) - (difference < 0);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return Sign(ca - cb);
    }
    // When one string is a prefix of the other, the shorter comes first: "ct" before "CT2".
    return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// "DERIVED" as the first of more than two Image Type values.
bool IsDerived(const std::vector<std::string>& types) {
    return types.size() > 2 && EqualsNoCase(types[0], "DERIVED");
}

// An instant stored in `tag` that both images hold and that converted; otherwise the
// first of the two compared stays first.
template <class Read>
int CompareInstant(const dcm::CDicomImage& a, const dcm::CDicomImage& b, std::uint32_t tag, Read read) {
    // A missing tag or an instant that did not convert answers -1 both ways round, so the pair
    // keeps its input order.
    if (!a.FindTag(tag) || !b.FindTag(tag))
        return -1;
    const dcm::AutomationDate da = read(a);
    const dcm::AutomationDate db = read(b);
    if (!da.valid || !db.valid)
        return -1;
    return Sign(da.value - db.value);
}

} // namespace

int SliceIndexOf(const dcm::CDicomImage& image) {
    // Example: Image_Progr 7 with 2 echoes gives 7 / 2 + 1 = 4, and -1 is read as 0, which gives
    // slice 1. The integer division puts consecutive numbers that differ only by echo into one
    // slice.
    int progr = image.GetImageProgr();
    if (progr == -1)
        progr = 0;
    const int echoes = image.GetNumberOfEchos();
    return progr / (echoes > 0 ? echoes : 1) + 1;
}

int CompareEchoKey(const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    const int echoA = a.GetEchoNumber();
    const int echoB = b.GetEchoNumber();
    // Echo numbers decide only when both are positive and differ; otherwise the Image Type
    // decides.
    if (echoA > 0 && echoB > 0 && echoA != echoB)
        return Sign(echoA - echoB);
    std::vector<std::string> typesA;
    std::vector<std::string> typesB;
    a.GetImageType(typesA);
    b.GetImageType(typesB);
    const bool derivedA = IsDerived(typesA);
    const bool derivedB = IsDerived(typesB);
    // A derived image sorts after one that is not derived. Two derived images compare their third
    // Image Type value case-blind; IsDerived has already made sure that value exists.
    if (derivedA != derivedB)
        return derivedA ? 1 : -1;
    if (derivedA)
        return CompareNoCase(typesA[2], typesB[2]);
    return 0;
}

int CompareSeriesDate(const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    return CompareInstant(a, b, kSeriesDate, [](const dcm::CDicomImage& i) { return i.GetSeriesDate(); });
}

int CompareSeriesTime(const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    return CompareInstant(a, b, kSeriesTime, [](const dcm::CDicomImage& i) { return i.GetSeriesTime(); });
}

int CompareBySlice(const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    if (const int slice = Sign(SliceIndexOf(a) - SliceIndexOf(b)))
        return slice;
    if (const int echo = CompareEchoKey(a, b))
        return echo;
    if (const int date = CompareSeriesDate(a, b))
        return date;
    return CompareSeriesTime(a, b);
}

int CompareByEcho(const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    if (const int echo = CompareEchoKey(a, b))
        return echo;
    return CompareBySlice(a, b);
}

int Compare(SeriesOrderMode mode, const dcm::CDicomImage& a, const dcm::CDicomImage& b) {
    return mode == SeriesOrderMode::ByEcho ? CompareByEcho(a, b) : CompareBySlice(a, b);
}
