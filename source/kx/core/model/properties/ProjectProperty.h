// The project's named settings, keyed by a small integer id. The names are the "Type" values of
// the "Variable" elements of "data.xml"; Unknown (58) is what any other name maps to.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

enum class ProjectProperty : std::int32_t {
    OutputFolder = 0,
    OutputPackagesSubFolder = 1,
    OutputFullInstallersSubFolder = 2,
    OutputUpdateSubFolder = 3,
    OutputIntermediateFolder = 4,
    ProgramName = 5,
    ProgramShortName = 6,
    ProgramUuid = 7,
    Author = 8,
    Copyright = 9,
    CabProvider = 10,
    CabProgramName = 11,
    BkGndTheme = 12,
    BkGndThemeOverride = 13,
    AllowWipe = 14,
    WipeExceptions = 15,
    WipeExtraFolders = 16,
    AllowRestoreFromBackup = 17,
    MergeProject = 18,
    ProgramVersion = 19,
    PackageUuid = 20,
    LiveUpdateUrl = 21,
    LiveUpdateUrlDailyBuild = 22,
    RedistributablesOnline = 23,
    InstallFolderBaseWindows = 24,
    InstallFolderWindows = 25,
    InstallFolderMobile = 26,
    ReleaseNotes = 27,
    DailyBuild = 28,
    RevisionNumber = 29,
    RevisionDate = 30,
    Allow32bitsOn64Os = 31,
    RequireAdminRights = 32,
    AvailablePlatforms = 33,
    InstallerAppIconPath = 34,
    TreatMx71AsVr500k = 35,
    OldMsiProductcode = 36,
    OldMobileCabProvider = 37,
    OldMobileCabProgramName = 38,
    OldIssFilePath = 39,
    OldMsiInstallerType = 40,
    MinOSVersion = 41,
    LaunchApp = 42,
    ProgramsAndFeaturesName = 43,
    AskForWhichUsers = 44,
    InstallerIcon = 45,
    InstallerLogoIC = 46,
    InstallerLogoQVGA = 47,
    InstallerMenuButtonIC = 48,
    InstallerMenuButtonQVGA = 49,
    WelcomeBannerIC = 50,
    WelcomeBannerVGA = 51,
    WelcomeBannerQVGA = 52,
    WelcomeBannerVert = 53,
    InstallerTetheredIC = 54,
    InstallerTetheredVGA = 55,
    InstallerUntetheredIC = 56,
    InstallerUntetheredVGA = 57,
    Unknown = 58,
};

// Compared without regard to case. Four older banner names are still read: "InstallerBannerIC"
// (50), "InstallerBannerVert" (51), "InstallerBannerQVGA" (52) and "InstallerBannerVGA" (53); the
// "Vert" and "VGA" ones cross over, as projects written with them expect. Unknown for any other text.
ProjectProperty propertyIdFromName(const CString& name);
// The name "data.xml" is written with, for ids 0 to 57; empty for any other id.
CString propertyName(ProjectProperty id);
