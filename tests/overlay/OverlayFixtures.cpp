/*
 * Builds the fixture images the overlay tests read, and implements the CTestCell host. RichDataSet
 * starts from a generated 64 by 64 image and adds the standard elements the layouts show;
 * WithRichPrivateBlock adds the scanner's private values on top of a given data set. CTestCell
 * loads such a data set, keeps the image and its display state alive together, and fits the state
 * to its client size at construction and on each resize.
 */
#include "tests/overlay/OverlayFixtures.h"

#include "display/overlay/OverlayFonts.h"
#include <cstring>

#include "authoring/CPrivateBlockWriter.h"
#include "tests/support/DisplayFixtures.h"

namespace overlaytest {

authoring::CDataSetBuilder RichDataSet() {
    authoring::ImageParams params;
    // 64 pixels in the default 512-pixel cell makes the fitted zoom 8.0.
    params.rows = params.columns = 64;
    params.patientName = "M\xDCLLER^HANS"; // Windows-1252
    params.patientId = "PX0042";
    params.seriesNumber = 7;
    auto dataSet = authoring::MakeImageDataSet(params);
    dataSet
        .Text(0x00081040, "LO", "NEURORADIOLOGY") // Institutional Department Name
        .Text(0x00180015, "CS", "HEAD")           // Body Part Examined
        .Text(0x00180024, "SH", "SE_T1")          // Sequence Name
        .Text(0x00180082, "DS", "0")              // Inversion Time
        .Text(0x00180083, "DS", "2.7")            // Number of Averages
        .Text(0x00180086, "IS", "2")              // Echo Numbers
        .Text(0x00201002, "IS", "20")             // Images in Acquisition
        .Text(0x00200060, "CS", "L")              // Laterality
        .Text(0x00080090, "PN", "WHO^JOHN^^DR")   // Referring Physician's Name
        .Text(0x00181000, "LO", "SN-1234");       // Device Serial Number
    // Written as raw bytes rather than through Text; its 41 characters are more than the 30 the
    // institution field shows.
    dataSet.Find(0x00080080)
        ->bytes.assign(kLongInstitution, kLongInstitution + std::strlen(kLongInstitution));
    // The space brings the value to an even 42 bytes, as DICOM pads text values with a trailing
    // space.
    dataSet.Find(0x00080080)->bytes.push_back(' ');
    return dataSet;
}

authoring::CDataSetBuilder WithRichPrivateBlock(authoring::CDataSetBuilder dataSet) {
    using dcm::Variant;
    // These values drive the derived strings: 125 shows as 2:05, 87.6 rounds to 88, ImgNCamp,
    // ImgNFas and ImgNFas3D give 256*192*32, and the three Fov values give 250*200*40.
    const auto block = authoring::CPrivateBlockWriter()
                           .Add("Number_of_Echos", Variant::Int32(2))
                           .Add("Image_Progr", Variant::Int16(5))
                           .Add("Scan_Time", Variant::Int32(125))
                           .Add("Bed_Rotation", Variant::Double(90.0))
                           .Add("ImgNCamp", Variant::Int32(256))
                           .Add("ImgNFas", Variant::Int32(192))
                           .Add("ImgMode", Variant::Int32(1))
                           .Add("ImgNFas3D", Variant::Int32(32))
                           .Add("FovLet", Variant::Int32(250))
                           .Add("FovCod", Variant::Int32(200))
                           .Add("Fov3D", Variant::Int32(40))
                           .Add("QualityFactor", Variant::Double(87.6))
                           .Add("BodyPartIdentifier", Variant::String("KNEE-L"))
                           .Finish();
    dataSet.PrivateBlock(block);
    return dataSet;
}

// Members initialize in declaration order, so m_image is loaded before the body builds the state
// over it; m_ui and m_weights are declared before m_state, so they are destroyed after it.
CTestCell::CTestCell(const authoring::CDataSetBuilder& dataSet, int width, int height)
    : m_image(displaytest::Load(dataSet)), m_width(width), m_height(height) {
    m_state = std::make_unique<CImageState>(*m_image, m_ui, m_weights);
    m_state->FitToCell(width, height);
}

// A cell with no image and no state: m_showImage is false, so both image getters return null.
CTestCell::CTestCell(int width, int height) : m_width(width), m_height(height), m_showImage(false) {}

QFont CTestCell::HostFont() const {
    return OverlayFont("Verdana", 13);
}

void CTestCell::Resize(int width, int height) {
    m_width = width;
    m_height = height;
    // A cell built without an image has no state to refit.
    if (m_state)
        m_state->FitToCell(width, height);
}

} // namespace overlaytest
