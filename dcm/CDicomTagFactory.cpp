/*
 * Maps a parsed element header to a newly allocated element object. Create tests three cases by
 * tag first, items, pixel data and the two extended offset table elements, and rewrites the
 * header's VR for some of them before choosing a creator; every other header is dispatched on its
 * VR. The creators are generated by one macro, each constructing its class from the header.
 */
#include "dcm/CDicomTagFactory.h"

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CEncapsulatedPixelData.h"
#include "dcm/Tag.h"

namespace dcm {

std::unique_ptr<CDicomTag> CDicomTagFactory::Create(DicomTagHeader& header, CDicomTagStream*) const {
    // Items are recognised by tag alone, whatever VR the header carries.
    if (header.tag == tags::Item)
        return CreateItem(header);
    if (header.tag == tags::PixelData) {
        // Undefined length marks encapsulated frames; this test comes before the VR test, so OB
        // pixel data of undefined length is still encapsulated.
        if (header.length == kUndefinedLength)
            return CreateEncapsulated(header);
        if (header.vr == vr::OB)
            return CreateOB(header);
        // Pixel data is words whatever VR it came with.
        header.vr = vr::OW;
        return CreateOW(header);
    }
    // The extended offset table and its lengths (64-bit values, OV) are kept as bytes.
    if (header.tag == tags::ExtendedOffsetTable || header.tag == tags::ExtendedOffsetTableLengths) {
        // Set to OB whatever VR came in; the caller sees this change as well.
        header.vr = vr::OB;
        return CreateOB(header);
    }
    switch (header.vr) {
    // A header without VR is read like UN.
    case vr::None:
    case vr::UN:
        return CreateUN(header);
    case vr::AE:
        return CreateAE(header);
    case vr::AS:
        return CreateAS(header);
    case vr::AT:
        return CreateAT(header);
    case vr::CS:
        return CreateCS(header);
    case vr::DA:
        return CreateDA(header);
    case vr::DS:
        return CreateDS(header);
    case vr::DT:
        return CreateDT(header);
    case vr::FD:
        return CreateFD(header);
    case vr::FL:
        return CreateFL(header);
    case vr::IS:
        return CreateIS(header);
    case vr::LO:
        return CreateLO(header);
    case vr::LT:
        return CreateLT(header);
    case vr::OB:
        return CreateOB(header);
    case vr::OW:
        return CreateOW(header);
    case vr::PN:
        return CreatePN(header);
    case vr::SH:
        return CreateSH(header);
    case vr::SL:
        return CreateSL(header);
    case vr::SQ:
        return CreateSQ(header);
    case vr::SS:
        return CreateSS(header);
    case vr::ST:
        return CreateST(header);
    case vr::TM:
        return CreateTM(header);
    case vr::UI:
        return CreateUI(header);
    case vr::UL:
        return CreateUL(header);
    case vr::US:
        return CreateUS(header);
    case vr::UT:
        return CreateUT(header);
    default:
        // A VR without a case gives null, and the readers then skip the value by its length.
        return nullptr;
    }
}

// Defines one creator body per use, each building CLASS from the header.
#define PIXRA_CREATOR(NAME, CLASS)                                                                           \
    std::unique_ptr<CDicomTag> CDicomTagFactory::NAME(const DicomTagHeader& h) const {                       \
        return std::make_unique<CLASS>(h);                                                                   \
    }
PIXRA_CREATOR(CreateItem, CDicomTag_SQItem)
PIXRA_CREATOR(CreateAE, CDicomTag_AE)
PIXRA_CREATOR(CreateAS, CDicomTag_AS)
PIXRA_CREATOR(CreateCS, CDicomTag_CS)
PIXRA_CREATOR(CreateDA, CDicomTag_DA)
PIXRA_CREATOR(CreateDS, CDicomTag_DS)
PIXRA_CREATOR(CreateDT, CDicomTag_DT)
PIXRA_CREATOR(CreateIS, CDicomTag_IS)
PIXRA_CREATOR(CreateLO, CDicomTag_LO)
PIXRA_CREATOR(CreateLT, CDicomTag_LT)
PIXRA_CREATOR(CreatePN, CDicomTag_PN)
PIXRA_CREATOR(CreateSH, CDicomTag_SH)
PIXRA_CREATOR(CreateST, CDicomTag_ST)
PIXRA_CREATOR(CreateTM, CDicomTag_TM)
PIXRA_CREATOR(CreateAT, CDicomTag_AT)
PIXRA_CREATOR(CreateFL, CDicomTag_FL)
PIXRA_CREATOR(CreateFD, CDicomTag_FD)
PIXRA_CREATOR(CreateOB, CDicomTag_OB)
PIXRA_CREATOR(CreateOW, CDicomTag_OW)
PIXRA_CREATOR(CreateSL, CDicomTag_SL)
PIXRA_CREATOR(CreateSQ, CDicomTag_SQ)
PIXRA_CREATOR(CreateSS, CDicomTag_SS)
PIXRA_CREATOR(CreateUI, CDicomTag_UI)
PIXRA_CREATOR(CreateUL, CDicomTag_UL)
PIXRA_CREATOR(CreateUS, CDicomTag_US)
PIXRA_CREATOR(CreateUT, CDicomTag_UT)
PIXRA_CREATOR(CreateUN, CDicomTag_UN)
PIXRA_CREATOR(CreateEncapsulated, CDicomEncapsulatedTag)
#undef PIXRA_CREATOR

} // namespace dcm
