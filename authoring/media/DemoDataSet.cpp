// The data set of one demonstration image: the standard attributes that the image
// object and the overlay read, and the scanner's private block.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "authoring/CPrivateBlockWriter.h"
#include "authoring/media/DemoAnnotations.h"
#include "authoring/media/DemoImage.h"
#include "dcm/Variant.h"

namespace authoring {

namespace {

// Joins the values with backslashes, the DICOM multi-value separator, and formats each through
// DecimalString so that it fits a DS value. For example, {1, 0, 0} gives 1\0\0, and an empty list
// gives an empty string.
std::string Join(std::initializer_list<double> values) {
    std::string text;
    for (const double v : values) {
        if (!text.empty())
            text += '\\';
        text += DecimalString(v);
    }
    return text;
}

// Dates are written "YYYY-MM-DD" in the tables here, DICOM wants "YYYYMMDD".
std::string DicomDate(std::string_view date) {
    // Drops every hyphen without checking the format, so 2024-03-15 becomes 20240315.
    std::string out;
    for (const char c : date)
        if (c != '-')
            out += c;
    return out;
}

// Drops every colon, so 10:30 becomes 1030; callers append the seconds.
std::string DicomTime(std::string_view time) {
    std::string out;
    for (const char c : time)
        if (c != ':')
            out += c;
    return out;
}

// Centre and width that show the tissue: from the 99.5th percentile of the grey levels.
std::pair<double, double> WindowOf(const std::vector<std::uint16_t>& pixels) {
    // Works on a copy because nth_element reorders it. With 65536 pixels, the index is 65536 × 995
    // / 1000 = 65208.
    std::vector<std::uint16_t> sorted(pixels);
    const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 995 / 1000);
    std::nth_element(sorted.begin(), at, sorted.end());
    // The floor of 16 keeps the window non-zero on a dark image. A top of 1000 gives centre 500
    // and width 1000, spanning grey levels 0 to 1000.
    const double top = std::max<double>(*at, 16);
    return {std::round(top / 2), std::round(top)};
}

std::vector<std::uint8_t> PrivateBlock(const DemoPatient& patient, const DemoStudyInfo& study,
                                       const DemoSeriesInfo& series, const DemoImage& image) {
    CPrivateBlockWriter block;
    block.Add("FovLet", dcm::Variant::Int32(series.fovLet))
        .Add("FovCod", dcm::Variant::Int32(series.fovCod))
        .Add("ImgMode", dcm::Variant::Int32(0))
        .Add("ImgNCamp", dcm::Variant::Int32(series.samples))
        .Add("ImgNFas", dcm::Variant::Int32(series.phases))
        .Add("Scan_Time", dcm::Variant::Int32(series.scanTime))
        .Add("QualityFactor", dcm::Variant::Double(series.qualityFactor))
        .Add("Bed_Rotation", dcm::Variant::Double(series.bedRotation))
        .Add("BodyPartIdentifier", dcm::Variant::String(study.bodyPart))
        .Add("Image_Progr", dcm::Variant::Int16(image.imageProgr))
        .Add("Number_of_Echos", dcm::Variant::Int32(series.numberOfEchoes));
    // The optional entries are added only when their inputs are present.
    if (!series.zoom.empty())
        block.Add("Zoom", dcm::Variant::String(series.zoom));
    // Species alone decides the veterinary entries; name and breed are written even if empty.
    if (!patient.vetSpecies.empty())
        block.Add("Patient_Vet_Name", dcm::Variant::String(patient.vetName))
            .Add("Patient_Vet_Species", dcm::Variant::String(patient.vetSpecies))
            .Add("Patient_Vet_Breed", dcm::Variant::String(patient.vetBreed));
    // Only images flagged by WriteDemoMedium carry the stored measurements and clip, both laid out
    // on the image's own plane.
    if (image.storedAnnotations)
        block.Add("SuperImposedData", DemoSuperImposedData(image.plane)).Add("Clip", DemoClip(image.plane));
    return block.Finish();
}

} // namespace

std::string DecimalString(double value) {
    char text[32];
    // Tries precisions 10 down to 1 and keeps the first %g text of at most 16 characters.
    // Precision 1 always fits, since its longest form such as -1e+308 has 7 characters. For
    // example, 0.9375 prints as 0.9375 on the first try.
    for (int precision = 10; precision > 0; --precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::string_view(text).size() <= 16)
            break;
    }
    // Negative zero would print as -0, so that text is replaced by 0.
    return std::string(text) == "-0" ? "0" : text;
}

CDataSetBuilder MakeDemoDataSet(const DemoPatient& patient, const DemoStudyInfo& study,
                                const DemoSeriesInfo& series, const DemoImage& image,
                                const std::string& frameOfReferenceUid,
                                const std::vector<std::uint16_t>& pixels) {
    const auto& plane = image.plane;
    // Window centre and width are derived from the pixels that are actually written.
    const auto [centre, width] = WindowOf(pixels);
    const std::string spacing = DecimalString(plane.pixelSpacing);
    CDataSetBuilder ds;
    // The chain adds attributes roughly in tag order, but the conditional ones are appended after
    // it, so the Sort call at the end is what orders the data set. The content time is the series
    // time plus 30 seconds. Bits allocated 16, stored 12 and high bit 11, unsigned, match
    // RenderSlice's 0 to 4095 clamp.
    ds.Text(0x00080005, "CS", "ISO_IR 100")
        .Text(0x00080008, "CS",
              series.localiser ? "ORIGINAL\\PRIMARY\\LOCALIZER" : "ORIGINAL\\PRIMARY\\OTHER")
        .Text(0x00080016, "UI", kMrImageStorage)
        .Text(0x00080018, "UI", image.sopInstanceUid)
        .Text(0x00080020, "DA", DicomDate(study.date))
        .Text(0x00080021, "DA", DicomDate(study.date))
        .Text(0x00080023, "DA", DicomDate(study.date))
        .Text(0x00080030, "TM", DicomTime(study.time) + "00")
        .Text(0x00080031, "TM", DicomTime(series.time) + "00")
        .Text(0x00080033, "TM", DicomTime(series.time) + "30")
        .Text(0x00080050, "SH", study.accession)
        .Text(0x00080060, "CS", "MR")
        .Text(0x00080070, "LO", "Pixra")
        .Text(0x00080080, "LO", "Pixra Demonstration Hospital")
        .Text(0x00080090, "PN", "DEMO^REFERRER^^DR")
        .Text(0x00081010, "SH", "PIXRA-DEMO-MR")
        .Text(0x00081030, "LO", study.description)
        .Text(0x0008103E, "LO", series.description)
        .Text(0x00081040, "LO", "Radiology")
        .Text(0x00081080, "LO", study.diagnosis)
        .Text(0x00081090, "LO", "Phantom 1.5T")
        .Text(0x00100010, "PN", patient.name)
        .Text(0x00100020, "LO", patient.id)
        .Text(0x00100030, "DA", DicomDate(patient.birthDate))
        .Text(0x00100040, "CS", patient.sex)
        .Text(0x001021B0, "LT", patient.history)
        .Text(0x00180015, "CS", study.bodyPart)
        .Text(0x00180020, "CS", "SE")
        .Text(0x00180021, "CS", "NONE")
        .Text(0x00180023, "CS", "2D")
        .Text(0x00180024, "SH", series.sequenceName)
        .Text(0x00180050, "DS", DecimalString(series.thickness))
        .Text(0x00180080, "DS", DecimalString(image.acquisition.repetitionTime))
        .Text(0x00180081, "DS", DecimalString(image.acquisition.echoTime))
        .Text(0x00180083, "DS", "2")
        .Text(0x00180084, "DS", "63.87")
        .Text(0x00180086, "IS", std::to_string(image.echoNumber))
        .Text(0x00180087, "DS", "1.5")
        .Text(0x00180088, "DS", DecimalString(series.spacingBetweenSlices))
        .Text(0x00180091, "IS", "1")
        .Text(0x00181000, "LO", "DEMO-0001")
        .Text(0x00181020, "LO", "Pixra demo 1.0")
        .Text(0x00181030, "LO", series.protocol)
        .Text(0x00181314, "DS", DecimalString(series.flipAngle))
        .Text(0x00185100, "CS", study.patientPosition)
        .Text(0x0020000D, "UI", study.uid)
        .Text(0x0020000E, "UI", series.uid)
        .Text(0x00200010, "SH", study.id)
        .Text(0x00200011, "IS", std::to_string(series.number))
        .Text(0x00200012, "IS", "1")
        .Text(0x00200013, "IS", std::to_string(image.instanceNumber))
        .Text(0x00200032, "DS", Join({plane.firstPixel[0], plane.firstPixel[1], plane.firstPixel[2]}))
        .Text(0x00200037, "DS",
              Join({plane.rowDirection[0], plane.rowDirection[1], plane.rowDirection[2],
                    plane.columnDirection[0], plane.columnDirection[1], plane.columnDirection[2]}))
        .Text(0x00200052, "UI", frameOfReferenceUid)
        .Text(0x00201002, "IS", std::to_string(series.imagesInAcquisition))
        .Text(0x00201041, "DS", DecimalString(image.sliceLocation))
        .Text(0x00204000, "LT", "Synthetic phantom image, not for diagnosis")
        .US(0x00280002, {1})
        .Text(0x00280004, "CS", "MONOCHROME2")
        .US(0x00280010, {static_cast<std::uint16_t>(plane.rows)})
        .US(0x00280011, {static_cast<std::uint16_t>(plane.columns)})
        .Text(0x00280030, "DS", spacing + "\\" + spacing)
        .US(0x00280100, {16})
        .US(0x00280101, {12})
        .US(0x00280102, {11})
        .US(0x00280103, {0})
        .Text(0x00281050, "DS", DecimalString(centre))
        .Text(0x00281051, "DS", DecimalString(width))
        .PrivateBlock(PrivateBlock(patient, study, series, image))
        .OW(0x7FE00010, pixels);
    // Laterality only when the study has one, such as R for the knee.
    if (!study.laterality.empty())
        ds.Text(0x00200060, "CS", study.laterality);
    // Keyed on species, as in PrivateBlock, so the public and private veterinary attributes appear
    // together.
    if (!patient.vetSpecies.empty())
        ds.Text(0x00102201, "LO", patient.vetSpecies).Text(0x00102292, "LO", patient.vetBreed);
    // The sequence is built only when there are references, so no empty sequence is written.
    if (!series.references.empty()) {
        std::vector<CDataSetBuilder> items;
        for (const auto& [classUid, instanceUid] : series.references) {
            CDataSetBuilder item;
            // One item per referenced instance, holding its SOP class and SOP instance UIDs.
            item.Text(0x00081150, "UI", classUid).Text(0x00081155, "UI", instanceUid);
            items.push_back(std::move(item));
        }
        ds.Sequence(0x00081140, std::move(items));
    }
    // Puts every attribute, including those added after the chain, into tag order.
    ds.Sort();
    return ds;
}

} // namespace authoring
