/*
 * Builds DICOMDIR byte images for the catalogue tests, the made-up image files they list, and a
 * text form of a catalogue to compare against. WriteDicomDir first derives each record's sibling
 * and lower-level links from the records' `above` indices. It then encodes once with every offset
 * zero to learn where each item lands, and encodes again with the real offsets. The DirLayout
 * fields can reorder the items, or replace, shift or zero the written offsets. RecordsFor lists
 * each parent before the records below it, so its output can go straight into WriteDicomDir.
 * RecordsFor, ImageDataSet and WriteImageFile all build an image's instance UID as seriesUid, ".",
 * instance number, so the records and the files agree.
 */
#include "tests/catalogue/DicomDirWriter.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "catalogue/CMediumFiles.h"

namespace cataloguetest {

namespace {

using authoring::CDataSetBuilder;

// The tag of the record sequence; ItemOffsets looks for its explicit little-endian header bytes to
// find the items.
constexpr std::uint32_t kRecordSequence = 0x00041220;

// Only an element the data set already holds is overwritten; for an absent tag nothing is added
// and the data set is left as it was.
void SetText(CDataSetBuilder& dataSet, std::uint32_t tag, const std::string& value) {
    if (auto* element = dataSet.Find(tag))
        element->bytes.assign(value.begin(), value.end());
}

// Four bytes read as an unsigned little-endian value; the last byte is widened before its shift so
// that a high bit moved to bit 31 cannot overflow the int the other bytes promote to. The caller
// must keep at + 3 inside the vector.
std::uint32_t LittleU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

// The file offsets of the items of the record sequence (defined lengths throughout).
std::vector<std::uint32_t> ItemOffsets(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    // The tag's group and element in little-endian byte order, then the VR "SQ" and the two zero
    // reserved bytes that explicit VR sequences carry.
    const std::uint8_t header[] = {0x04, 0x00, 0x20, 0x12, 'S', 'Q', 0x00, 0x00};
    const auto at = std::search(bytes.begin() + 132, bytes.end(), std::begin(header), std::end(header));
    if (at == bytes.end())
        throw std::runtime_error("no record sequence written");
    // The 12 header bytes (tag 4, VR 2, reserved 2, length 4) are skipped to reach the first item;
    // a header found at byte 500 puts item 0 at 512.
    std::size_t position = static_cast<std::size_t>(at - bytes.begin()) + 12;
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(position));
        // Each item is an 8-byte tag-and-length header plus its defined length; item 0 at 512 with
        // length 100 puts item 1 at 620. The walk depends on every item having a defined length.
        position += 8 + LittleU32(bytes, position + 4);
    }
    return offsets;
}

} // namespace

WrittenDir WriteDicomDir(const std::vector<DirRecord>& records, const DirLayout& layout,
                         const std::string& charset) {
    const int count = static_cast<int>(records.size());
    std::vector<int> order = layout.fileOrder;
    // An empty fileOrder means listing order: for three records, 0, 1, 2.
    if (order.empty()) {
        order.resize(records.size());
        std::iota(order.begin(), order.end(), 0);
    }
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // The sorted copy must be exactly 0..n-1, so the order has to name each record once; a
    // duplicate or out-of-range index throws before anything is written.
    for (int i = 0; i < count; ++i)
        if (sorted.size() != records.size() || sorted[i] != i)
            throw std::invalid_argument("the file order must name every record once");
    // The true links: each record's next sibling and first lower-level record, in listing order.
    std::vector<int> next(records.size(), -1), lower(records.size(), -1);
    int rootFirst = -1, rootLast = -1;
    // Maps each parent index (-1 for the root) to the latest record seen under it. A record is
    // either its parent's first lower record or the next sibling of that latest one. Trace: P(-1),
    // S(0), S2(0) give rootFirst 0, lower[0] = 1, next[1] = 2 and rootLast 0.
    std::map<int, int> lastBelow;
    for (int i = 0; i < count; ++i) {
        const int above = records[i].above;
        const auto last = lastBelow.find(above);
        if (last == lastBelow.end()) {
            if (above < 0)
                rootFirst = i;
            else
                lower[above] = i;
        } else {
            next[last->second] = i;
        }
        lastBelow[above] = i;
        if (above < 0)
            rootLast = i;
    }

    // Produces the whole file from an offset table indexed by record; it is called for the draft
    // and again for the final bytes.
    const auto encode = [&](const std::vector<std::uint32_t>& offsets) {
        const auto offsetOf = [&](int record, std::int64_t plus) -> std::uint32_t {
            // zeroOffsets overrides everything, the root offsets included; a target of -1, whether
            // there is no link or a replacement names -1, writes 0.
            if (layout.zeroOffsets || record < 0)
                return 0;
            // In the draft the table is empty and every offset is 0; otherwise it is the item's
            // offset plus shift plus the extra bytes, cut to 32 bits. For example, offset 512 with
            // shift 4 and plus 2 writes 518.
            return static_cast<std::uint32_t>(offsets.empty() ? 0 : offsets[record] + layout.shift + plus);
        };
        const auto linked = [&](const std::map<int, std::int64_t>& instead,
                                const std::map<int, std::int64_t>& plus, int record,
                                int trueTarget) -> std::uint32_t {
            const auto replaced = instead.find(record);
            // nextAt or lowerAt swap in another record as the target; any nextPlus or lowerPlus
            // amount is then added to that record's offset, not to the true target's.
            const int target = replaced != instead.end() ? static_cast<int>(replaced->second) : trueTarget;
            const auto added = plus.find(record);
            return offsetOf(target, added != plus.end() ? added->second : 0);
        };
        std::vector<CDataSetBuilder> items;
        for (const int i : order) {
            const DirRecord& record = records[i];
            CDataSetBuilder item = record.attributes;
            item.UL(0x00041400, {linked(layout.nextAt, layout.nextPlus, i, next[i])})
                .US(0x00041410, {static_cast<std::uint16_t>(record.inUse ? 0xFFFF : 0)})
                .UL(0x00041420, {linked(layout.lowerAt, layout.lowerPlus, i, lower[i])})
                .Text(0x00041430, "CS", record.type);
            // A record without a file ID gets no element at all.
            if (!record.fileId.empty())
                item.Text(0x00041500, "CS", record.fileId);
            items.push_back(std::move(item.Sort()));
        }
        CDataSetBuilder dataSet;
        // An empty charset writes no character set element.
        if (!charset.empty())
            dataSet.Text(0x00080005, "CS", charset);
        // The two root offsets point at the first and last record with no parent; with no root
        // records both are 0.
        dataSet.Text(0x00041130, "CS", "MADEUP")
            .UL(0x00041200, {offsetOf(rootFirst, 0)})
            .UL(0x00041202, {offsetOf(rootLast, 0)})
            .US(0x00041212, {0})
            .Sequence(kRecordSequence, std::move(items))
            .Sort();
        authoring::FileOptions options;
        options.sopClassUid = "1.2.840.10008.1.3.10";
        return authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle, options);
    };

    // The draft writes every offset as 0. Each offset is a fixed four-byte UL, so the final pass
    // places every item at the same byte position, and the positions measured here are the ones
    // the links need.
    const auto draft = encode({});
    const auto inFileOrder = ItemOffsets(draft, records.size());
    std::vector<std::uint32_t> offsets(records.size());
    // inFileOrder[k] is the k-th item in the file, which holds record order[k]; with order {2, 0,
    // 1} the first item's offset goes to record 2.
    for (std::size_t k = 0; k < order.size(); ++k)
        offsets[order[k]] = inFileOrder[k];
    // The offsets returned are the true item positions by record, without shift or extra bytes
    // added.
    return {encode(offsets), offsets};
}

std::vector<DirRecord> RecordsFor(const std::vector<MadeUpImage>& images) {
    std::vector<DirRecord> records;
    std::map<std::string, int> patients, studies, series;
    std::vector<std::pair<int, const MadeUpImage*>> imageRecords;
    for (const auto& image : images) {
        // A patient is keyed by ID and name together, so one name under two IDs makes two
        // patients. Studies and series are keyed by UID alone, so a repeated UID reuses the first
        // record even under a different parent.
        auto [patient, newPatient] = patients.try_emplace(image.patientId + "|" + image.patientName, 0);
        if (newPatient) {
            // The index is taken before the record is appended, so it is the new record's index; a
            // parent therefore always precedes its lower records.
            patient->second = static_cast<int>(records.size());
            // Fields in order: type, above, file ID, attributes, in use.
            DirRecord& record = records.emplace_back(DirRecord{"PATIENT", -1, {}, {}, true});
            record.attributes.Text(0x00100010, "PN", image.patientName)
                .Text(0x00100020, "LO", image.patientId);
        }
        auto [study, newStudy] = studies.try_emplace(image.studyUid, 0);
        if (newStudy) {
            study->second = static_cast<int>(records.size());
            DirRecord& record = records.emplace_back(DirRecord{"STUDY", patient->second, {}, {}, true});
            record.attributes.Text(0x00080020, "DA", image.studyDate)
                .Text(0x00080030, "TM", "101500")
                .Text(0x00081030, "LO", image.studyDescription)
                .Text(0x0020000D, "UI", image.studyUid);
        }
        auto [seriesAt, newSeries] = series.try_emplace(image.seriesUid, 0);
        if (newSeries) {
            seriesAt->second = static_cast<int>(records.size());
            DirRecord& record = records.emplace_back(DirRecord{"SERIES", study->second, {}, {}, true});
            record.attributes.Text(0x00080060, "CS", "MR")
                .Text(0x0008103E, "LO", image.seriesDescription)
                .Text(0x0020000E, "UI", image.seriesUid)
                .Text(0x00200011, "IS", std::to_string(image.seriesNumber));
        }
        DirRecord& record = records.emplace_back(DirRecord{"IMAGE", seriesAt->second, {}, {}, true});
        std::string fileId = image.file;
        // Folders are separated by backslashes in the file ID, so "a/b/y2" becomes "a\b\y2".
        std::replace(fileId.begin(), fileId.end(), '/', '\\');
        record.fileId = fileId;
        record.attributes.Text(0x00041510, "UI", "1.2.840.10008.5.1.4.1.1.4")
            .Text(0x00041511, "UI", image.seriesUid + "." + std::to_string(image.instanceNumber))
            .Text(0x00200013, "IS", std::to_string(image.instanceNumber));
    }
    return records;
}

authoring::CDataSetBuilder ImageDataSet(const MadeUpImage& image) {
    authoring::ImageParams params;
    params.patientName = image.patientName;
    params.patientId = image.patientId;
    params.studyUid = image.studyUid;
    params.seriesUid = image.seriesUid;
    params.sopInstanceUid = image.seriesUid + "." + std::to_string(image.instanceNumber);
    params.seriesNumber = image.seriesNumber;
    params.imageNumber = image.instanceNumber;
    CDataSetBuilder dataSet = authoring::MakeImageDataSet(params);
    // Only elements MakeImageDataSet already produced change. Both date elements take the study
    // date and both time elements take 101500, matching the study record's values.
    SetText(dataSet, 0x00080020, image.studyDate);
    SetText(dataSet, 0x00080021, image.studyDate);
    SetText(dataSet, 0x00080030, "101500");
    SetText(dataSet, 0x00080031, "101500");
    SetText(dataSet, 0x00081030, image.studyDescription);
    SetText(dataSet, 0x0008103E, image.seriesDescription);
    return dataSet;
}

void WriteImageFile(const std::filesystem::path& path, const MadeUpImage& image) {
    // The parent folders are created first so that nested names such as "a/b/y2" can be written.
    std::filesystem::create_directories(path.parent_path());
    authoring::FileOptions options;
    // The same instance UID as in the data set and in the image's record.
    options.sopInstanceUid = image.seriesUid + "." + std::to_string(image.instanceNumber);
    authoring::SaveFile(
        path, authoring::WriteDicomFile(ImageDataSet(image), authoring::Syntax::ExplicitLittle, options));
}

// The catalogue as text; each file as its path under the root in the form names are matched.
std::string Outline(const std::vector<CPatientEntry>& patients, const std::filesystem::path& root) {
    std::string text;
    for (const auto& patient : patients) {
        text += patient.name + "\n";
        for (const auto& study : patient.studies) {
            text += "  " + study.label + "\n";
            for (const auto& series : study.series) {
                text += "    " + series.label + ":";
                for (const auto& image : series.images) {
                    // Each image is preceded by one space, giving "label: a/z1 x3".
                    text += ' ';
                    const char* separator = "";
                    // Each component of the path relative to root goes through MatchingName and is
                    // joined with "/", whatever the platform separator, so the expected strings
                    // are the same everywhere.
                    for (const auto& part : std::filesystem::path(image.path).lexically_relative(root)) {
                        text.append(separator).append(CMediumFiles::MatchingName(part.string()));
                        separator = "/";
                    }
                }
                text += "\n";
            }
        }
    }
    return text;
}

} // namespace cataloguetest
