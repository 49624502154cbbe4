/*
 * Finds the private creator text that reserves a private element's block, accepting an LO value or
 * the same text as UN bytes. Also walks a data set depth first through its sequence items, giving
 * each element and item to a visitor. The visitor's answer for a sequence element decides whether
 * that sequence's items are entered.
 */
#include "dcm/DataSetWalk.h"

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"

namespace dcm {

std::optional<std::string_view> PrivateCreatorText(const CDicomTag* element) {
    if (const auto* lo = dynamic_cast<const CDicomTag_LO*>(element)) {
        if (lo->Values().empty())
            return std::nullopt;
        return lo->Values().front();
    }
    if (const auto* un = dynamic_cast<const CDicomTag_UN*>(element)) {
        const auto bytes = un->Bytes();
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Trailing spaces and NUL padding are cut before the LO check; a value that is all padding
        // becomes empty, and the start test below then refuses it.
        const auto end = text.find_last_not_of(std::string_view(" \0", 2));
        text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos || !syntax::CheckLO(text))
            return std::nullopt;
        // Leading spaces are dropped only after the check, so the checked text still includes
        // them.
        return text.substr(start);
    }
    return std::nullopt;
}

std::optional<std::string_view> PrivateCreatorOf(const CDicomTagStream& dataSet, std::uint32_t tag) {
    // The creator sits at the block's high byte: (0019,1020) gives 0x1020 >> 8 = 0x10, so its
    // creator is (0019,0010).
    const std::uint32_t creator = PrivateCreatorTagOf(tag);
    if (creator == 0)
        return std::nullopt;
    return PrivateCreatorText(dataSet.FindTag(creator));
}

namespace {

void Walk(const CDicomTagStream& dataSet, const std::function<bool(const CWalkStep&)>& visit, int depth) {
    for (std::size_t i = 0; i < dataSet.GetCount(); ++i) {
        const auto [tag, element] = dataSet.GetAt(i);
        if (element == nullptr)
            continue;
        const bool enter = visit({&dataSet, tag, element, depth, 0});
        const auto* sequence = dynamic_cast<const CDicomTag_SQ*>(element);
        if (!enter || sequence == nullptr)
            continue;
        for (std::size_t n = 0; n < sequence->GetItemCount(); ++n) {
            const CDicomTag_SQItem& item = sequence->GetItem(n);
            (void)visit({&dataSet, tags::Item, &item, depth + 1, static_cast<int>(n + 1)});
            Walk(item.DataSet(), visit, depth + 2);
        }
    }
}

} // namespace

void WalkDataSet(const CDicomTagStream& dataSet, const std::function<bool(const CWalkStep&)>& visit) {
    Walk(dataSet, visit, 0);
}

} // namespace dcm
