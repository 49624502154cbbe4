// The serialisable classes of the annotations: name, schema number, base, and how to
// make one. Only the concrete classes here can be created from an archive.
#include <array>

#include "annotate/CClipManager.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/CArchive.h"

namespace {

// Default-constructs a T and hands it back as an owned CObject; each creatable class below uses
// its own instance of this as its factory.
template <class T> std::unique_ptr<CObject> Make() {
    return std::make_unique<T>();
}

} // namespace

// Walks the base chain upward and compares addresses, not names, until CObject's null base ends
// the walk; a class counts as derived from itself. For example, CTrackCircle visits CTrackOval,
// CTrackRect, CTrackObject and CObject, so it derives from CTrackRect but not from CClipRect.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass& other) const {
    for (const CRuntimeClass* c = this; c != nullptr; c = c->base)
        if (c == &other)
            return true;
    return false;
}

// Picks the direction from the archive, so a class writes only Store and Load and never checks the
// direction itself.
void CObject::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

// The function-local static is built on the first call, after the base's ClassInfo, so a base's
// entry exists before its derived ones. The stored name is the class token as written, and a null
// factory means the class cannot be created from an archive.
#define PIXRA_IMPLEMENT_SERIAL(cls, schema, base, factory)                                                   \
    const CRuntimeClass& cls::ClassInfo() {                                                                  \
        static const CRuntimeClass info{#cls, schema, &base::ClassInfo(), factory};                          \
        return info;                                                                                         \
    }

// The root of every chain: schema 0, no base and no factory.
const CRuntimeClass& CObject::ClassInfo() {
    static const CRuntimeClass info{"CObject", 0, nullptr, nullptr};
    return info;
}

// CTrackManager, CTrackPolyLine and CStatisticalManual carry schema 2, CTrackObject and
// CClipObject carry 0, and the rest carry 1.
PIXRA_IMPLEMENT_SERIAL(CTrackObject, 0, CObject, nullptr)
PIXRA_IMPLEMENT_SERIAL(CTrackLine, 1, CTrackObject, &Make<CTrackLine>)
PIXRA_IMPLEMENT_SERIAL(CTrackArrow, 1, CTrackObject, &Make<CTrackArrow>)
PIXRA_IMPLEMENT_SERIAL(CTrackAngle, 1, CTrackObject, &Make<CTrackAngle>)
PIXRA_IMPLEMENT_SERIAL(CTrackText, 1, CTrackObject, &Make<CTrackText>)
PIXRA_IMPLEMENT_SERIAL(CTrackRect, 1, CTrackObject, &Make<CTrackRect>)
PIXRA_IMPLEMENT_SERIAL(CTrackOval, 1, CTrackRect, &Make<CTrackOval>)
PIXRA_IMPLEMENT_SERIAL(CTrackCircle, 1, CTrackOval, &Make<CTrackCircle>)
PIXRA_IMPLEMENT_SERIAL(CStatisticalRect, 1, CTrackRect, &Make<CStatisticalRect>)
PIXRA_IMPLEMENT_SERIAL(CStatisticalOval, 1, CTrackOval, &Make<CStatisticalOval>)
PIXRA_IMPLEMENT_SERIAL(CTrackPolyLine, 2, CTrackObject, &Make<CTrackPolyLine>)
PIXRA_IMPLEMENT_SERIAL(CStatisticalManual, 2, CTrackPolyLine, &Make<CStatisticalManual>)
PIXRA_IMPLEMENT_SERIAL(CTrackManager, 2, CObject, nullptr)
PIXRA_IMPLEMENT_SERIAL(CClipObject, 0, CObject, nullptr)
PIXRA_IMPLEMENT_SERIAL(CClipRect, 1, CClipObject, &Make<CClipRect>)
PIXRA_IMPLEMENT_SERIAL(CClipOval, 1, CClipRect, &Make<CClipOval>)
PIXRA_IMPLEMENT_SERIAL(CClipManual, 1, CClipObject, &Make<CClipManual>)
PIXRA_IMPLEMENT_SERIAL(CClipManager, 1, CObject, nullptr)

const CRuntimeClass* FindSerialClass(std::string_view name) {
    // Holds exactly the 14 classes given a factory above. Managers and abstract bases are left
    // out, so their names are not found.
    static const std::array<const CRuntimeClass*, 14> creatable = {
        &CTrackLine::ClassInfo(),     &CTrackArrow::ClassInfo(),        &CTrackAngle::ClassInfo(),
        &CTrackText::ClassInfo(),     &CTrackRect::ClassInfo(),         &CTrackOval::ClassInfo(),
        &CTrackCircle::ClassInfo(),   &CStatisticalRect::ClassInfo(),   &CStatisticalOval::ClassInfo(),
        &CTrackPolyLine::ClassInfo(), &CStatisticalManual::ClassInfo(), &CClipRect::ClassInfo(),
        &CClipOval::ClassInfo(),      &CClipManual::ClassInfo()};
    // A linear scan with an exact match on the stored name; the first hit wins, and an unknown
    // name gives nullptr.
    for (const CRuntimeClass* info : creatable)
        if (info->name == name)
            return info;
    return nullptr;
}
