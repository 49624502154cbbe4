#pragma once
// What the catalogue reads of a DICOM file: the header up to the pixel data, read from
// a prefix of the file that grows only when the header is longer than it. Text values
// are kept as the bytes stored (a name with a stray control character, a file ID in
// lower case, still counts) and decoded by the file's Specific Character Set.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "catalogue/CFileReader.h"
#include "dcm/AutomationDate.h"
#include "dcm/CDicomTagFactory.h"

namespace dcm {
class CDicomIFStream;
class CDicomTagStream;
} // namespace dcm

// What the catalogue keys and labels an image by; texts in UTF-8.
struct CImageHeader {
    std::string patientName, patientId;
    std::string studyUid, studyDescription;
    dcm::AutomationDate studyDateTime{0.0, false};
    std::string seriesUid, seriesDescription;
    std::optional<int> seriesNumber;
    dcm::AutomationDate seriesDateTime{0.0, false};
    std::string sopClassUid, sopInstanceUid;
    std::optional<int> instanceNumber;
};

// Element classes for catalogue reading: only the elements the catalogue reads (and the
// meta and directory groups, sequences of undefined length), text values as raw bytes
// (CDicomTag_OB), and the top-level pixel data noted and left unread.
class CHeaderTagFactory final : public dcm::CDicomTagFactory {
public:
    std::unique_ptr<dcm::CDicomTag> Create(dcm::DicomTagHeader& header,
                                           dcm::CDicomTagStream* owner) const override;
    // The data set whose own pixel data ends the header (not an icon's inside a sequence).
    void SetTopLevel(const dcm::CDicomTagStream* dataSet) { m_topLevel = dataSet; }
    bool SawPixelData() const { return m_sawPixelData; }

private:
    const dcm::CDicomTagStream* m_topLevel = nullptr;
    mutable bool m_sawPixelData = false;
};

// How a file lays out its data set, judged from its first bytes.
enum class DicomLayout { NotDicom, Part10, BareImplicit, BareExplicit };
DicomLayout DetectDicomLayout(std::span<const std::uint8_t> start);

// Reads the meta group (Part 10) and then the data set in its transfer syntax. Throws the
// toolkit's exceptions, and a CDicomException naming the syntax when the data set cannot
// be read at all (deflated).
void ReadDicomElements(dcm::CDicomIFStream& in, DicomLayout layout, dcm::CDicomTagStream& dataSet,
                       const dcm::CDicomTagFactory& factory);

// A text value as stored: raw bytes without trailing spaces and NULs, without leading
// spaces. Empty when the element is missing or is no text.
std::string RawText(const dcm::CDicomTagStream& dataSet, std::uint32_t tag);
// The leading integer of an IS value; none when there is none.
std::optional<int> IntegerText(const dcm::CDicomTagStream& dataSet, std::uint32_t tag);
// A DA value ("YYYYMMDD", also with dots) and an optional TM value ("HHMMSS.frac",
// "HHMM", "HH" or with colons); invalid when the date does not parse.
dcm::AutomationDate DateTimeOf(std::string_view date, std::string_view time);

// Study, series and instance attributes (and the patient's) of a data set, decoded by
// `charset` when the data set declares none of its own.
void ReadHeaderAttributes(const dcm::CDicomTagStream& dataSet, std::string_view inheritedCharset,
                          CImageHeader& header);

enum class HeaderOutcome { Image, NotDicom, NotImage, Unreadable, Cancelled };

// Reads the header of an image file. `reason` says why a file is no image or cannot be
// read. The prefix starts at `firstPrefix` bytes and grows while the header goes on.
HeaderOutcome ReadImageHeader(const std::filesystem::path& path, const CFileReader& reader,
                              CImageHeader& header, std::string& reason, std::stop_token stop = {},
                              std::size_t firstPrefix = 16 * 1024);

// SOP classes that are never images in a series: directories, structured reports and key
// object selections, presentation states, waveforms, encapsulated documents, raw data.
bool IsNonImageSopClass(std::string_view sopClassUid);
