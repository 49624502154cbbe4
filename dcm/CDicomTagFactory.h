/*
 * Declares the factory that picks an element class for each header: Create holds the choice, and
 * each VR has its own virtual creator that a derived factory can override to build another class.
 * The readers call Create for each header and skip the value when it returns null.
 */
#pragma once
#include <memory>

#include "dcm/CDicomTag.h"

namespace dcm {

// Only a forward declaration: Create takes the owner by pointer.
class CDicomTagStream;

// Chooses the element class for a header. Derived factories override the creators
// only, so the choice stays the same everywhere.
class CDicomTagFactory {
public:
    // Virtual, so a derived factory can be destroyed through a base pointer.
    virtual ~CDicomTagFactory() = default;

    // None for a VR without a class (items' "na", "??"): the caller skips the value.
    virtual std::unique_ptr<CDicomTag> Create(DicomTagHeader& header, CDicomTagStream* owner) const;

    // ReadSequence needs the result to be a CDicomTag_SQItem and throws otherwise, so an override
    // must keep that type.
    virtual std::unique_ptr<CDicomTag> CreateItem(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateAE(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateAS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateCS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateDA(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateDS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateDT(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateIS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateLO(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateLT(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreatePN(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateSH(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateST(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateTM(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateAT(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateFL(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateFD(const DicomTagHeader& h) const;
    // Also used for OB pixel data and for both extended offset tables; for the tables an override
    // must still return a CDicomByteTag, or GetFrames sees them as empty.
    virtual std::unique_ptr<CDicomTag> CreateOB(const DicomTagHeader& h) const;
    // Also used for pixel data of defined length with any VR but OB; Create has rewritten the
    // header's VR to OW by then.
    virtual std::unique_ptr<CDicomTag> CreateOW(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateSL(const DicomTagHeader& h) const;
    // The sequence reads its items through CDicomTagStream::ReadSequence, which gets each item
    // from Create and so from CreateItem.
    virtual std::unique_ptr<CDicomTag> CreateSQ(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateSS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateUI(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateUL(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateUS(const DicomTagHeader& h) const;
    virtual std::unique_ptr<CDicomTag> CreateUT(const DicomTagHeader& h) const;
    // Also used for headers that carry no VR.
    virtual std::unique_ptr<CDicomTag> CreateUN(const DicomTagHeader& h) const;
    // Pixel data of undefined length: the items of compressed frames.
    virtual std::unique_ptr<CDicomTag> CreateEncapsulated(const DicomTagHeader& h) const;
};

} // namespace dcm
