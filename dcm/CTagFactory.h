/*
 * A wrapper template, two named sequence wrappers and a factory are declared here. The factory's
 * overrides make the reader build these wrappers in place of the toolkit's classes. Each wrapper
 * inherits the constructors of the class it wraps, so it is built from an element header exactly
 * as that class is. Only the dynamic type of the element changes. Any representation without an
 * override here is left to the base factory.
 */
#pragma once
// The element classes of an image: wrappers that behave exactly like the toolkit's
// classes and give the elements of an image a type of their own.

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTagFactory.h"
#include "dcm/CDicomTextTags.h"

// The wrapper declares no members and no overrides, so every call reaches T's implementation.
// CTagVR<T> differs from T only in its type, which code can test, for example with dynamic_cast.
template <class T> class CTagVR : public T {
public:
    using T::T;
};

// Here CTagVR is the injected name of the base CTagVR<dcm::CDicomTag_SQ>. The constructors
// inherited are therefore that base's, which are in turn CDicomTag_SQ's own.
class CTagVR_SQ : public CTagVR<dcm::CDicomTag_SQ> {
public:
    using CTagVR::CTagVR;
};

// The constructors come through CTagVR<dcm::CDicomTag_SQItem> in the same way as for CTagVR_SQ.
class CTagVR_SQItem : public CTagVR<dcm::CDicomTag_SQItem> {
public:
    using CTagVR::CTagVR;
};

// Every override is const and hands ownership of the new element to the caller. Each declaration
// needs a macro line of the same name in CTagFactory.cpp, or the link fails for lack of a
// definition.
class CTagFactory : public dcm::CDicomTagFactory {
public:
    std::unique_ptr<dcm::CDicomTag> CreateItem(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateAE(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateAS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateCS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateDA(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateDS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateDT(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateIS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateLO(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateLT(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreatePN(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateSH(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateST(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateTM(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateAT(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateFL(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateFD(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateOB(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateOW(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateSL(const dcm::DicomTagHeader& h) const override;
    // Its definition returns a CTagVR_SQ, not CTagVR<dcm::CDicomTag_SQ> itself.
    std::unique_ptr<dcm::CDicomTag> CreateSQ(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateSS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateUI(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateUL(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateUS(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateUT(const dcm::DicomTagHeader& h) const override;
    std::unique_ptr<dcm::CDicomTag> CreateUN(const dcm::DicomTagHeader& h) const override;
};
