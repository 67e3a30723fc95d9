/*
 * Answers questions about Windows versions from one constant table whose index is the version
 * kind. A name is turned into a kind by a search, and the kind then leads directly to the display
 * name or to the version number, which is parsed from its text on each request. Unknown names
 * quietly become kind 0, whereas kinds outside the permitted range are reported.
 */
#include "source/kx/core/model/OsVersionNames.h"

#include <array>

#include "zellibs/zelutils/log/Log.h"

namespace {

struct OsVersionEntry {
    const char16_t* name;
    const char16_t* version;
};

// The position of an entry is its kind, so inserting or reordering entries changes the meaning of
// every kind after that point. Version texts are not unique: "5.2.0" stands at kind 10 (XP 64bit)
// and at kind 13 (Server 2003), so a number alone does not identify a kind.
constexpr std::array<OsVersionEntry, OS_VERSION_LAST + 1> kOsVersions = {{
        {u"Unknown Windows version", u""},
        {u"Windows 2000", u"5.0.0"},
        {u"Windows 2000 Service Pack 1", u"5.0.1"},
        {u"Windows 2000 Service Pack 2", u"5.0.2"},
        {u"Windows 2000 Service Pack 3", u"5.0.3"},
        {u"Windows 2000 Service Pack 4", u"5.0.4"},
        {u"Windows XP", u"5.1.0"},
        {u"Windows XP Service Pack 1", u"5.1.1"},
        {u"Windows XP Service Pack 2", u"5.1.2"},
        {u"Windows XP Service Pack 3", u"5.1.3"},
        {u"Windows XP 64bit Edition", u"5.2.0"},
        {u"Windows XP 64bit Edition Service Pack 1", u"5.2.1"},
        {u"Windows XP 64bit Edition Service Pack 2", u"5.2.2"},
        {u"Windows Server 2003", u"5.2.0"},
        {u"Windows Server 2003 Service Pack 1", u"5.2.1"},
        {u"Windows Server 2003 Service Pack 2", u"5.2.2"},
        {u"Windows Vista", u"6.0.0"},
        {u"Windows Vista Service Pack 1", u"6.0.1"},
        {u"Windows Vista Service Pack 2", u"6.0.2"},
        {u"Windows Server 2008", u"6.0.0"},
        {u"Windows Server 2008 Service Pack 1", u"6.0.1"},
        {u"Windows Server 2008 Service Pack 2", u"6.0.2"},
        {u"Windows 7", u"6.1.0"},
        {u"Windows 7 Service Pack 1", u"6.1.1"},
        {u"Windows Server 2008 R2", u"6.1.0"},
        {u"Windows Server 2008 R2 Service Pack 1", u"6.1.1"},
        {u"Windows 8", u"6.2.0"},
        {u"Windows Server 2012", u"6.2.0"},
        {u"Windows 8.1", u"6.3.0"},
        {u"Windows Server 2012 R2", u"6.3.0"},
        {u"Windows 10", u"10.0.0"},
        {u"Windows 10 Server", u"10.0.0"},
}};

}  // namespace

std::int32_t osVersionFromName(const CString& name)
{
    // The search includes entry 0, so its own text and a name that is not found both give 0.
    for (size_t kind = 0; kind < kOsVersions.size(); ++kind) {
        if (name.CompareNoCase(kOsVersions[kind].name) == 0)
            return static_cast<std::int32_t>(kind);
    }
    return OS_VERSION_UNKNOWN;
}

CString osVersionName(std::int32_t kind)
{
    if (kind < 0 || kind > OS_VERSION_LAST) {
        DBGCHK("OS version kind out of range");
        return CString();
    }
    return CString(kOsVersions[static_cast<size_t>(kind)].name);
}

VersionNumber osVersionNumber(std::int32_t kind)
{
    // Unlike osVersionName, this also refuses kind 0, whose entry has a name but no version to
    // parse.
    if (kind <= OS_VERSION_UNKNOWN || kind > OS_VERSION_LAST) {
        DBGCHK("OS version kind without a version");
        return VersionNumber();
    }
    return VersionNumber(CString(kOsVersions[static_cast<size_t>(kind)].version));
}
