#pragma once
// The serialisable objects of the annotations: each class names itself, its schema
// number and its base, so that an archive can store the class by name and, when
// reading, check what it is about to create before creating it.

#include <memory>
#include <string_view>

class CArchive;
class CObject;

struct CRuntimeClass {
    std::string_view name;
    int schema = 0;
    const CRuntimeClass* base = nullptr;
    // Null for the abstract classes, which an archive never creates.
    std::unique_ptr<CObject> (*create)() = nullptr;

    bool IsDerivedFrom(const CRuntimeClass& other) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass& GetRuntimeClass() const = 0;
    // The object's own data, without the reference header.
    virtual void Store(CArchive& ar) const = 0;
    virtual void Load(CArchive& ar) = 0;

    void Serialize(CArchive& ar);
    static const CRuntimeClass& ClassInfo();
};

// The creatable classes, found by their stored name; none for any other name.
const CRuntimeClass* FindSerialClass(std::string_view name);

#define PIXRA_DECLARE_SERIAL()                                                                               \
public:                                                                                                      \
    static const CRuntimeClass& ClassInfo();                                                                 \
    const CRuntimeClass& GetRuntimeClass() const override {                                                  \
        return ClassInfo();                                                                                  \
    }
