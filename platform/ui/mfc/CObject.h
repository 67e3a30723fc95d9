// The root of the MFC-style classes: run-time class information for IsKindOf and for making
// objects by class (DECLARE_DYNAMIC / DECLARE_DYNCREATE with their IMPLEMENT_ partners).
#pragma once

// Provides class records linked from derived to base, so code can ask what an object is at run
// time and create objects from a record. The DECLARE macros add a static record and an override of
// GetRuntimeClass; the IMPLEMENT macros define them and belong in one source file per class.
// IsKindOf gets the object's own record through the virtual call, then follows the base pointers.
// Records are compared by address, so the names play no part in the test.
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    // A new object of the class (the caller owns it), or null for a class without DYNCREATE.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // A class counts as derived from itself. For the CListCtrl record and CWnd, the first
    // comparison fails and the next one, a step up, succeeds; a null `base` gives false.
    bool IsDerivedFrom(const CRuntimeClass* base) const
    {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
            if (c == base)
                return true;
        }
        return false;
    }
};

// A class without its own DECLARE macro yields the record inherited from its nearest base that has
// one, so tests against it are really tests against that base.
#define RUNTIME_CLASS(theClass) (&theClass::classRuntime)

#define DECLARE_DYNAMIC(theClass)                                                                                      \
public:                                                                                                                \
    static const CRuntimeClass classRuntime;                                                                           \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass)                                                                                    \
    DECLARE_DYNAMIC(theClass)                                                                                          \
    static CObject* CreateObject();

// The record holds only constants and addresses, so it can point to a base record in another
// source file without depending on the order of start-up code.
#define IMPLEMENT_RUNTIMECLASS(theClass, baseClass, creator)                                                           \
    const CRuntimeClass theClass::classRuntime = {#theClass, static_cast<int>(sizeof(theClass)),                       \
                                                  RUNTIME_CLASS(baseClass), creator};                                  \
    const CRuntimeClass* theClass::GetRuntimeClass() const                                                             \
    {                                                                                                                  \
        return RUNTIME_CLASS(theClass);                                                                                \
    }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)

// Needs a constructor that can be called without arguments; the address of the CreateObject
// defined here becomes the record's creator.
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                                       \
    CObject* theClass::CreateObject()                                                                                  \
    {                                                                                                                  \
        return new theClass;                                                                                           \
    }                                                                                                                  \
    IMPLEMENT_RUNTIMECLASS(theClass, baseClass, theClass::CreateObject)

class CObject {
public:
    static const CRuntimeClass classRuntime;
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    // Protected, so a bare CObject cannot be made on its own.
    CObject() = default;
};

// The object as the class asked for, or null when it is of another class.
#define DYNAMIC_DOWNCAST(theClass, object)                                                                             \
    ((object) && (object)->IsKindOf(RUNTIME_CLASS(theClass)) ? static_cast<theClass*>(object) : nullptr)
