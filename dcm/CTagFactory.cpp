/*
 * Each Create override of CTagFactory is defined here through one macro. Every override builds the
 * wrapper class for its value representation from the element header and returns it as an owning
 * pointer to the toolkit's base element class. The macro is undefined after its last use, so its
 * name stays local to this file.
 */
#include "dcm/CTagFactory.h"

// The header is taken by const reference and passed to the wrapper's inherited constructor. Adding
// a representation takes one line here and a matching declaration in CTagFactory.h, with the same
// name in both.
#define PIXRA_WRAPPER_CREATOR(NAME, CLASS)                                                                   \
    std::unique_ptr<dcm::CDicomTag> CTagFactory::NAME(const dcm::DicomTagHeader& h) const {                  \
        return std::make_unique<CLASS>(h);                                                                   \
    }
// The sequence and its items get the named subclasses from the header; every other representation
// gets the template wrapper around its toolkit class.
PIXRA_WRAPPER_CREATOR(CreateItem, CTagVR_SQItem)
PIXRA_WRAPPER_CREATOR(CreateSQ, CTagVR_SQ)
PIXRA_WRAPPER_CREATOR(CreateAE, CTagVR<dcm::CDicomTag_AE>)
PIXRA_WRAPPER_CREATOR(CreateAS, CTagVR<dcm::CDicomTag_AS>)
PIXRA_WRAPPER_CREATOR(CreateCS, CTagVR<dcm::CDicomTag_CS>)
PIXRA_WRAPPER_CREATOR(CreateDA, CTagVR<dcm::CDicomTag_DA>)
PIXRA_WRAPPER_CREATOR(CreateDS, CTagVR<dcm::CDicomTag_DS>)
PIXRA_WRAPPER_CREATOR(CreateDT, CTagVR<dcm::CDicomTag_DT>)
PIXRA_WRAPPER_CREATOR(CreateIS, CTagVR<dcm::CDicomTag_IS>)
PIXRA_WRAPPER_CREATOR(CreateLO, CTagVR<dcm::CDicomTag_LO>)
PIXRA_WRAPPER_CREATOR(CreateLT, CTagVR<dcm::CDicomTag_LT>)
PIXRA_WRAPPER_CREATOR(CreatePN, CTagVR<dcm::CDicomTag_PN>)
PIXRA_WRAPPER_CREATOR(CreateSH, CTagVR<dcm::CDicomTag_SH>)
PIXRA_WRAPPER_CREATOR(CreateST, CTagVR<dcm::CDicomTag_ST>)
PIXRA_WRAPPER_CREATOR(CreateTM, CTagVR<dcm::CDicomTag_TM>)
PIXRA_WRAPPER_CREATOR(CreateAT, CTagVR<dcm::CDicomTag_AT>)
PIXRA_WRAPPER_CREATOR(CreateFL, CTagVR<dcm::CDicomTag_FL>)
PIXRA_WRAPPER_CREATOR(CreateFD, CTagVR<dcm::CDicomTag_FD>)
PIXRA_WRAPPER_CREATOR(CreateOB, CTagVR<dcm::CDicomTag_OB>)
PIXRA_WRAPPER_CREATOR(CreateOW, CTagVR<dcm::CDicomTag_OW>)
PIXRA_WRAPPER_CREATOR(CreateSL, CTagVR<dcm::CDicomTag_SL>)
PIXRA_WRAPPER_CREATOR(CreateSS, CTagVR<dcm::CDicomTag_SS>)
PIXRA_WRAPPER_CREATOR(CreateUI, CTagVR<dcm::CDicomTag_UI>)
PIXRA_WRAPPER_CREATOR(CreateUL, CTagVR<dcm::CDicomTag_UL>)
PIXRA_WRAPPER_CREATOR(CreateUS, CTagVR<dcm::CDicomTag_US>)
PIXRA_WRAPPER_CREATOR(CreateUT, CTagVR<dcm::CDicomTag_UT>)
PIXRA_WRAPPER_CREATOR(CreateUN, CTagVR<dcm::CDicomTag_UN>)
#undef PIXRA_WRAPPER_CREATOR
