// Typed accessors of the image object: standard elements and the scanner's private
// attributes.

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CharacterSets.h"
#include "dcm/ImageCache.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

namespace t {
// Each constant packs (group, element) through MakeTag, and the inner namespace keeps the short
// names apart from the accessor names.
constexpr std::uint32_t Rows = MakeTag(0x0028, 0x0010), Columns = MakeTag(0x0028, 0x0011),
                        PixelSpacing = MakeTag(0x0028, 0x0030), BitsStored = MakeTag(0x0028, 0x0101),
                        PixelRepresentation = MakeTag(0x0028, 0x0103), WindowCenter = MakeTag(0x0028, 0x1050),
                        WindowWidth = MakeTag(0x0028, 0x1051), SeriesInstanceUID = MakeTag(0x0020, 0x000E),
                        SeriesNumber = MakeTag(0x0020, 0x0011), ImageNumber = MakeTag(0x0020, 0x0013),
                        ImagePosition = MakeTag(0x0020, 0x0032), ImageOrientation = MakeTag(0x0020, 0x0037),
                        Laterality = MakeTag(0x0020, 0x0060), ImagesInAcquisition = MakeTag(0x0020, 0x1002),
                        SliceLocation = MakeTag(0x0020, 0x1041), ImageComments = MakeTag(0x0020, 0x4000),
                        ContrastBolusAgent = MakeTag(0x0018, 0x0010),
                        BodyPartExamined = MakeTag(0x0018, 0x0015), SequenceName = MakeTag(0x0018, 0x0024),
                        SliceThickness = MakeTag(0x0018, 0x0050), RepetitionTime = MakeTag(0x0018, 0x0080),
                        EchoTime = MakeTag(0x0018, 0x0081), InversionTime = MakeTag(0x0018, 0x0082),
                        NumberOfAverages = MakeTag(0x0018, 0x0083), EchoNumbers = MakeTag(0x0018, 0x0086),
                        DeviceSerialNumber = MakeTag(0x0018, 0x1000), ProtocolName = MakeTag(0x0018, 0x1030),
                        FlipAngle = MakeTag(0x0018, 0x1314), ImageType = MakeTag(0x0008, 0x0008),
                        StudyDate = MakeTag(0x0008, 0x0020), SeriesDate = MakeTag(0x0008, 0x0021),
                        SeriesTime = MakeTag(0x0008, 0x0031), InstitutionName = MakeTag(0x0008, 0x0080),
                        ReferringPhysician = MakeTag(0x0008, 0x0090), StationName = MakeTag(0x0008, 0x1010),
                        StudyDescription = MakeTag(0x0008, 0x1030), Department = MakeTag(0x0008, 0x1040),
                        AdmittingDiagnoses = MakeTag(0x0008, 0x1080),
                        ReferencedImages = MakeTag(0x0008, 0x1140), PatientName = MakeTag(0x0010, 0x0010),
                        PatientID = MakeTag(0x0010, 0x0020), PatientBirthDate = MakeTag(0x0010, 0x0030),
                        PatientSex = MakeTag(0x0010, 0x0040), PatientHistory = MakeTag(0x0010, 0x21B0);
} // namespace t

// Null both for an absent tag and for an element stored under another class, so callers cannot
// tell the two cases apart.
template <class Class> const Class* Get(const CDicomTagStream& ds, std::uint32_t tag) {
    return dynamic_cast<const Class*>(ds.FindTag(tag));
}

// The first value, or none when the element is absent, of another class, or empty.
template <class Class>
std::optional<typename Class::Value> First(const CDicomTagStream& ds, std::uint32_t tag) {
    const Class* e = Get<Class>(ds, tag);
    if (!e || e->Values().empty())
        return std::nullopt;
    return e->Values().front();
}

// The first value of a mandatory element; absent or empty throws `message`.
template <class Class>
typename Class::Value Required(const CDicomTagStream& ds, std::uint32_t tag, const char* message) {
    // An element present under a different class also throws, because First reports it as absent.
    auto v = First<Class>(ds, tag);
    if (!v)
        throw CDicomException(message);
    return *v;
}

// A DS element of exactly N values.
template <std::size_t N>
std::array<double, N> Values(const CDicomTagStream& ds, std::uint32_t tag, const char* absent,
                             const char* multiplicity) {
    // Example: Pixel Spacing stored as 0.5\0.5\0.5 has three values and throws the multiplicity
    // message, while an absent or empty element throws the other message.
    const auto* e = Get<CDicomTag_DS>(ds, tag);
    if (!e || e->Values().empty())
        throw CDicomException(absent);
    if (e->Values().size() != N)
        throw CDicomException(multiplicity);
    std::array<double, N> result{};
    // The size was just checked to equal N, so the copy fills the array exactly.
    std::copy(e->Values().begin(), e->Values().end(), result.begin());
    return result;
}

// The first value of any element holding strings.
std::string FirstText(const CDicomTag* e) {
    // The concrete class depends on the element's VR, so each string class is tried in turn; null
    // or any other class gives an empty string.
    auto first = [](const auto* tag) -> std::string {
        return tag && !tag->Values().empty() ? tag->Values().front() : std::string();
    };
    if (auto* ui = dynamic_cast<const CDicomTag_UI*>(e))
        return first(ui);
    if (auto* lo = dynamic_cast<const CDicomTag_LO*>(e))
        return first(lo);
    if (auto* sh = dynamic_cast<const CDicomTag_SH*>(e))
        return first(sh);
    if (auto* cs = dynamic_cast<const CDicomTag_CS*>(e))
        return first(cs);
    if (auto* pn = dynamic_cast<const CDicomTag_PN*>(e))
        return first(pn);
    if (auto* ae = dynamic_cast<const CDicomTag_AE*>(e))
        return first(ae);
    if (auto* st = dynamic_cast<const CDicomTag_ST*>(e))
        return first(st);
    if (auto* dt = dynamic_cast<const CDicomTag_DT*>(e))
        return first(dt);
    return {};
}

// The values of a text element decoded by the image's character set, trimmed of spaces,
// empty ones left out as the reader leaves them out. The reader splits values at every
// backslash byte, which in the multi-byte sets can be half of a character: the text is
// decoded whole from the bytes as read, then split.
template <class Class>
std::vector<std::string> DecodedValues(const CDicomImage& image, std::uint32_t tag, bool personName = false) {
    const Class* e = Get<Class>(image, tag);
    if (!e || e->Values().empty())
        return {};
    // When the element kept no raw text, the values are joined again with backslashes, which lacks
    // the empty values the reader already dropped.
    std::string raw = e->RawText();
    if (raw.empty())
        for (std::size_t i = 0; i < e->Values().size(); ++i) {
            if (i)
                raw += '\\';
            raw += e->Values()[i];
        }
    const std::string charset = image.GetSpecificCharacterSet();
    // Person names take their own decoder, and all other text goes through the plain one.
    const std::string text = personName ? DecodePersonName(raw, charset) : DecodeText(raw, charset);
    std::vector<std::string> values = SplitDecodedValues(text);
    // Empty strings are removed only after decoding, since a split inside the decoded text can
    // produce them too.
    std::erase(values, std::string());
    // A present element always yields at least one entry, so callers may take front(); text made
    // only of blanks gives one empty string.
    if (values.empty())
        values.emplace_back();
    return values;
}

std::string JoinedText(const std::vector<std::string>& values, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += separator;
        text += values[i];
    }
    return text;
}

std::string LongText(const CDicomTagStream& ds, std::uint32_t tag) {
    // Absent tags and elements of another class both give an empty string, so callers treat them
    // alike.
    const auto* e = dynamic_cast<const CDicomLongTextTag*>(ds.FindTag(tag));
    return e ? e->Text() : std::string();
}

AutomationDate DateOf(const std::optional<DateValue>& date) {
    // A missing or unconverted date gives a default-constructed AutomationDate.
    if (!date)
        return AutomationDate{};
    return AutomationDate::FromParts(date->year, date->month, date->day);
}

} // namespace

int CDicomImage::GetRows() const {
    // Required throws for an absent, empty or non-US element, and int{} widens the unsigned 16-bit
    // value without narrowing.
    return Once(m_cache->rows,
                [&] { return int{Required<CDicomTag_US>(*this, t::Rows, "image with no ROWS tag")}; });
}
int CDicomImage::GetColumns() const {
    return Once(m_cache->columns,
                [&] { return int{Required<CDicomTag_US>(*this, t::Columns, "image with no COLUMNS tag")}; });
}
int CDicomImage::GetBitsStored() const {
    return Once(m_cache->bitsStored, [&] {
        return int{Required<CDicomTag_US>(*this, t::BitsStored, "image with no BITS_STORED tag")};
    });
}
int CDicomImage::GetPixelRepresentation() const {
    return Once(m_cache->pixelRepresentation, [&] {
        return int{
            Required<CDicomTag_US>(*this, t::PixelRepresentation, "image with no PIXEL_REPRESENTATION tag")};
    });
}

// An absent element throws, an OW element gives a view of its own words, and every other class,
// such as OB or encapsulated data, gives none.
std::optional<std::span<const std::uint16_t>> CDicomImage::GetPixelData() const {
    return Once(m_cache->pixelData, [&]() -> std::optional<std::span<const std::uint16_t>> {
        const CDicomTag* e = FindTag(tags::PixelData);
        if (!e)
            throw CDicomException("image with no PIXEL_DATA tag");
        if (const auto* ow = dynamic_cast<const CDicomTag_OW*>(e))
            return ow->Words();
        return std::nullopt;
    });
}

std::array<double, 2> CDicomImage::GetPixelSpacing() const {
    return Once(m_cache->pixelSpacing, [&] {
        return Values<2>(*this, t::PixelSpacing, "image with no PIXEL_SPACING tag",
                         "wrong molteplicity in PIXEL_SPACING tag");
    });
}
std::array<double, 3> CDicomImage::GetImagePosition() const {
    return Once(m_cache->imagePosition, [&] {
        return Values<3>(*this, t::ImagePosition, "image with no IMAGE_POSITION_PATIENT tag",
                         "wrong molteplicity in IMAGE_POSITION_PATIENT tag");
    });
}
std::array<double, 6> CDicomImage::GetImageOrientation() const {
    return Once(m_cache->imageOrientation, [&] {
        return Values<6>(*this, t::ImageOrientation, "image with no IMAGE_ORIENTATION_PATIENT tag",
                         "wrong molteplicity in IMAGE_ORIENTATION_PATIENT tag");
    });
}
double CDicomImage::GetSliceLocation() const {
    return Once(m_cache->sliceLocation, [&] {
        // Values<1> demands exactly one value, so a multi-valued Slice Location throws rather than
        // taking the first.
        return Values<1>(*this, t::SliceLocation, "image with no SLICE_LOCATION tag",
                         "wrong molteplicity in SLICE_LOCATION tag")[0];
    });
}
double CDicomImage::GetSliceThickness() const {
    return Once(m_cache->sliceThickness, [&] {
        // Only absence throws: a present element that is empty or of another class gives 0.0.
        if (!FindTag(t::SliceThickness))
            throw CDicomException("image with no SLICE_THICKNESS tag");
        return First<CDicomTag_DS>(*this, t::SliceThickness).value_or(0.0);
    });
}

CWindow CDicomImage::GetWindow() const {
    return Once(m_cache->window, [&] {
        CWindow w;
        // Only the first value of a multi-valued center or width is used.
        w.center = Required<CDicomTag_DS>(*this, t::WindowCenter, "image with no WINDOW_CENTER tag");
        w.width = Required<CDicomTag_DS>(*this, t::WindowWidth, "image with no WINDOW_WIDTH tag");
        // Inversion comes from the private set, which is filled only by a successful load, and
        // only a BOOL or I2 value sets it; any other type leaves the window not inverted.
        if (const auto v = GetPrivateValue("Window_Inversion")) {
            if (v->type == VT_BOOL || v->type == VT_I2)
                w.inverted = v->DataInt16() != 0;
        }
        return w;
    });
}

std::string CDicomImage::GetPatientName() const {
    return Once(m_cache->patientName, [&] {
        const auto* e = Get<CDicomTag_PN>(*this, t::PatientName);
        // Unlike the other PN accessor, absence throws here. Several values are concatenated with
        // no separator between them.
        if (!e || e->Values().empty())
            throw CDicomException("image with no PATIENT_NAME tag");
        return JoinedText(DecodedValues<CDicomTag_PN>(*this, t::PatientName, true), "");
    });
}
std::string CDicomImage::GetPatientID() const {
    return Once(m_cache->patientID, [&] {
        (void)Required<CDicomTag_LO>(*this, t::PatientID, "image with no PATIENT_ID tag");
        // Required has proved a first value exists, and DecodedValues then returns at least one
        // entry, so front() always has an element.
        return DecodedValues<CDicomTag_LO>(*this, t::PatientID).front();
    });
}
std::string CDicomImage::GetSpecificCharacterSet() const {
    // Qualified because inside a member the unqualified name would find this member function
    // first.
    return Once(m_cache->specificCharacterSet, [&] { return dcm::GetSpecificCharacterSet(*this); });
}
AutomationDate CDicomImage::GetPatientBirthDate() const {
    return Once(m_cache->patientBirthDate, [&] {
        // Only absence throws: present but empty, or not DA, gives the default date.
        if (!FindTag(t::PatientBirthDate))
            throw CDicomException("image with no PATIENT_BIRTH_DATE tag");
        return DateOf(First<CDicomTag_DA>(*this, t::PatientBirthDate));
    });
}
std::string CDicomImage::GetPatientSex() const {
    return Once(m_cache->patientSex, [&] {
        if (!FindTag(t::PatientSex))
            throw CDicomException("image with no PATIENT_SEX tag");
        // Present but empty, or of another class, reads as "O".
        return First<CDicomTag_CS>(*this, t::PatientSex).value_or("O");
    });
}
std::string CDicomImage::GetSeriesInstanceUID() const {
    return Once(m_cache->seriesInstanceUID, [&] {
        if (!FindTag(t::SeriesInstanceUID))
            throw CDicomException("image with no SERIES_INSTANCE_UID tag");
        // Present but empty gives an empty UID instead of throwing.
        return First<CDicomTag_UI>(*this, t::SeriesInstanceUID).value_or("");
    });
}
int CDicomImage::GetSeriesNumber() const {
    return Once(m_cache->seriesNumber, [&] {
        // Absence, emptiness or a non-IS element throws, and the IS value becomes the int result.
        return Required<CDicomTag_IS>(*this, t::SeriesNumber, "image with no SERIES_NUMBER tag");
    });
}
int CDicomImage::GetImageNumber() const {
    // -1 marks an absent or empty Instance Number; Images in Acquisition and Echo Numbers below
    // follow the same rule.
    return Once(m_cache->imageNumber,
                [&] { return First<CDicomTag_IS>(*this, t::ImageNumber).value_or(-1); });
}
int CDicomImage::GetImagesInAcquisition() const {
    return Once(m_cache->imagesInAcquisition,
                [&] { return First<CDicomTag_IS>(*this, t::ImagesInAcquisition).value_or(-1); });
}
int CDicomImage::GetEchoNumber() const {
    return Once(m_cache->echoNumber, [&] { return First<CDicomTag_IS>(*this, t::EchoNumbers).value_or(-1); });
}
double CDicomImage::GetEchoTime() const {
    // The three MR times default to 0.0, while the flip angle below defaults to -1.0.
    return Once(m_cache->echoTime, [&] { return First<CDicomTag_DS>(*this, t::EchoTime).value_or(0.0); });
}
double CDicomImage::GetRepetitionTime() const {
    return Once(m_cache->repetitionTime,
                [&] { return First<CDicomTag_DS>(*this, t::RepetitionTime).value_or(0.0); });
}
double CDicomImage::GetInversionTime() const {
    return Once(m_cache->inversionTime,
                [&] { return First<CDicomTag_DS>(*this, t::InversionTime).value_or(0.0); });
}
double CDicomImage::GetFlipAngle() const {
    return Once(m_cache->flipAngle, [&] { return First<CDicomTag_DS>(*this, t::FlipAngle).value_or(-1.0); });
}
int CDicomImage::GetNumberOfAverages() const {
    return Once(m_cache->numberOfAverages, [&] {
        const auto v = First<CDicomTag_DS>(*this, t::NumberOfAverages);
        // The value is a DS; anything non-finite or beyond 2e9 in magnitude gives -1 so the int
        // cast cannot overflow. Truncation goes toward zero: 2.7 gives 2 and -2.7 gives -2.
        if (!v || !std::isfinite(*v) || std::fabs(*v) > 2e9)
            return -1;
        return static_cast<int>(std::trunc(*v));
    });
}

AutomationDate CDicomImage::GetStudyDate() const {
    return Once(m_cache->studyDate, [&] { return DateOf(First<CDicomTag_DA>(*this, t::StudyDate)); });
}
AutomationDate CDicomImage::GetSeriesDate() const {
    return Once(m_cache->seriesDate, [&] { return DateOf(First<CDicomTag_DA>(*this, t::SeriesDate)); });
}
AutomationDate CDicomImage::GetSeriesTime() const {
    return Once(m_cache->seriesTime, [&] {
        // A missing time becomes a default TimeValue, placed on a fixed calendar day so that a
        // time alone can be converted.
        const TimeValue time = First<CDicomTag_TM>(*this, t::SeriesTime).value_or(TimeValue{});
        return AutomationDate::FromParts(1999, 9, 30, time.hour, time.minute, time.second);
    });
}
AutomationDate CDicomImage::GetSeriesDateTime() const {
    return Once(m_cache->seriesDateTime, [&] {
        // A part that does not convert (31 February, 25:00) makes the whole invalid:
        // the zero date or midnight in its place would be a plausible but false instant.
        // So does a missing date, whose zero date would read as 30 December 1899.
        DateTimeParts date, time;
        // The first test catches an absent date before GetSeriesDate's default is used. Only the
        // date parts of GetSeriesDate and the time parts of GetSeriesTime are combined, so the
        // fixed day inside the time is discarded.
        if (!First<CDicomTag_DA>(*this, t::SeriesDate) || !GetSeriesDate().valid || !GetSeriesTime().valid ||
            !GetSeriesDate().ToParts(date) || !GetSeriesTime().ToParts(time))
            return AutomationDate{0.0, false};
        return AutomationDate::FromParts(date.year, date.month, date.day, time.hour, time.minute,
                                         time.second);
    });
}

// Each generated accessor returns the first decoded value, or an empty string when the element is
// absent or of another class; it never throws.
#define PIXRA_TEXT_ACCESSOR(NAME, SLOT, CLASS, TAG)                                                          \
    std::string CDicomImage::NAME() const {                                                                  \
        return Once(m_cache->SLOT, [&] {                                                                     \
            const auto values = DecodedValues<CLASS>(*this, TAG);                                            \
            return values.empty() ? std::string() : values.front();                                          \
        });                                                                                                  \
    }
PIXRA_TEXT_ACCESSOR(GetStudyDescription, studyDescription, CDicomTag_LO, t::StudyDescription)
PIXRA_TEXT_ACCESSOR(GetProtocolName, protocolName, CDicomTag_LO, t::ProtocolName)
PIXRA_TEXT_ACCESSOR(GetSequenceName, sequenceName, CDicomTag_SH, t::SequenceName)
PIXRA_TEXT_ACCESSOR(GetStationName, stationName, CDicomTag_SH, t::StationName)
PIXRA_TEXT_ACCESSOR(GetInstitutionName, institutionName, CDicomTag_LO, t::InstitutionName)
PIXRA_TEXT_ACCESSOR(GetInstitutionalDepartmentName, institutionalDepartmentName, CDicomTag_LO, t::Department)
PIXRA_TEXT_ACCESSOR(GetBodyPartExamined, bodyPartExamined, CDicomTag_CS, t::BodyPartExamined)
PIXRA_TEXT_ACCESSOR(GetContrastBolusAgent, contrastBolusAgent, CDicomTag_LO, t::ContrastBolusAgent)
PIXRA_TEXT_ACCESSOR(GetDeviceSerialNumber, deviceSerialNumber, CDicomTag_LO, t::DeviceSerialNumber)
PIXRA_TEXT_ACCESSOR(GetLaterality, laterality, CDicomTag_CS, t::Laterality)
#undef PIXRA_TEXT_ACCESSOR

std::string CDicomImage::GetReferringPhysicianName() const {
    return Once(m_cache->referringPhysicianName, [&] {
        // Unlike GetPatientName, absence gives an empty string, and several values are
        // concatenated with no separator.
        return JoinedText(DecodedValues<CDicomTag_PN>(*this, t::ReferringPhysician, true), "");
    });
}
std::string CDicomImage::GetAdmittingDiagnosesDescription() const {
    // The values of the description are joined with single spaces.
    return Once(m_cache->admittingDiagnoses,
                [&] { return JoinedText(DecodedValues<CDicomTag_LO>(*this, t::AdmittingDiagnoses), " "); });
}
std::string CDicomImage::GetAdditionalPatientHistory() const {
    // Long text has no value multiplicity, so it is decoded whole without splitting; absence gives
    // decoded empty text.
    return Once(m_cache->additionalPatientHistory,
                [&] { return DecodeText(LongText(*this, t::PatientHistory), GetSpecificCharacterSet()); });
}
std::string CDicomImage::GetImageComments() const {
    return Once(m_cache->imageComments,
                [&] { return DecodeText(LongText(*this, t::ImageComments), GetSpecificCharacterSet()); });
}

void CDicomImage::GetImageType(std::vector<std::string>& types) const {
    // Values come as stored, not decoded by the character set. The output vector is replaced, not
    // appended to.
    types = Once(m_cache->imageType, [&] {
        const auto* e = Get<CDicomTag_CS>(*this, t::ImageType);
        return e ? e->Values() : std::vector<std::string>{};
    });
}

void CDicomImage::GetReferencedImages(std::vector<std::pair<std::string, std::string>>& references) const {
    references = Once(m_cache->referencedImages, [&] {
        std::vector<std::pair<std::string, std::string>> list;
        const auto* sequence = Get<CDicomTag_SQ>(*this, t::ReferencedImages);
        if (!sequence)
            return list;
        for (std::size_t i = 0; i < sequence->GetItemCount(); ++i) {
            // Each item's own data set is read by position: its first element is taken as the
            // class UID and its second as the instance UID.
            const CDicomTagStream& item = sequence->GetItem(i).DataSet();
            // A conforming item holds exactly the class and the instance UID, in tag order.
            if (item.GetCount() != 2)
                return std::vector<std::pair<std::string, std::string>>{};
            // FirstText gives an empty string for an element that is not a string class.
            list.emplace_back(FirstText(item.GetAt(0).second), FirstText(item.GetAt(1).second));
        }
        return list;
    });
}

// Private attributes.

std::optional<Variant> CDicomImage::GetPrivateValue(std::string_view name) const {
    // Only names decoded from the private block are found; before a successful load every lookup
    // gives none.
    const auto it = m_private.find(name);
    if (it == m_private.end())
        return std::nullopt;
    return it->second;
}

namespace {
// A variant marked absent is treated like a missing name, so the callers below only have to handle
// one case.
std::optional<Variant> Present(const CDicomImage& image, std::string_view name) {
    auto v = image.GetPrivateValue(name);
    if (!v || v->IsAbsent())
        return std::nullopt;
    return v;
}

std::string PrivateText(const CDicomImage& image, std::string_view name) {
    const auto v = Present(image, name);
    if (!v)
        return {};
    // A value with no text form reads as an empty string.
    return v->ToText().value_or("");
}

int PrivateInt(const CDicomImage& image, std::string_view name) {
    const auto v = Present(image, name);
    // A missing or absent value gives 0; the Fov and Img accessors below share this rule.
    return v ? v->DataInt32() : 0;
}
} // namespace

float CDicomImage::GetBedRotation() const {
    return Once(m_cache->bedRotation, [&] {
        const auto v = Present(*this, "Bed_Rotation");
        const auto text = v ? v->ToText() : std::nullopt;
        // 361.0f is returned when the attribute is missing or has no text form.
        if (!text)
            return 361.0f;
        std::string_view s = *text;
        // from_chars accepts neither a leading '+' nor leading blanks, so both are stripped first;
        // " +12.5" parses as 12.5.
        while (!s.empty() && (s.front() == ' ' || s.front() == '+'))
            s.remove_prefix(1);
        double value = 0.0;
        // On a parse failure from_chars leaves value untouched, so text that is not a number gives
        // 0.0.
        std::from_chars(s.data(), s.data() + s.size(), value);
        return static_cast<float>(value);
    });
}
double CDicomImage::GetQualityFactor() const {
    return Once(m_cache->qualityFactor, [&] {
        const auto v = Present(*this, "QualityFactor");
        // -10000.0 is returned when the attribute is missing or marked absent.
        return v ? v->DataDouble() : -10000.0;
    });
}

#define PIXRA_PRIVATE_INT(NAME, SLOT, KEY)                                                                   \
    int CDicomImage::NAME() const {                                                                          \
        return Once(m_cache->SLOT, [&] { return PrivateInt(*this, KEY); });                                  \
    }
// Each generated accessor caches PrivateInt for its key, which gives 0 when the attribute is
// missing.
PIXRA_PRIVATE_INT(GetFov3D, fov3D, "Fov3D")
PIXRA_PRIVATE_INT(GetFovCod, fovCod, "FovCod")
PIXRA_PRIVATE_INT(GetFovLet, fovLet, "FovLet")
PIXRA_PRIVATE_INT(GetImgMode, imgMode, "ImgMode")
PIXRA_PRIVATE_INT(GetImgNCamp, imgNCamp, "ImgNCamp")
PIXRA_PRIVATE_INT(GetImgNFas, imgNFas, "ImgNFas")
PIXRA_PRIVATE_INT(GetImgNFas3D, imgNFas3D, "ImgNFas3D")
PIXRA_PRIVATE_INT(GetNumberOfEchos, numberOfEchos, "Number_of_Echos")
PIXRA_PRIVATE_INT(GetScanTime, scanTime, "Scan_Time")
#undef PIXRA_PRIVATE_INT

std::int16_t CDicomImage::GetImageProgr() const {
    return Once(m_cache->imageProgr, [&] {
        const auto v = Present(*this, "Image_Progr");
        // Read as a 16-bit integer, with 0 when missing.
        return v ? v->DataInt16() : std::int16_t{0};
    });
}

#define PIXRA_PRIVATE_TEXT(NAME, SLOT, KEY)                                                                  \
    std::string CDicomImage::NAME() const {                                                                  \
        return Once(m_cache->SLOT, [&] { return PrivateText(*this, KEY); });                                 \
    }
// Each generated accessor returns the private value's text form, or an empty string when it is
// missing or has none.
PIXRA_PRIVATE_TEXT(GetBodyPartIdentifier, bodyPartIdentifier, "BodyPartIdentifier")
PIXRA_PRIVATE_TEXT(GetPatientVetName, patientVetName, "Patient_Vet_Name")
PIXRA_PRIVATE_TEXT(GetPatientVetSpecies, patientVetSpecies, "Patient_Vet_Species")
PIXRA_PRIVATE_TEXT(GetPatientVetBreed, patientVetBreed, "Patient_Vet_Breed")
PIXRA_PRIVATE_TEXT(GetZoom, zoom, "Zoom")
#undef PIXRA_PRIVATE_TEXT

Variant CDicomImage::GetClip() const {
    // Missing or absent-marked values both come back as a default-constructed Variant, so callers
    // must check its type.
    return Once(m_cache->clip, [&] { return Present(*this, "Clip").value_or(Variant{}); });
}
Variant CDicomImage::GetSuperImposedData() const {
    return Once(m_cache->superImposedData,
                [&] { return Present(*this, "SuperImposedData").value_or(Variant{}); });
}

} // namespace dcm
