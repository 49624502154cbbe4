/*
 * Turns one field text of a layout into the string the overlay shows, using the cell's image, its
 * display state, the client rectangle and the series' image count. OverlayFieldValue takes the
 * first word of the field and looks it up in a name-to-function table, which is built once on
 * first use. It calls the matching function with a CFieldSource that bundles its arguments. Most
 * entries pass through the image's getters. Numbers go through Fixed or Int, dates and the series
 * time go through the system locale, and person names are split into "=" groups before formatting.
 * PositionLetters and WithoutSeconds are public helpers that the table also uses.
 */
#include "display/overlay/OverlayFields.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "annotate/LayoutReader.h"
#include "annotate/ProgramText.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"
#include "dcm/TextCodec.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutHost.h"

namespace {

// Only the first 99 characters of a field's first word are looked up, so an overlong word can
// never match a table key and is reported as unknown.
constexpr std::size_t kMaxNameLength = 99;
// Institution and department names are cut to this many characters by dcm::Utf8Prefix.
constexpr std::size_t kMaxInstitutionLength = 30;
constexpr std::string_view kDegreeSign = "\u00B0";

// Holds references to OverlayFieldValue's arguments, so it lives only for one table call; a field
// function must not keep it.
struct CFieldSource {
    const dcm::CDicomImage& image;
    const CImageState& state;
    const QRect& client;
    int seriesImages;
    double devicePixelRatio;
};

// printf's "%.Nf" without the C library's locale: always a point.
std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    // A finite double in fixed notation has at most 309 integer digits plus sign, point and the
    // few decimals asked here, so 400 bytes always hold it.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

std::string Int(long long value) {
    return std::to_string(value);
}

// Valid and not the zero date an empty or absent attribute reads as.
bool HasDate(const dcm::AutomationDate& date) {
    dcm::DateTimeParts parts;
    // The value check comes first, so a zero date is rejected before ToParts is asked to convert
    // it.
    return date.valid && date.value != 0.0 && date.ToParts(parts);
}

std::string LocaleDate(const dcm::AutomationDate& date) {
    dcm::DateTimeParts parts;
    if (!HasDate(date) || !date.ToParts(parts))
        return {};
    return ToProgramText(
        QLocale::system().toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat));
}

// Quotes count with letters, so a quoted literal in a time format stops the separator run that
// WithoutSeconds removes.
bool IsLetterOrQuote(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'\'';
}

std::string SeriesTime(const dcm::CDicomImage& image) {
    // An image without the series time attribute gives empty text rather than whatever
    // GetSeriesTime reports for it.
    if (!image.FindTag(dcm::MakeTag(0x0008, 0x0031)))
        return {};
    const dcm::AutomationDate time = image.GetSeriesTime();
    dcm::DateTimeParts parts;
    if (!time.valid || !time.ToParts(parts))
        return {};
    // Hours and minutes only: some short formats carry the seconds, which go with the
    // separator before them.
    const QString format = WithoutSeconds(QLocale::system().timeFormat(QLocale::ShortFormat));
    return ToProgramText(QLocale::system().toString(QTime(parts.hour, parts.minute), format));
}

// Used only after HasDate has accepted the date, so the parts are filled.
int Year(const dcm::AutomationDate& date) {
    dcm::DateTimeParts parts;
    date.ToParts(parts);
    return parts.year;
}

// A person name formatted group by group: the alphabetic, ideographic and phonetic forms
// ("=" between them) each keep their own components. A name without groups is formatted
// whole, as it always was.
template <class Format> std::string EachNameGroup(const std::string& name, Format format) {
    // Example: "Doe^John=^=" gives three groups. The second is only carets and the third is empty,
    // so both are skipped. The first-name field is then "John==", and the separators keep each
    // form in its place.
    if (name.find('=') == std::string::npos)
        return format(dcm::SplitPersonName(name));
    std::string formatted;
    std::string_view rest(name);
    for (bool first = true;; first = false) {
        const auto cut = rest.find('=');
        const std::string_view group = rest.substr(0, cut);
        if (!first)
            formatted += '=';
        // A group made only of spaces and carets holds no component, so nothing is formatted for
        // it; its "=" is still written.
        if (group.find_first_not_of(" ^") != std::string_view::npos)
            formatted += format(dcm::SplitPersonName(group));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return formatted;
}

std::string Cut(const std::string& text, std::size_t characters) {
    return std::string(dcm::Utf8Prefix(text, characters));
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t position = 0;
    // Each match copies the text before it, then the replacement, and the search resumes just
    // after the match, so replaced text is never searched again.
    for (std::size_t at; (at = text.find(from, position)) != std::string::npos; position = at + from.size()) {
        out.append(text, position, at - position);
        out += to;
    }
    out.append(text, position);
    return out;
}

std::string Echoes(const dcm::CDicomImage& image) {
    const int echo = image.GetEchoNumber();
    // -1 is treated as no echo number, and the field is left empty.
    if (echo == -1)
        return {};
    const int echoes = image.GetNumberOfEchos();
    // Example: echo 2 of 4 gives "2/4". Without a usable echo count only "2" is shown.
    if (echoes < 1)
        return Int(echo);
    return Int(echo) + "/" + Int(echoes);
}

// A value of the frame's functional groups where the top level has none.
double FrameOr(const CFieldSource& s, std::optional<double> dcm::CFrameAttributes::*member, std::uint32_t tag,
               double topLevel) {
    const auto& frame = s.state.frameAttributes().*member;
    // The frame's functional-group value is used only when the top-level tag is absent; a present
    // top-level attribute always wins.
    return frame && !s.image.FindTag(tag) ? *frame : topLevel;
}

std::string Slices(const dcm::CDicomImage& image, int seriesImages, const CImageState& state) {
    // The frames of a multi-frame file are its slices: the frame's place in its stack,
    // else its number, of the file's frames.
    if (const int frames = image.GetNumberOfFrames(); frames > 1)
        return Int(state.frameAttributes().stackPosition.value_or(state.frame() + 1)) + "/" + Int(frames);
    // A present "Image_Progr" private value picks the scanner's own zero-based progressive number;
    // otherwise the Instance Number is shifted to count from 0.
    const auto privateProgr = image.GetPrivateValue("Image_Progr");
    const bool scannerNumbered = privateProgr && !privateProgr->IsAbsent();
    int progr = 0;
    int images = image.GetImagesInAcquisition();
    if (scannerNumbered) {
        progr = image.GetImageProgr();
        if (progr == -1)
            progr = 0;
    } else {
        // Files of other systems lack the scanner's number: the Instance Number counts
        // from 1, and the series itself gives the total when the file does not. A number
        // beyond the series' count (numbering with gaps) gets no total rather than a false one.
        const int number = image.GetImageNumber();
        progr = number == -1 ? 0 : number - 1;
        if (images == -1 && seriesImages > 0 && progr < seriesImages)
            images = seriesImages;
    }
    const int echoes = image.GetNumberOfEchos();
    // With echoes, the images of one slice share a position. Example: progr 6 with 2 echoes gives
    // 6/2+1 = 4, and 20 images give "4/10 ". Without echoes, progr 6 of 20 gives "7/20".
    const long long position = echoes > 0 ? progr / echoes + 1 : progr + 1LL;
    // Without the number of images only the position can be told.
    if (images == -1)
        return Int(position);
    if (echoes > 0)
        return Int(position) + "/" + Int(images / echoes) + " ";
    return Int(position) + "/" + Int(images);
}

std::string Fov(const dcm::CDicomImage& image) {
    const std::string plane = Int(image.GetFovLet()) + "*" + Int(image.GetFovCod());
    // The third extent is added only when the image mode is 1 and that extent is not zero.
    if (image.GetImgMode() == 1 && image.GetFov3D() != 0)
        return plane + "*" + Int(image.GetFov3D());
    return plane;
}

std::string Matrix(const dcm::CDicomImage& image) {
    const int camp = image.GetImgNCamp();
    const int fas = image.GetImgNFas();
    // A negative count on either axis gives a single space instead of a matrix.
    if (camp < 0 || fas < 0)
        return " ";
    std::string text = Int(camp) + "*" + Int(fas);
    if (image.GetImgMode() == 1)
        text += "*" + Int(image.GetImgNFas3D());
    return text;
}

std::string ScanTime(const dcm::CDicomImage& image) {
    const int seconds = image.GetScanTime();
    if (seconds <= 0)
        return {};
    const std::string s = Int(seconds % 60);
    // Example: 125 seconds gives "2:05"; the seconds are padded to two digits, the minutes are
    // not.
    return Int(seconds / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

std::string BedRotation(const dcm::CDicomImage& image) {
    const float rotation = image.GetBedRotation();
    // 361 is treated as no value, as is a non-finite reading; otherwise the whole degrees are
    // shown with a degree sign.
    if (rotation == 361.0f || !std::isfinite(rotation))
        return {};
    return Fixed(rotation, 0) + std::string(kDegreeSign);
}

std::string SliceLocation(const dcm::CDicomImage& image) {
    const double location = image.GetSliceLocation();
    // -10000 is treated as no location; otherwise one decimal is shown.
    if (location == -10000.0)
        return {};
    return Fixed(location, 1);
}

std::string PatientAge(const dcm::CDicomImage& image) {
    const auto birth = image.GetPatientBirthDate();
    const auto study = image.GetStudyDate();
    if (!HasDate(birth) || !HasDate(study))
        return {};
    // Only the years are subtracted, so a birthday later in the year than the study still counts.
    // Example: birth December 1980 and study January 2020 give 40.
    return Int(Year(study) - Year(birth));
}

// Pan_Height and Pan_Width: points of the display rectangle in millimetres.
CDoublePoint PanPoint(const CFieldSource& s, bool centred) {
    // The point starts at the viewport's width and height in screen coordinates. ScreenToImage
    // then converts it into image coordinates.
    const CRect& r = s.state.Geometry().viewport();
    const CDisplayRecord& display = s.state.Geometry().DisplayRecord();
    int x = r.Width();
    int y = r.Height();
    if (centred) {
        // The client centre uses integer halves. Example: left 10 and width 101 give (10+10+101)/2
        // = 60.
        const int cx = (s.client.left() + s.client.left() + s.client.width()) / 2;
        const int cy = (s.client.top() + s.client.top() + s.client.height()) / 2;
        x += display.DisplayedWidth() / 2 - cx;
        y += display.DisplayedHeight() / 2 - cy;
    }
    return s.state.ScreenToImage(CPoint{x, y});
}

std::string Quality(const dcm::CDicomImage& image) {
    const double quality = image.GetQualityFactor();
    return quality == -10000.0 ? std::string() : Fixed(quality, 0);
}

std::string Averages(const dcm::CDicomImage& image) {
    const int averages = image.GetNumberOfAverages();
    return averages == -1 ? std::string() : Int(averages);
}

// Screen side s shows unrotated side kShown[orientation][s]; sides are numbered top 0,
// left 1, bottom 2, right 3.
constexpr int kShown[8][4] = {
    {0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
    {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0},
};

CSideLetters SideLetters(const CVector3& d) {
    // Each candidate pairs with the letter of the same index in kLetters. The dot product scores
    // how far the direction points toward each patient axis.
    static constexpr CVector3 kCandidates[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 0, 1},
                                                {0, 0, -1}, {0, -1, 0}, {0, 1, 0}};
    static constexpr const char* kLetters[6] = {"L", "R", "H", "F", "A", "P"};
    double scores[6];
    for (int i = 0; i < 6; ++i)
        scores[i] = kCandidates[i].Dot(d);
    auto best = [&scores] {
        int index = 0;
        for (int i = 1; i < 6; ++i)
            if (scores[i] > scores[index])
                index = i;
        return index;
    };
    const int first = best();
    CSideLetters letters{kLetters[first], {}};
    // A second letter is added only when the first axis is not an exact match. Example: (0.8, 0,
    // 0.6) scores L 0.8 and H 0.6, giving "L" then "H". A direction equal to (1, 0, 0) gives "L"
    // alone.
    if (std::fabs(scores[first] - 1.0) >= 0.00001) {
        scores[first] = 0.0;
        letters.second = kLetters[best()];
    }
    return letters;
}

bool Usable(const CVector3& v) {
    // A zero or non-finite direction would score every candidate meaninglessly, so PositionLetters
    // leaves its two sides empty.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.Length() != 0.0;
}

std::string Indicator(const CFieldSource& s, int side, int part) {
    const CImagePlane& plane = s.state.plane();
    const CScreenLetters letters =
        PositionLetters(plane.RowDirection(), plane.ColumnDirection(), s.state.Geometry().orientation());
    const CSideLetters& l = letters[static_cast<std::size_t>(side)];
    // Part 0 is the first letter and part 1 the second; any other part gives both joined.
    return part == 0 ? l.first : part == 1 ? l.second : l.first + l.second;
}

using FieldFunction = std::function<std::string(const CFieldSource&)>;

const std::unordered_map<std::string_view, FieldFunction>& FieldTable() {
    // Built once on the first call as a function-local static, so later lookups only hash the
    // name.
    static const std::unordered_map<std::string_view, FieldFunction> table = [] {
        std::unordered_map<std::string_view, FieldFunction> t;
        // Wraps a string getter of the image in a field function, for fields shown exactly as the
        // image gives them.
        auto text = [](std::string (dcm::CDicomImage::*get)() const) {
            return [get](const CFieldSource& s) { return (s.image.*get)(); };
        };
        using I = dcm::CDicomImage;
        t["Patient_ID"] = text(&I::GetPatientID);
        t["Patient_FirstName"] = [](const CFieldSource& s) {
            return EachNameGroup(s.image.GetPatientName(),
                                 [](const dcm::PersonNameParts& parts) { return parts[1]; });
        };
        t["Patient_LastName"] = [](const CFieldSource& s) {
            return EachNameGroup(s.image.GetPatientName(),
                                 [](const dcm::PersonNameParts& parts) { return parts[0]; });
        };
        t["Patient_Name"] = [](const CFieldSource& s) {
            return EachNameGroup(s.image.GetPatientName(),
                                 [](const dcm::PersonNameParts& parts) { return parts[0] + " " + parts[1]; });
        };
        t["Patient_Birth_Date"] = [](const CFieldSource& s) {
            return LocaleDate(s.image.GetPatientBirthDate());
        };
        t["Patient_Sex"] = text(&I::GetPatientSex);
        t["Slice_Tickness"] = [](const CFieldSource& s) {
            const auto& frame = s.state.frameAttributes().sliceThickness;
            if (frame && !s.image.FindTag(dcm::MakeTag(0x0018, 0x0050)))
                return Fixed(*frame, 1);
            return Fixed(s.image.GetSliceThickness(), 1);
        };
        t["Inversion_Time"] = [](const CFieldSource& s) { return Fixed(s.image.GetInversionTime(), 0); };
        t["Repetition_Time"] = [](const CFieldSource& s) {
            return Fixed(FrameOr(s, &dcm::CFrameAttributes::repetitionTime, dcm::MakeTag(0x0018, 0x0080),
                                 s.image.GetRepetitionTime()),
                         0);
        };
        t["Echo_Time"] = [](const CFieldSource& s) {
            return Fixed(FrameOr(s, &dcm::CFrameAttributes::echoTime, dcm::MakeTag(0x0018, 0x0081),
                                 s.image.GetEchoTime()),
                         0);
        };
        t["Number_of_Averages"] = [](const CFieldSource& s) { return Averages(s.image); };
        t["Number_of_Echos"] = [](const CFieldSource& s) { return Int(s.image.GetNumberOfEchos()); };
        // Chained assignment puts the same function under both names.
        t["Echoes"] = t["Short_Echoes"] = [](const CFieldSource& s) { return Echoes(s.image); };
        t["Echo_Number"] = [](const CFieldSource& s) { return Int(s.image.GetEchoNumber()); };
        t["Fov"] = [](const CFieldSource& s) { return Fov(s.image); };
        t["Acquisition_Matrix"] = [](const CFieldSource& s) { return Matrix(s.image); };
        t["Flip_Angle"] = [](const CFieldSource& s) {
            return Fixed(FrameOr(s, &dcm::CFrameAttributes::flipAngle, dcm::MakeTag(0x0018, 0x1314),
                                 s.image.GetFlipAngle()),
                         0);
        };
        t["Bed_Rotation"] = [](const CFieldSource& s) { return BedRotation(s.image); };
        t["Slice_Distance"] =
            t["Slice_Location"] = [](const CFieldSource& s) { return SliceLocation(s.image); };
        t["Contrast_Bolus_Agent"] = text(&I::GetContrastBolusAgent);
        t["Institution_Name"] = [](const CFieldSource& s) {
            return Cut(s.image.GetInstitutionName(), kMaxInstitutionLength);
        };
        t["Institutional_Department_Name"] = [](const CFieldSource& s) {
            return Cut(s.image.GetInstitutionalDepartmentName(), kMaxInstitutionLength);
        };
        t["Study_Date"] = [](const CFieldSource& s) { return LocaleDate(s.image.GetStudyDate()); };
        t["Series_Date"] = [](const CFieldSource& s) { return LocaleDate(s.image.GetSeriesDate()); };
        t["Series_Time"] = [](const CFieldSource& s) { return SeriesTime(s.image); };
        t["Window_Center"] = [](const CFieldSource& s) { return Int(s.state.lut().centre()); };
        t["Window_Width"] = [](const CFieldSource& s) { return Int(s.state.lut().width()); };
        t["Zoom_Factor"] = [](const CFieldSource& s) {
            return Fixed(s.state.Geometry().zoom() / s.devicePixelRatio, 1);
        };
        t["Pan_Width"] = [](const CFieldSource& s) { return Fixed(PanPoint(s, true).x, 0); };
        t["Pan_Height"] = [](const CFieldSource& s) { return Fixed(PanPoint(s, false).y, 1); };
        t["Image_Comments"] = text(&I::GetImageComments);
        t["Protocol_Name"] = text(&I::GetProtocolName);
        t["Series_Number"] = [](const CFieldSource& s) { return Int(s.image.GetSeriesNumber()); };
        t["Laterality"] = text(&I::GetLaterality);
        t["Body_Part_Examined"] = text(&I::GetBodyPartExamined);
        t["Patient_Age"] = [](const CFieldSource& s) { return PatientAge(s.image); };
        t["Station_Name"] = text(&I::GetStationName);
        t["Sys_Serial_Num"] = text(&I::GetDeviceSerialNumber);
        t["Short_Slices"] = t["Slice_Progr_On_Series"] = [](const CFieldSource& s) {
            return Slices(s.image, s.seriesImages, s.state);
        };
        t["Sequence_Name"] = text(&I::GetSequenceName);
        t["Image_Number"] = [](const CFieldSource& s) { return Int(s.image.GetImageNumber()); };
        t["Scan_Time"] = [](const CFieldSource& s) { return ScanTime(s.image); };
        t["Quality_Factor"] = [](const CFieldSource& s) { return Quality(s.image); };
        t["Study_Description"] = text(&I::GetStudyDescription);
        t["Patient_Vet_Name"] = text(&I::GetPatientVetName);
        t["Patient_Vet_Species"] = text(&I::GetPatientVetSpecies);
        t["Patient_Vet_Breed"] = text(&I::GetPatientVetBreed);
        t["Referring_Physician_Name"] = [](const CFieldSource& s) {
            // The longest caret runs are replaced first, so "Smith^^^Dr" becomes "Smith Dr" rather
            // than gaining three spaces.
            std::string name = s.image.GetReferringPhysicianName();
            name = ReplaceAll(std::move(name), "^^^", " ");
            name = ReplaceAll(std::move(name), "^^", " ");
            return ReplaceAll(std::move(name), "^", " ");
        };
        t["Admitting_Diagnoses_Description"] = text(&I::GetAdmittingDiagnosesDescription);
        t["Additional_Patient_History"] = text(&I::GetAdditionalPatientHistory);
        t["BodyPartIdentifier"] = text(&I::GetBodyPartIdentifier);
        t["HammingFilter"] = t["Filter"] = [](const CFieldSource&) { return std::string(); };

        // Static because the table's string_view keys point into these strings, which must outlive
        // the table.
        static const std::string kIndicatorNames[4][3] = {
            {"Position_Indicator_Top_First", "Position_Indicator_Top_Second",
             "Position_Indicator_Top_First_And_Second"},
            {"Position_Indicator_Left_First", "Position_Indicator_Left_Second",
             "Position_Indicator_Left_First_And_Second"},
            {"Position_Indicator_Bottom_First", "Position_Indicator_Bottom_Second",
             "Position_Indicator_Bottom_First_And_Second"},
            {"Position_Indicator_Right_First", "Position_Indicator_Right_Second",
             "Position_Indicator_Right_First_And_Second"},
        };
        // Twelve entries: each side paired with each part, the lambda capturing both.
        for (int side = 0; side < 4; ++side)
            for (int part = 0; part < 3; ++part)
                t[kIndicatorNames[side][part]] = [side, part](const CFieldSource& s) {
                    return Indicator(s, side, part);
                };
        return t;
    }();
    return table;
}

} // namespace

CScreenLetters PositionLetters(const CVector3& row, const CVector3& column, int orientation) {
    CScreenLetters screen;
    // An orientation outside 0 to 7 has no row in kShown, so every side is left without letters.
    if (orientation < 0 || orientation > 7)
        return screen;
    const CVector3 r = CImagePlane::NormaliseDirection(row);
    const CVector3 c = CImagePlane::NormaliseDirection(column);
    // Unrotated sides: top, left, bottom, right.
    std::array<CSideLetters, 4> sides;
    // The top of the unrotated image lies against the column direction and the bottom along it.
    // Likewise the left lies against the row direction and the right along it.
    if (Usable(c)) {
        sides[0] = SideLetters(c * -1.0);
        sides[2] = SideLetters(c);
    }
    if (Usable(r)) {
        sides[1] = SideLetters(r * -1.0);
        sides[3] = SideLetters(r);
    }
    // Each screen side takes the unrotated side that kShown names. Example: orientation 1 puts the
    // unrotated left side's letters on the screen's top.
    for (int s = 0; s < 4; ++s)
        screen[static_cast<std::size_t>(s)] = sides[static_cast<std::size_t>(kShown[orientation][s])];
    return screen;
}

std::string OverlayFieldValue(const dcm::CDicomImage& image, const CImageState& state, const QRect& client,
                              int seriesImages, std::string_view field, double devicePixelRatio) {
    std::size_t start = 0;
    // Leading whitespace is skipped, and the name ends at the next whitespace; the rest of the
    // field is ignored.
    while (start < field.size() && layout::IsWhiteSpace(field[start]))
        ++start;
    std::size_t end = start;
    while (end < field.size() && !layout::IsWhiteSpace(field[end]))
        ++end;
    const std::string_view name = field.substr(start, std::min(end - start, kMaxNameLength));
    const auto& table = FieldTable();
    const auto it = table.find(name);
    // The message carries the whole field text, not only the looked-up name.
    if (it == table.end())
        return "Unknown Dicom Tag " + std::string(field);
    // Only a CDicomException is turned into an empty value; other exceptions reach the caller.
    try {
        return it->second(
            CFieldSource{image, state, client, seriesImages, UsablePixelRatio(devicePixelRatio)});
    } catch (const dcm::CDicomException&) {
        return {};
    }
}

// Scanned by hand rather than with a regular expression: compiling one costs a program
// that draws one picture more than the whole field table.
QString WithoutSeconds(const QString& timeFormat) {
    QString format = timeFormat;
    qsizetype start = 0;
    // Each pass looks at the run of non-letters that starts at the current position and checks
    // whether an "s" follows it.
    while (start < format.size()) {
        qsizetype end = start;
        while (end < format.size() && !IsLetterOrQuote(format[end]))
            ++end;
        if (end < format.size() && format[end] == u's') {
            ++end;
            if (end < format.size() && format[end] == u's')
                ++end;
            // After a removal the position stays put, so the text that moves into it is checked
            // again.
            format.remove(start, end - start);
        } else {
            // Not a seconds run, so the scan moves one character on. Example: "HH:mm:ss" reaches
            // position 5, where ":" is followed by "ss", and all three characters go, leaving
            // "HH:mm".
            ++start;
        }
    }
    return format;
}
