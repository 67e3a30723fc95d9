/*
 * Translates between property ids and their names in both directions. One table, indexed by the
 * id, serves reading and writing; a second one is consulted only when a name is read and the first
 * table has no match. An older name therefore turns into the current one once its id is written
 * out again.
 */
#include "source/kx/core/model/properties/ProjectProperty.h"

#include <array>

namespace {

// The position in the table is the id, so the order must match the enum: "Author" stands at index
// 8 and is id 8. A name inserted or moved here without the same change in the enum would give the
// names after it to other ids.
constexpr std::array<const char16_t*, 58> kNames = {
        u"OutputFolder",
        u"OutputPackagesSubFolder",
        u"OutputFullInstallersSubFolder",
        u"OutputUpdateSubFolder",
        u"OutputIntermediateFolder",
        u"ProgramName",
        u"ProgramShortName",
        u"ProgramUuid",
        u"Author",
        u"Copyright",
        u"CabProvider",
        u"CabProgramName",
        u"BkGndTheme",
        u"BkGndThemeOverride",
        u"AllowWipe",
        u"WipeExceptions",
        u"WipeExtraFolders",
        u"AllowRestoreFromBackup",
        u"MergeProject",
        u"ProgramVersion",
        u"PackageUuid",
        u"LiveUpdateUrl",
        u"LiveUpdateUrlDailyBuild",
        u"RedistributablesOnline",
        u"InstallFolderBaseWindows",
        u"InstallFolderWindows",
        u"InstallFolderMobile",
        u"ReleaseNotes",
        u"DailyBuild",
        u"RevisionNumber",
        u"RevisionDate",
        u"Allow32bitsOn64Os",
        u"RequireAdminRights",
        u"AvailablePlatforms",
        u"InstallerAppIconPath",
        u"TreatMx71AsVr500k",
        u"OldMsiProductcode",
        u"OldMobileCabProvider",
        u"OldMobileCabProgramName",
        u"OldIssFilePath",
        u"OldMsiInstallerType",
        u"MinOSVersion",
        u"LaunchApp",
        u"ProgramsAndFeaturesName",
        u"AskForWhichUsers",
        u"InstallerIcon",
        u"InstallerLogoIC",
        u"InstallerLogoQVGA",
        u"InstallerMenuButtonIC",
        u"InstallerMenuButtonQVGA",
        u"WelcomeBannerIC",
        u"WelcomeBannerVGA",
        u"WelcomeBannerQVGA",
        u"WelcomeBannerVert",
        u"InstallerTetheredIC",
        u"InstallerTetheredVGA",
        u"InstallerUntetheredIC",
        u"InstallerUntetheredVGA",
};

struct Alias {
    const char16_t* name;
    ProjectProperty id;
};

// These names are only read: "InstallerBannerVert" gives id 51, for which propertyName returns
// "WelcomeBannerVGA".
constexpr std::array<Alias, 4> kAliases = {{
        {u"InstallerBannerIC", ProjectProperty::WelcomeBannerIC},
        {u"InstallerBannerVert", ProjectProperty::WelcomeBannerVGA},
        {u"InstallerBannerQVGA", ProjectProperty::WelcomeBannerQVGA},
        {u"InstallerBannerVGA", ProjectProperty::WelcomeBannerVert},
}};

}  // namespace

ProjectProperty propertyIdFromName(const CString& name)
{
    for (size_t id = 0; id < kNames.size(); ++id) {
        if (name.CompareNoCase(kNames[id]) == 0)
            return static_cast<ProjectProperty>(id);
    }
    for (const Alias& alias : kAliases) {
        if (name.CompareNoCase(alias.name) == 0)
            return alias.id;
    }
    return ProjectProperty::Unknown;
}

CString propertyName(ProjectProperty id)
{
    const auto index = static_cast<std::int32_t>(id);
    // Unknown is 58, the size of the table, so the upper bound turns it away together with larger
    // ids; the signed type lets negative ids be caught as well.
    if (index < 0 || index >= static_cast<std::int32_t>(kNames.size()))
        return CString();
    return CString(kNames[static_cast<size_t>(index)]);
}
