/*
 * Gives the texts for the environment-variable enumerations and reads them back. Each enumeration
 * has one table used in both directions, so a text written for a listed value reads back as that
 * value.
 */
#include "source/kx/core/model/components/EnvironmentVariableNames.h"

#include "source/kx/core/model/components/EnvironmentVariable.h"
#include "source/kx/core/model/components/NameTable.h"

namespace {

// Row order matters here and in the next two tables: the last row is the fallback for unknown
// values and texts, so new rows go before it.
constexpr NameTableEntry kTypes[] = {{ENV_VAR_SYSTEM, u"System"}, {ENV_VAR_USER, u"User"}, {ENV_VAR_AUTO, u"Auto"}};
constexpr NameTableEntry kAddModes[] = {
        {ENV_VAR_CREATE, u"Create"}, {ENV_VAR_REMOVE, u"Remove"}, {ENV_VAR_SET, u"Set"}};
constexpr NameTableEntry kPlacements[] = {
        {ENV_VAR_APPEND, u"Append"}, {ENV_VAR_PREFIX, u"Prefix"}, {ENV_VAR_REPLACE, u"Replace"}};

}  // namespace

CString envVarTypeName(int type)
{
    return nameFromTable(kTypes, type);
}

int envVarTypeFromName(const CString& name)
{
    return valueFromTable(kTypes, name);
}

CString envVarAddModeName(int mode)
{
    return nameFromTable(kAddModes, mode);
}

int envVarAddModeFromName(const CString& name)
{
    return valueFromTable(kAddModes, name);
}

CString envVarPlacementName(int placement)
{
    return nameFromTable(kPlacements, placement);
}

int envVarPlacementFromName(const CString& name)
{
    return valueFromTable(kPlacements, name);
}
