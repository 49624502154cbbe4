#pragma once
// A data set: elements sorted by tag, read from a DICOM file in one of the three
// uncompressed transfer syntaxes. Also the content of every sequence item.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dcm/CDicomTag.h"

namespace dcm {

class CDicomDictionary;
class CDicomIStream;
class CDicomTagFactory;
class CDicomTag_SQ;
class CFileBuffer;

class CDicomTagStream {
public:
    CDicomTagStream();
    // Room for this many elements before the first reallocation.
    explicit CDicomTagStream(std::size_t expectedElements);
    CDicomTagStream(const CDicomTagStream&) = delete;
    CDicomTagStream& operator=(const CDicomTagStream&) = delete;
    virtual ~CDicomTagStream();

    // True when the whole file was read. On failure the elements read so far stay,
    // IsMetaRead() tells whether the file meta group was complete, and `failure`
    // receives the message (empty when the file could not be opened).
    [[nodiscard]] virtual bool Read(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                                    const CDicomTagFactory* factory, std::string* failure = nullptr);
    // The same from bytes already in memory.
    [[nodiscard]] bool ReadBuffer(std::shared_ptr<const CFileBuffer> buffer,
                                  const CDicomDictionary& dictionary, const CDicomTagFactory* factory,
                                  std::string* failure = nullptr);

    // Replaces (and destroys) an element with the same tag.
    void Insert(std::uint32_t tag, std::unique_ptr<CDicomTag> element);
    const CDicomTag* FindTag(std::uint32_t tag) const;
    std::size_t GetCount() const { return m_elements.size(); }
    std::pair<std::uint32_t, const CDicomTag*> GetAt(std::size_t index) const {
        return {m_elements[index].first, m_elements[index].second.get()};
    }
    bool IsMetaRead() const { return m_metaRead; }

    // Element headers; true at a clean end of the data, false when a header was read.
    static bool ReadExplicitHeader(CDicomIStream& in, const CDicomDictionary& dictionary,
                                   DicomTagHeader& header);
    static bool ReadImplicitHeader(CDicomIStream& in, const CDicomDictionary& dictionary,
                                   DicomTagHeader& header);
    // The file meta group 0002, always explicit VR little endian.
    void ReadGroup(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory);
    // True at the end of the data.
    bool ReadDataSet(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
                     unsigned flags);
    static void ReadSequence(CDicomTag_SQ& sequence, CDicomIStream& in, const CDicomDictionary& dictionary,
                             const CDicomTagFactory& factory, unsigned flags);

    // Deeper nesting fails the read: a hostile file must not recurse without end.
    static constexpr int kMaxSequenceDepth = 64;

private:
    void ReadWhole(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory);

    std::vector<std::pair<std::uint32_t, std::unique_ptr<CDicomTag>>> m_elements;
    bool m_metaRead = false;
};

} // namespace dcm
