// The installer's command line once parsed (CommandLineOptions.h): what the application acts on,
// and what the controller and the wizard each keep a copy of. Copies own their texts.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/model/PlatformId.h"

// updateMode
constexpr int UPDATE_MODE_NONE = 0;
constexpr int UPDATE_MODE_NEW_VERSION = 1;  // "update_mode newversion"
constexpr int UPDATE_MODE_FEATURES = 2;     // "update_mode features"
// tetherMode
constexpr int TETHER_MODE_NONE = 0;
constexpr int TETHER_MODE_UNTETHERED = 1;
constexpr int TETHER_MODE_TETHERED = 2;
// configMode
constexpr int CONFIG_MODE_NONE = 0;
constexpr int CONFIG_MODE_USE = 1;   // replay administrative data from configFile
constexpr int CONFIG_MODE_MAKE = 2;  // record administrative data into configFile

struct InstallerOptions {
    bool useFullInstaller = false;
    bool takeTimes = false;
    bool updatesAllowed = true;
    bool useHalWin = false;
    bool checkForUpdates = false;
    int updateMode = UPDATE_MODE_NONE;
    bool uninstallMode = false;
    bool noWelcome = false;
    bool silent = false;
    int tetherMode = TETHER_MODE_NONE;
    bool updateSilently = false;
    bool adminStubMode = false;
    bool rebootAsAdmin = false;
    bool forMobile = false;
    bool dontCheckUniqueInstance = false;
    bool emptyInstaller = false;
    bool showMessageForDebug = false;
    bool checkInstallerAlsoDaily = false;
    bool dontRemoveOrigInstaller = false;
    bool finalizeRegistrations = false;
    bool validateRegistrations = false;
    bool purgeSharedData = false;
    bool queryVersionInfo = false;
    PlatformId rebootPlatform = PLATFORM_UNKNOWN;
    int configMode = CONFIG_MODE_NONE;
    CString configFile;
    CString liveUpdateUrl;
    CString updateInfoFolder;
    CString waitForShutdownName;
    CString minVersionQuery;
    CString emptyInstallerPath;
    // The copy of the installer that waits for this one (its process id on this platform);
    // null when none was given.
    HANDLE emptyInstallerHandle = nullptr;
    CString uninstallFeature;
    bool createBackup = false;
    CString createBackupFirst;
    CString createBackupSecond;
    int adminStubNumber = 0;

    friend bool operator==(const InstallerOptions&, const InstallerOptions&) = default;
};
