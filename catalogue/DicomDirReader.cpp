/*
 * Builds the catalogue of a medium from its DICOMDIR. The file is parsed with a factory that turns
 * the top-level record sequence into a CDirectorySequence, so a broken sequence still yields the
 * records read before the break. Each record's offset, next and lower-level links, kind and in-use
 * flag go into a Record. PlaceRecords walks the links from the root through COffsetMap, which
 * tolerates shifted or inexact offsets, to give every record the patient, study and series above
 * it. Each active IMAGE record is then resolved to a file, filled with its ancestors' attributes
 * and added to a CCatalogueBuilder; read failures and missing files set the message and the advice
 * to scan the folder.
 */
#include "catalogue/DicomDirReader.h"

#include <algorithm>
#include <map>
#include <optional>

#include "catalogue/CCatalogueBuilder.h"
#include "catalogue/CMediumFiles.h"
#include "catalogue/DicomHeader.h"
#include "catalogue/messages.h"
#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/Tag.h"

namespace {

using dcm::MakeTag;

constexpr std::uint32_t kRootFirst = MakeTag(0x0004, 0x1200);
constexpr std::uint32_t kRecordSequence = MakeTag(0x0004, 0x1220);
constexpr std::uint32_t kNextRecord = MakeTag(0x0004, 0x1400);
constexpr std::uint32_t kInUse = MakeTag(0x0004, 0x1410);
constexpr std::uint32_t kLowerLevel = MakeTag(0x0004, 0x1420);
constexpr std::uint32_t kRecordType = MakeTag(0x0004, 0x1430);
constexpr std::uint32_t kReferencedFileId = MakeTag(0x0004, 0x1500);
constexpr std::uint32_t kReferencedSopClass = MakeTag(0x0004, 0x1510);
constexpr std::uint32_t kReferencedSopInstance = MakeTag(0x0004, 0x1511);
constexpr std::uint32_t kSpecificCharacterSet = MakeTag(0x0008, 0x0005);

// Fills the first two %s in order, first then second. With fewer %s the surplus arguments are
// dropped, and a missing second argument fills with nothing.
std::string Format(const char* pattern, std::string_view first, std::string_view second = {}) {
    std::string text(pattern);
    for (const auto argument : {first, second})
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, argument);
    return text;
}

// The record sequence keeps the records read before a failure: the failure is noted and
// the rest of the file passed over, so that what came before is still listed. A sequence
// longer than what is left of the file is read up to its end as far as it goes.
class CDirectorySequence final : public dcm::CDicomTag {
public:
    CDirectorySequence(const dcm::DicomTagHeader& header, std::string& failure)
        : CDicomTag(header), m_failure(failure) {}
    void Read(dcm::CDicomIStream& in, const dcm::CDicomDictionary& dictionary,
              const dcm::CDicomTagFactory& factory, dcm::CDicomTagStream*, unsigned flags) override {
        // A defined length longer than what remains is read as undefined instead, so the items up
        // to the end of the data are still parsed; the throw below then records the sequence as
        // cut off.
        const bool fits = Length() == dcm::kUndefinedLength || Length() <= in.Remaining();
        m_records = std::make_unique<dcm::CDicomTag_SQ>(
            dcm::DicomTagHeader{Tag(), dcm::vr::SQ, fits ? Length() : dcm::kUndefinedLength});
        try {
            dcm::CDicomTagStream::ReadSequence(*m_records, in, dictionary, factory, flags);
            if (!fits)
                throw dcm::CDicomException_EOF();
        } catch (const dcm::CDicomException& error) {
            m_failure = error.Message();
            // Seeking to the end leaves nothing more for the outer read, while m_records keeps the
            // items already parsed.
            in.Seek(static_cast<std::uint32_t>(in.Tell() + in.Remaining()));
        }
    }
    std::int32_t GetMultiplicity() const override { return 1; }
    // Valid only once Read has run; before that m_records is empty.
    const dcm::CDicomTag_SQ& Records() const { return *m_records; }

protected:
    void PrintValue(std::ostream&) const override {}

private:
    // Refers to the factory's string, so the factory must outlive this tag's Read.
    std::string& m_failure;
    std::unique_ptr<dcm::CDicomTag_SQ> m_records;
};

class CDirectoryFactory final : public dcm::CDicomTagFactory {
public:
    std::unique_ptr<dcm::CDicomTag> Create(dcm::DicomTagHeader& header,
                                           dcm::CDicomTagStream* owner) const override {
        // Only the record sequence of the top-level data set gets this tolerant reading. A
        // sequence nested in an item, or one with another VR, goes to the header factory.
        if (header.tag == kRecordSequence && owner == m_topLevel && header.vr == dcm::vr::SQ)
            return std::make_unique<CDirectorySequence>(header, m_sequenceFailure);
        return m_elements.Create(header, owner);
    }
    void SetTopLevel(const dcm::CDicomTagStream* dataSet) { m_topLevel = dataSet; }
    const std::string& SequenceFailure() const { return m_sequenceFailure; }

private:
    CHeaderTagFactory m_elements;
    const dcm::CDicomTagStream* m_topLevel = nullptr;
    // Mutable because Create is const, yet it hands this string to the sequence tag to write into.
    mutable std::string m_sequenceFailure;
};

enum class Kind { Patient, Study, Series, Image, Other };

struct Record {
    // Where the item starts in the file; the next and lower offsets of other records are matched
    // against this value.
    std::uint32_t offset = 0;
    // Zero means no link, which is also what OffsetValue returns for an absent or unreadable
    // offset.
    std::uint32_t next = 0;
    std::uint32_t lower = 0;
    Kind kind = Kind::Other;
    bool inUse = true;
    // Points into the parsed data set, which must outlive the records.
    const dcm::CDicomTagStream* data = nullptr;
};

// The records above a record, by kind; -1 for none.
struct Context {
    long patient = -1, study = -1, series = -1;
    bool inactive = false; // under a record that is not in use
};

// Gives the context for the records below record. A record not in use keeps its ancestors but
// marks everything below it inactive. A PATIENT starts a fresh study and series, a STUDY clears
// the series, and an IMAGE or unknown kind passes its own context on unchanged. Example: from
// {patient 0, study 3, series 5}, a STUDY at index 8 gives {0, 8, -1}.
Context Below(Context context, const Record& record, long index) {
    if (!record.inUse) {
        context.inactive = true;
        return context;
    }
    switch (record.kind) {
    case Kind::Patient:
        return {index, -1, -1, context.inactive};
    case Kind::Study:
        return {context.patient, index, -1, context.inactive};
    case Kind::Series:
        return {context.patient, context.study, index, context.inactive};
    default:
        return context;
    }
}

// An offset value as stored: UL in explicit VR, raw little-endian bytes in implicit VR.
std::uint32_t OffsetValue(const dcm::CDicomTagStream& dataSet, std::uint32_t tag) {
    const dcm::CDicomTag* element = dataSet.FindTag(tag);
    if (const auto* ul = dynamic_cast<const dcm::CDicomTag_UL*>(element))
        return ul->Values().empty() ? 0 : ul->Values().front();
    if (const auto* raw = dynamic_cast<const dcm::CDicomByteTag*>(element)) {
        const auto bytes = raw->Bytes();
        // Any byte count other than four is taken as no link, and so is an element of another
        // type.
        if (bytes.size() == 4)
            return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    }
    return 0;
}

Kind KindOf(std::string_view type) {
    if (type == "PATIENT")
        return Kind::Patient;
    if (type == "STUDY")
        return Kind::Study;
    if (type == "SERIES")
        return Kind::Series;
    if (type == "IMAGE")
        return Kind::Image;
    return Kind::Other;
}

// Finds the record an offset names: exactly, after the shift common to the file, else
// the nearest record within the file.
class COffsetMap {
public:
    COffsetMap(const std::vector<Record>& records, std::uint32_t rootFirst, std::size_t fileSize)
        : m_fileSize(fileSize) {
        m_offsets.reserve(records.size());
        for (const auto& record : records)
            m_offsets.push_back(record.offset);
        m_shift = DetectShift(records, rootFirst);
    }

    std::optional<std::size_t> Find(std::uint32_t value) const {
        if (value == 0 || m_offsets.empty())
            return std::nullopt;
        // wanted is where the named record should start. A value that points before the file or
        // past its end names no record.
        const std::int64_t wanted = std::int64_t{value} + m_shift;
        if (wanted < 0 || wanted > static_cast<std::int64_t>(m_fileSize))
            return std::nullopt;
        const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), wanted,
                                         [](std::uint32_t offset, std::int64_t key) { return offset < key; });
        if (at != m_offsets.end() && *at == wanted)
            return static_cast<std::size_t>(at - m_offsets.begin());
        // A value below the first record gives the first, one past the last gives the last, and
        // one between two records gives the nearer, the earlier on a tie. Example: with offsets
        // 100 and 300, a value of 190 gives the record at 100 (90 against 110), and 200 also gives
        // it because it is a tie.
        if (at == m_offsets.begin())
            return 0;
        if (at == m_offsets.end())
            return m_offsets.size() - 1;
        const auto before = at - 1;
        const bool nearerBefore = wanted - std::int64_t{*before} <= std::int64_t{*at} - wanted;
        return static_cast<std::size_t>((nearerBefore ? before : at) - m_offsets.begin());
    }

    std::int64_t Shift() const { return m_shift; }

private:
    // Counts the link values that land exactly on a record's start once moved by shift; m_offsets
    // must be ascending for binary_search.
    std::size_t Hits(const std::vector<std::uint32_t>& values, std::int64_t shift) const {
        std::size_t hits = 0;
        for (const auto value : values) {
            const std::int64_t wanted = std::int64_t{value} + shift;
            hits += wanted >= 0 &&
                    std::binary_search(m_offsets.begin(), m_offsets.end(), wanted,
                                       [](auto a, auto b) { return std::int64_t(a) < std::int64_t(b); });
        }
        return hits;
    }

    // Writers that count from another origin (after the preamble, from the data set, from
    // the sequence) shift every offset alike. Candidates come from where records usually
    // are: the first record is the root's first, and a record's lower level follows it.
    std::int64_t DetectShift(const std::vector<Record>& records, std::uint32_t rootFirst) const {
        std::vector<std::uint32_t> values;
        std::map<std::int64_t, std::size_t> votes;
        // Each vote is the distance from a stored offset to where the record it most likely names
        // starts. Example: a root first of 380 with the first record at 500 votes for a shift of
        // 120.
        if (rootFirst != 0) {
            values.push_back(rootFirst);
            ++votes[std::int64_t{records.front().offset} - rootFirst];
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].next != 0)
                values.push_back(records[i].next);
            if (records[i].lower != 0) {
                values.push_back(records[i].lower);
                if (i + 1 < records.size())
                    ++votes[std::int64_t{records[i + 1].offset} - records[i].lower];
            }
        }
        std::vector<std::pair<std::size_t, std::int64_t>> ranked;
        // A zero shift needs no vote, because it is always tried as the baseline below.
        for (const auto& [shift, count] : votes)
            if (shift != 0)
                ranked.emplace_back(count, shift);
        std::partial_sort(ranked.begin(),
                          ranked.begin() +
                              static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, ranked.size())),
                          ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Of the three shifts with the most votes, one is taken only if it makes strictly more of
        // all link values land on a record than no shift does; otherwise the offsets are read as
        // stored.
        std::int64_t best = 0;
        std::size_t bestHits = Hits(values, 0);
        for (std::size_t i = 0; i < ranked.size() && i < 3; ++i)
            if (const auto hits = Hits(values, ranked[i].second); hits > bestHits) {
                best = ranked[i].second;
                bestHits = hits;
            }
        return best;
    }

    std::vector<std::uint32_t> m_offsets; // ascending: the records in file order
    std::int64_t m_shift = 0;
    std::size_t m_fileSize = 0;
};

// Each record's context: first along the offsets from the root, each record once; then
// every record the offsets did not reach, under the records before it in the file.
std::vector<Context> PlaceRecords(const std::vector<Record>& records, std::uint32_t rootFirst,
                                  std::size_t fileSize) {
    const COffsetMap offsets(records, rootFirst, fileSize);
    std::vector<Context> contexts(records.size());
    std::vector<char> placed(records.size(), 0);
    // A root offset that names a study, series or image that another record names as its
    // next or lower level is a stale one (edited files keep it): the root's first is then
    // the first record of another kind that no record names.
    const auto rootKind = [&](std::size_t i) {
        return records[i].kind == Kind::Patient || records[i].kind == Kind::Other;
    };
    // named marks each record that some other record's next or lower offset reaches; a link to the
    // record itself does not count.
    std::vector<char> named(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const auto link : {records[i].next, records[i].lower})
            if (const auto target = offsets.Find(link); target && *target != i)
                named[*target] = 1;
    auto root = offsets.Find(rootFirst);
    // When there is no usable root, the first PATIENT or unknown-kind record that no link names
    // becomes the root. If no such record exists, root keeps what Find gave, which may be nothing.
    if (!root || (named[*root] && !rootKind(*root)))
        for (std::size_t i = 0; i < records.size(); ++i)
            if (!named[i] && rootKind(i)) {
                root = i;
                break;
            }
    std::vector<std::pair<std::size_t, Context>> chains;
    if (root)
        chains.emplace_back(*root, Context{});
    // A stack of chains, each a first record paired with the context of the record above it. A
    // walk follows next links across one level and pushes each lower level with the context its
    // record gives.
    while (!chains.empty()) {
        const auto [first, above] = chains.back();
        chains.pop_back();
        // placed ends a walk at a record already visited, so a loop in the next links, or two
        // links to one record, can neither place a record twice nor run forever.
        for (std::optional<std::size_t> at = first; at && !placed[*at];
             at = offsets.Find(records[*at].next)) {
            placed[*at] = 1;
            contexts[*at] = Below(above, records[*at], static_cast<long>(*at));
            if (const auto lower = offsets.Find(records[*at].lower); lower && !placed[*lower])
                chains.emplace_back(*lower, contexts[*at]);
        }
    }
    // Records the links did not reach inherit from the nearest record before them. That is a
    // placed record, with its inactive mark cleared, or an unplaced record that is in use, so one
    // unused record does not hide the records after it.
    Context inOrder;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (placed[i]) {
            inOrder = contexts[i];
            inOrder.inactive = false;
            continue;
        }
        contexts[i] = Below(inOrder, records[i], static_cast<long>(i));
        if (records[i].inUse)
            inOrder = contexts[i];
    }
    return contexts;
}

// Splits a Referenced File ID at each backslash and trims the spaces around every piece; empty
// pieces are kept. Example: the text " IMG ", a backslash, then "001" gives IMG and 001.
std::vector<std::string> FileIdComponents(std::string_view text) {
    std::vector<std::string> components;
    for (;;) {
        const auto cut = text.find('\\');
        std::string_view piece = text.substr(0, cut);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        components.emplace_back(piece);
        if (cut == std::string_view::npos)
            return components;
        text.remove_prefix(cut + 1);
    }
}

std::string DisplayName(const std::vector<std::string>& components) {
    std::string text;
    for (const auto& component : components)
        text.append(text.empty() ? "" : "\\").append(component);
    return text;
}

} // namespace

CDicomDirResult ReadDicomDir(const std::filesystem::path& path, const CDicomDirOptions& options) {
    const CFileReader plain;
    FileReadFailure failure = FileReadFailure::None;
    // A reader given in options replaces plain file access, both for the DICOMDIR and later for
    // the image files.
    const auto buffer = ReadWholeFile(options.reader ? *options.reader : plain, path, &failure);
    if (!buffer) {
        CDicomDirResult result;
        result.message =
            Format(catalogue::msg::kDicomDirUnreadable, path.string(), DescribeReadFailure(failure));
        result.fallBackToFolderScan = true;
        return result;
    }
    // The DICOMDIR's folder is the root that the referenced files are resolved under.
    return ReadDicomDirBytes({buffer->Bytes(), buffer->Size()}, path.parent_path(), path.string(), options);
}

CDicomDirResult ReadDicomDirBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& root,
                                  const std::string& name, const CDicomDirOptions& options) {
    CDicomDirResult result;
    const auto fail = [&](std::string_view why) {
        result.message = Format(catalogue::msg::kDicomDirUnreadable, name, why);
        result.fallBackToFolderScan = true;
        return result;
    };
    // Only a file with the preamble and the DICM marker is read as a DICOMDIR; a bare data set is
    // refused.
    if (DetectDicomLayout(bytes) != DicomLayout::Part10)
        return fail("it is no DICOM file");

    dcm::CDicomTagStream dataSet;
    CDirectoryFactory factory;
    // The factory must know the top-level data set to tell the record sequence apart from one
    // nested in an item.
    factory.SetTopLevel(&dataSet);
    dcm::CDicomIFStream in(dcm::CFileBuffer::FromBytes(bytes));
    std::string failure;
    try {
        ReadDicomElements(in, DicomLayout::Part10, dataSet, factory);
    } catch (const dcm::CDicomException& error) {
        failure = error.Message();
    }
    // A parse error of the whole file takes precedence; the sequence's own failure is reported
    // only when the outer parse ended without one.
    if (failure.empty())
        failure = factory.SequenceFailure();
    const dcm::CDicomTag* element = dataSet.FindTag(kRecordSequence);
    const auto* directory = dynamic_cast<const CDirectorySequence*>(element);
    // When the record sequence was not made as the factory's tolerant type, a plain sequence with
    // that tag is still used.
    const auto* sequence =
        directory ? &directory->Records() : dynamic_cast<const dcm::CDicomTag_SQ*>(element);
    // With no records, the failure names the reason if there is one; either way the result advises
    // a folder scan.
    if (!sequence || sequence->GetItemCount() == 0)
        return fail(failure.empty() ? std::string_view("it lists no records") : std::string_view(failure));

    std::vector<Record> records;
    records.reserve(sequence->GetItemCount());
    for (std::size_t i = 0; i < sequence->GetItemCount(); ++i) {
        const auto& item = sequence->GetItem(i);
        const auto& data = item.DataSet();
        Record& record = records.emplace_back();
        record.offset = item.Offset();
        record.next = OffsetValue(data, kNextRecord);
        record.lower = OffsetValue(data, kLowerLevel);
        record.kind = KindOf(RawText(data, kRecordType));
        // In-use is assumed when the element is absent, empty or not a US element; only a stored
        // zero marks the record unused.
        if (const auto* inUse = dynamic_cast<const dcm::CDicomTag_US*>(data.FindTag(kInUse)))
            record.inUse = inUse->Values().empty() || inUse->Values().front() != 0;
        record.data = &data;
    }
    // The root's first offset comes from the top-level data set, and the file size bounds which
    // offsets can name a record.
    const auto contexts = PlaceRecords(records, OffsetValue(dataSet, kRootFirst), bytes.size());

    const std::string charset = RawText(dataSet, kSpecificCharacterSet);
    CCatalogueBuilder builder(options.formatDateTime);
    const CFileReader plain;
    const CFileReader& reader = options.reader ? *options.reader : plain;
    CMediumFiles files(root, &reader);
    std::size_t missing = 0;
    // Series records seldom carry a description; the first image of such a series lends
    // its own (one header read per series), so the tree reads as a folder scan's would.
    std::map<long, std::pair<std::string, std::string>> lentDescriptions;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const Context& context = contexts[i];
        // Only IMAGE records that are in use and lie under no unused record become entries.
        if (record.kind != Kind::Image || !record.inUse || context.inactive)
            continue;
        const auto components = FileIdComponents(RawText(*record.data, kReferencedFileId));
        std::string reason;
        const auto file = files.Resolve(components, reason);
        if (!file) {
            // Only reasons that start with "missing" count toward the missing-files message; other
            // refusals are only listed as skipped.
            missing += reason.starts_with("missing");
            result.skipped.push_back({DisplayName(components), reason});
            continue;
        }
        CImageHeader header;
        // Attributes are applied from the patient down to the image itself. ReadHeaderAttributes
        // sets only what a data set holds, so a lower record overrides an upper one only where it
        // has the value, and each level inherits the DICOMDIR's character set.
        for (const long above : {context.patient, context.study, context.series})
            if (above >= 0)
                ReadHeaderAttributes(*records[static_cast<std::size_t>(above)].data, charset, header);
        ReadHeaderAttributes(*record.data, charset, header);
        if (header.seriesDescription.empty() && context.series >= 0) {
            auto lent = lentDescriptions.find(context.series);
            // The file is read once per series even when the read fails, because the empty
            // description stored then stops further reads for that series.
            if (lent == lentDescriptions.end()) {
                CImageHeader fromFile;
                std::string ignored;
                if (ReadImageHeader(*file, reader, fromFile, ignored) != HeaderOutcome::Image)
                    fromFile = {};
                lent = lentDescriptions
                           .emplace(context.series,
                                    std::pair{fromFile.seriesDescription, fromFile.studyDescription})
                           .first;
            }
            header.seriesDescription = lent->second.first;
            if (header.studyDescription.empty())
                header.studyDescription = lent->second.second;
        }
        // The record's referenced SOP UIDs replace whatever the inherited attributes set, even
        // when they are empty.
        header.sopClassUid = RawText(*record.data, kReferencedSopClass);
        header.sopInstanceUid = RawText(*record.data, kReferencedSopInstance);
        // Add refusing the header is reported as the file being listed twice.
        if (!builder.Add(header, file->string()))
            result.skipped.push_back({DisplayName(components), "listed twice"});
    }
    result.patients = builder.Patients();
    result.images = builder.ImageCount();
    // A broken-off read outranks missing files for the message, but the entries already built are
    // returned either way.
    if (!failure.empty()) {
        result.message = Format(catalogue::msg::kDicomDirBrokenOff, name, failure);
        result.fallBackToFolderScan = true;
    } else if (missing > 0) {
        result.message = Format(catalogue::msg::kDicomDirMissingFiles, name, std::to_string(missing));
        result.fallBackToFolderScan = true;
    }
    return result;
}
