/*
 * Builds the DICOM files and catalogue that the series tests open. ImageFile starts from the
 * writer's image data set for an ImageSpec, then removes, replaces or adds elements so that each
 * unset value stays out of the file. It can also attach a private block and sort the result before
 * writing it out. CTestSeriesMedium writes each file into its scratch folder and keeps, per series
 * and in the order added, each file's path and SOP instance uid. Catalogue turns that list into
 * index text naming one patient and one study, loads it into a CMediaCatalogue, and keeps the
 * result until the next add resets it.
 */
#include "tests/document/SeriesFixtures.h"

#include <stdexcept>

#include "annotate/archive/ArchiveText.h"
#include "authoring/CPrivateBlockWriter.h"
#include "authoring/media/IndexWriter.h"
#include "dcm/Tag.h"

namespace documenttest {

namespace {

using dcm::MakeTag;

// Copies every element except those with the given tag; callers use it to drop an element before
// writing its replacement, so the data set never holds that tag twice.
authoring::CDataSetBuilder Without(const authoring::CDataSetBuilder& dataSet, std::uint32_t tag) {
    authoring::CDataSetBuilder result;
    for (const auto& element : dataSet.Elements())
        if (element.tag != tag)
            result.Add(element);
    return result;
}

// Joins the values with backslashes, the DICOM multi-value separator: {"A", "B"} gives "A\B", and
// an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "\\" : "") + values[i];
    return text;
}

} // namespace

std::vector<std::uint8_t> ImageFile(const ImageSpec& imageSpec, const std::string& seriesUid,
                                    const std::string& sopInstanceUid, int imageNumber) {
    authoring::ImageParams params;
    params.rows = imageSpec.rows;
    params.columns = imageSpec.columns;
    params.pixels = imageSpec.pixels;
    // A damaged file's declared size may be far beyond its pixel data: no ramp of it.
    if (imageSpec.pixelDataOverride || !imageSpec.withPixelData)
        params.pixels.assign(1, 0);
    params.seriesUid = seriesUid;
    params.sopInstanceUid = sopInstanceUid;
    params.imageNumber = imageNumber;
    // Without a centre in the spec, the writer's own window is kept.
    if (imageSpec.windowCentre)
        params.windowCenter = *imageSpec.windowCentre;
    authoring::CDataSetBuilder dataSet = authoring::MakeImageDataSet(params);
    // The override takes the place of the writer's pixel data element, written as OW.
    if (imageSpec.pixelDataOverride)
        dataSet =
            Without(dataSet, dcm::tags::PixelData).OW(dcm::tags::PixelData, *imageSpec.pixelDataOverride);
    if (!imageSpec.withPixelData)
        dataSet = Without(dataSet, dcm::tags::PixelData);
    // Drops rows (0028,0010) and columns (0028,0011) so that the file states no size.
    if (!imageSpec.withSize)
        dataSet = Without(Without(dataSet, MakeTag(0x0028, 0x0010)), MakeTag(0x0028, 0x0011));
    if (imageSpec.echoNumber)
        dataSet.Text(MakeTag(0x0018, 0x0086), "IS", std::to_string(*imageSpec.echoNumber));
    if (!imageSpec.imageType.empty())
        dataSet = Without(dataSet, MakeTag(0x0008, 0x0008))
                      .Text(MakeTag(0x0008, 0x0008), "CS", Joined(imageSpec.imageType));
    // Series date and time are written only when given; otherwise the writer's elements are
    // removed as well, so an unset value stays out of the file.
    if (!imageSpec.seriesDate.empty())
        dataSet = Without(dataSet, MakeTag(0x0008, 0x0021))
                      .Text(MakeTag(0x0008, 0x0021), "DA", imageSpec.seriesDate);
    else
        dataSet = Without(dataSet, MakeTag(0x0008, 0x0021));
    if (!imageSpec.seriesTime.empty())
        dataSet = Without(dataSet, MakeTag(0x0008, 0x0031))
                      .Text(MakeTag(0x0008, 0x0031), "TM", imageSpec.seriesTime);
    else
        dataSet = Without(dataSet, MakeTag(0x0008, 0x0031));
    // Unset keeps the writer's description; an empty string removes it; any other string replaces
    // it.
    if (imageSpec.seriesDescription) {
        dataSet = Without(dataSet, MakeTag(0x0008, 0x103E));
        if (!imageSpec.seriesDescription->empty())
            dataSet.Text(MakeTag(0x0008, 0x103E), "LO", *imageSpec.seriesDescription);
    }
    // The patient name is always removed first, so the file carries one only when the spec gives
    // it.
    dataSet = Without(dataSet, MakeTag(0x0010, 0x0010));
    if (!imageSpec.patientName.empty())
        dataSet.Text(MakeTag(0x0010, 0x0010), "PN", imageSpec.patientName);
    authoring::CPrivateBlockWriter block;
    if (imageSpec.imageProgr)
        block.Add("Image_Progr", dcm::Variant::Int16(static_cast<std::int16_t>(*imageSpec.imageProgr)));
    if (imageSpec.numberOfEchos)
        block.Add("Number_of_Echos", dcm::Variant::Int32(*imageSpec.numberOfEchos));
    if (imageSpec.unreadableGraphics) {
        const std::uint8_t oneObjectMissing[] = {1, 0, 0, 0}; // DWORD count 1, then nothing
        block.Add("SuperImposedData", dcm::Variant::WideString(EncodeArchiveText(oneObjectMissing)));
    }
    // The private block is attached only when at least one of its three entries was added.
    if (imageSpec.imageProgr || imageSpec.numberOfEchos || imageSpec.unreadableGraphics)
        dataSet.PrivateBlock(block.Finish());
    // Sorted after the removals and additions above, which need not keep DICOM's ascending tag
    // order.
    dataSet.Sort();
    authoring::FileOptions options;
    options.sopInstanceUid = sopInstanceUid;
    return authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle, options);
}

// Finds the series by uid or appends an empty one; the returned reference into m_series lasts only
// until the next append.
CTestSeriesMedium::Series& CTestSeriesMedium::SeriesOf(const std::string& uid) {
    for (auto& series : m_series)
        if (series.uid == uid)
            return series;
    m_series.push_back({uid, {}});
    m_catalogue.reset();
    return m_series.back();
}

std::vector<std::string> CTestSeriesMedium::AddSeries(const std::string& seriesUid,
                                                      const std::vector<ImageSpec>& images) {
    Series& series = SeriesOf(seriesUid);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string sop = seriesUid + ".9." + std::to_string(++m_files);
        const auto path = m_dir.Write("IM" + std::to_string(m_files),
                                      ImageFile(images[i], seriesUid, sop, static_cast<int>(i) + 1));
        series.files.push_back({path.string(), sop});
        paths.push_back(path.string());
    }
    // Any add resets the cached catalogue, so the next Catalogue call lists the new files.
    m_catalogue.reset();
    return paths;
}

std::string CTestSeriesMedium::AddGarbageFile(const std::string& seriesUid, const std::string& name) {
    // 300 bytes of one repeated value, listed in the series like an image but not a DICOM file.
    const std::vector<std::uint8_t> bytes(300, 0x5A);
    const auto path = m_dir.Write(name, bytes);
    SeriesOf(seriesUid).files.push_back({path.string(), seriesUid + ".garbage." + name});
    m_catalogue.reset();
    return path.string();
}

// Built once and cached until an add resets it: every series goes under one patient and one study,
// with each listed file's path and SOP instance uid; an index that fails to load throws with the
// loader's message.
const CMediaCatalogue& CTestSeriesMedium::Catalogue() {
    if (m_catalogue)
        return *m_catalogue;
    authoring::MediumIndex index;
    index.softwareRelease = "test";
    authoring::IndexStudy study{"1.2.826.0.1.3680043.9.7433.2.1", "2020-01-02", "10:00", "Study", {}};
    for (const auto& series : m_series) {
        authoring::IndexSeries listed{series.uid, "2020-01-02", "10:00", series.uid, {}};
        for (const auto& file : series.files)
            listed.images.push_back({file.path, file.sopInstanceUid, "1.2.840.10008.5.1.4.1.1.4"});
        study.series.push_back(std::move(listed));
    }
    index.patients.push_back({"TEST^PATIENT", {std::move(study)}});
    m_catalogue = std::make_unique<CMediaCatalogue>();
    std::string message;
    if (!m_catalogue->LoadMediaIndexText(authoring::WriteIndexText(index), {}, message))
        throw std::runtime_error("test index not read: " + message);
    return *m_catalogue;
}

} // namespace documenttest
