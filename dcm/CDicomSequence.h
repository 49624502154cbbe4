#pragma once
#include <memory>
#include <vector>

#include "dcm/CDicomTag.h"
#include "dcm/CDicomTagStream.h"

namespace dcm {

// An item owns one data set. Its elements are read by the sequence reader, so its own
// Read does nothing. The reader notes where the item's header starts in the stream: a
// directory file addresses its records by these offsets.
class CDicomTag_SQItem : public CDicomTag {
public:
    explicit CDicomTag_SQItem(const DicomTagHeader& header);
    ~CDicomTag_SQItem() override;
    void Read(CDicomIStream&, const CDicomDictionary&, const CDicomTagFactory&, CDicomTagStream*,
              unsigned) override {}
    std::int32_t GetMultiplicity() const override { return 1; }
    CDicomTagStream& DataSet() { return *m_dataSet; }
    const CDicomTagStream& DataSet() const { return *m_dataSet; }
    // The stream position of the item's tag (from the first byte of the file).
    std::uint32_t Offset() const { return m_offset; }
    void SetOffset(std::uint32_t offset) { m_offset = offset; }

protected:
    void PrintValue(std::ostream&) const override {}

private:
    std::unique_ptr<CDicomTagStream> m_dataSet;
    std::uint32_t m_offset = 0;
};

class CDicomTag_SQ : public CDicomTag {
public:
    using CDicomTag::CDicomTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
    std::int32_t GetMultiplicity() const override { return 1; }

    std::size_t GetItemCount() const { return m_items.size(); }
    const CDicomTag_SQItem& GetItem(std::size_t index) const { return *m_items[index]; }
    CDicomTag_SQItem& GetItem(std::size_t index) { return *m_items[index]; }
    void AppendItem(std::unique_ptr<CDicomTag_SQItem> item) { m_items.push_back(std::move(item)); }

protected:
    void PrintValue(std::ostream&) const override {}

private:
    std::vector<std::unique_ptr<CDicomTag_SQItem>> m_items;
};

} // namespace dcm
