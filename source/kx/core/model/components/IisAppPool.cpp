/*
 * Translates the pipeline mode and the identity of an application pool to and from text, with one
 * table for each that serves both directions.
 */
#include "source/kx/core/model/components/IisAppPool.h"

#include "source/kx/core/model/components/NameTable.h"

namespace {

// In both tables the last row is the fallback for unknown values and texts, so it must stay last;
// here that is Integrated.
constexpr NameTableEntry kModes[] = {{IIS_MODE_CLASSIC, u"Classic"}, {IIS_MODE_INTEGRATED, u"Integrated"}};
constexpr NameTableEntry kIdentities[] = {{IIS_IDENTITY_LOCAL_SERVICE, u"LocalService"},
                                          {IIS_IDENTITY_LOCAL_SYSTEM, u"LocalSystem"},
                                          {IIS_IDENTITY_APP_POOL, u"ApplicationPoolIdentity"},
                                          {IIS_IDENTITY_NETWORK_SERVICE, u"NetworkService"}};

}  // namespace

CString iisManagedModeName(int mode)
{
    return nameFromTable(kModes, mode);
}

int iisManagedModeFromName(const CString& name)
{
    return valueFromTable(kModes, name);
}

CString iisIdentityName(int identity)
{
    return nameFromTable(kIdentities, identity);
}

int iisIdentityFromName(const CString& name)
{
    return valueFromTable(kIdentities, name);
}
