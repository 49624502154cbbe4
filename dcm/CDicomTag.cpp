#include "dcm/CDicomTag.h"

#include <iomanip>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomSequence.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {
// Items hold few elements, and a directory holds very many items: a data set's usual
// reserve would cost far more memory than the file itself.
constexpr std::size_t kItemElements = 8;
} // namespace

void CDicomTag::Print(std::ostream& out, bool omitHeader, const CDicomDictionary* dictionary) const {
    if (!omitHeader) {
        out << std::hex << std::setfill('0') << std::setw(4) << TagGroup(m_tag) << ',' << std::setw(4)
            << TagElement(m_tag) << std::dec << std::setfill(' ');
        if (dictionary) {
            const CDicomDictEntry* entry = dictionary->Find(m_tag);
            out << ' ' << std::setw(50) << std::right << (entry ? entry->name : std::string()) << " : ";
        }
    }
    PrintValue(out);
}

CDicomTag_SQItem::CDicomTag_SQItem(const DicomTagHeader& header)
    : CDicomTag(header), m_dataSet(std::make_unique<CDicomTagStream>(kItemElements)) {}

CDicomTag_SQItem::~CDicomTag_SQItem() = default;

void CDicomTag_SQ::Read(CDicomIStream& in, const CDicomDictionary& dictionary,
                        const CDicomTagFactory& factory, CDicomTagStream*, unsigned flags) {
    CDicomTagStream::ReadSequence(*this, in, dictionary, factory, flags);
}

} // namespace dcm
