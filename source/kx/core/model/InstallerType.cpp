/*
 * Translates the installer's type and platform side between enum values and the names used for
 * them. Each direction is a plain comparison chain or switch without shared state, and input that
 * is not recognised ends in a default instead of an error.
 */
#include "source/kx/core/model/InstallerType.h"

InstallerType installerTypeFromName(const CString& name)
{
    if (name.CompareNoCase(u"Web") == 0)
        return InstallerType::Web;
    if (name.CompareNoCase(u"Both") == 0)
        return InstallerType::Both;
    return InstallerType::Full;
}

CString installerTypeName(InstallerType type)
{
    switch (type) {
    case InstallerType::Web:
        return CString(u"Web");
    case InstallerType::Both:
        return CString(u"Both");
    default:
        return CString(u"Full");
    }
}

InstallerPlat installerPlatFromName(const CString& name)
{
    if (name.CompareNoCase(u"PC") == 0)
        return InstallerPlat::PC;
    if (name.CompareNoCase(u"Controller") == 0)
        return InstallerPlat::Controller;
    if (name.CompareNoCase(u"All") == 0)
        return InstallerPlat::All;
    // Other has no name of its own: installerPlatName gives an empty text for it, which matches
    // none of the names above and so leads back to Other.
    return InstallerPlat::Other;
}

CString installerPlatName(InstallerPlat plat)
{
    switch (plat) {
    case InstallerPlat::PC:
        return CString(u"PC");
    case InstallerPlat::Controller:
        return CString(u"Controller");
    case InstallerPlat::All:
        return CString(u"All");
    default:
        return CString();
    }
}
