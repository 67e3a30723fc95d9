// Starting the installer again with the options of this run, telling the station's launcher that
// the installer has finished, and asking the installed setup program which uninstallation it
// supports.
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The installer version whose setup programs answer the uninstall query.
const WCHAR kCompatibilityVersion[] = u"5.1";
// In milliseconds: queryMinVersionForUninstall waits at most 8 seconds for the installed setup
// program.
constexpr DWORD kQueryTimeout = 8000;

void appendPart(CString& line, const CString& part)
{
    if (!line.IsEmpty())
        line += u' ';
    line += part;
}

// A value as one command-line token: in double quotes, so that spaces stay inside it. A value
// holding a double quote cannot be quoted; the parser gives such values only when they hold no
// space, so they are written as they are.
CString commandLineValue(const CString& value)
{
    if (value.Find(u'"') >= 0 && value.Find(u' ') < 0)
        return value;
    return u"\"" + value + u"\"";
}

CString quotedPart(const WCHAR* word, const CString& value)
{
    return CString(word) + u" " + commandLineValue(value);
}

bool isOwnProgramFile(const CString& path)
{
    WCHAR module[260] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, 260);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut off. In
    // both cases the own path is unknown and the answer is false, so the caller names the payload
    // explicitly.
    if (length == 0 || length >= 260)
        return false;
    CString own(module);
    if (own.GetLength() != path.GetLength())
        return false;
    // Slashes of either kind count as equal and case is ignored, so "C:/Kit/Setup.exe" matches
    // "c:\kit\setup.EXE". Only the text is compared; a relative path to the same file does not
    // match.
    for (int i = 0; i < own.GetLength(); ++i) {
        WCHAR a = own[i] == u'/' ? u'\\' : own[i];
        WCHAR b = path[i] == u'/' ? u'\\' : path[i];
        if (a != b && CString(a).CompareNoCase(CString(b).GetString()) != 0)
            return false;
    }
    return true;
}

}  // namespace

CString InstallerController::buildRelaunchCommandLine(bool withEmptyInstaller, HANDLE handle, const CString& path,
                                                      const CString& prefix) const
{
    // The prefix comes first and each option of this run follows as a word with its values. An
    // option that is not set adds nothing, so the new process starts with the same choices.
    CString line = prefix;
    if (withEmptyInstaller) {
        CString part;
        // The space at the end separates the handle from the path; appendPart puts spaces only
        // between whole parts.
        part.Format(u"empty_installer %p ", handle);
        appendPart(line, part + commandLineValue(path));
    }
    if (options_.updateMode != UPDATE_MODE_NONE)
        appendPart(line, options_.updateMode == UPDATE_MODE_NEW_VERSION ? u"update_mode newversion"
                                                                        : u"update_mode features");
    if (options_.forMobile)
        appendPart(line, u"formobile");
    if (options_.uninstallMode)
        appendPart(line, u"uninstall_mode");
    if (options_.createBackup) {
        // This word takes two values, in the order in which the constructor hands them to
        // setBackupPaths: first the settings file, then the archive.
        appendPart(line, quotedPart(u"create_backup", options_.createBackupFirst) + u" " +
                                 commandLineValue(options_.createBackupSecond));
    }
    if (!options_.liveUpdateUrl.IsEmpty())
        appendPart(line, quotedPart(u"override_live_update_url", options_.liveUpdateUrl));
    // A mode without a file is left out, since the word would otherwise stand without its value.
    if (options_.configMode != CONFIG_MODE_NONE && !options_.configFile.IsEmpty())
        appendPart(line, quotedPart(options_.configMode == CONFIG_MODE_USE ? u"use_config" : u"make_config",
                                    options_.configFile));
    if (options_.silent)
        appendPart(line, u"silent_mode");
    if (options_.checkForUpdates)
        appendPart(line, quotedPart(u"check_for_updates", options_.updateInfoFolder));
    if (options_.dontRemoveOrigInstaller)
        appendPart(line, u"dont_remove_orig_installer");
    if (options_.purgeSharedData)
        appendPart(line, u"purge_shared_data");
    if (options_.showMessageForDebug)
        appendPart(line, u"show_message_for_debug");
    // When the payload is the running program itself, nothing is written, and the new process
    // finds it through the default that loadProject uses for an empty path. Any other payload has
    // to be named.
    const CString archivePath = payloadArchive_->getPath();
    if (!isOwnProgramFile(archivePath))
        appendPart(line, quotedPart(u"use_full_installer", archivePath));
    return line;
}

bool InstallerController::getNewInstallerCommandLine(HANDLE handle, CString& line) const
{
    WCHAR module[260] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, 260);
    // Without its full path the installer cannot tell the new process where it lies. The line is
    // then left unchanged and the caller gets false.
    if (length == 0 || length >= 260) {
        LogPrintf(u"The installer's own path is not known");
        return false;
    }
    line = buildRelaunchCommandLine(true, handle, CString(module), CString());
    return true;
}

CString InstallerController::getRelaunchCommandLine(const CString& prefix) const
{
    // An empty_installer part that this run was started with is passed on with its path, but with
    // a null handle in place of the one it came with.
    return buildRelaunchCommandLine(options_.emptyInstaller, nullptr, options_.emptyInstallerPath, prefix);
}

bool InstallerController::notifyStationLauncher() const
{
    if (installerInfo_.installerPlatform != 1 || targetPlatform_ != 2)
        return false;
    DeviceCode code = DeviceCode::None;
    // Besides the configured and the chosen platform, the device itself must be connected and
    // report the expected code.
    if (halOut_->getDeviceType(code, false) != DetectionResult::DeviceConnected || code != DeviceCode::TsTsheron)
        return false;
    // A run that hands over to a newer installer leaves the launcher alone.
    const bool handingOver =
            !launchedCopy_ && (installResult_ == kResultSuccess || installResult_ == kResultNothingChanged) &&
            pageSequence_->getCurrentPageId() == PAGE_END && getWizardMode() == WIZARD_MODE_NEWER_INSTALLER;
    return !handingOver;
}

void InstallerController::notifyLauncher()
{
    const ControllerHooks& hooks = controllerHooks();
    // The hooks are optional. Without a findWindow hook the launcher counts as not found.
    const HWND window = hooks.findWindow ? hooks.findWindow(u"Application-Launcher") : nullptr;
    if (window == nullptr) {
        LogPrintf(u"TS-Heron launcher not found");
        return;
    }
    LogPrintf(u"Message sent to TS-Heron launcher");
    if (hooks.sendCopyData)
        hooks.sendCopyData(window, 0, 0, {0x23, 0x4C, 0x54, 0x63, 0x0D, 0x0A});
}

void InstallerController::queryMinVersionForUninstall()
{
    // Level 1 stands when the installed log's minimum version is at most kCompatibilityVersion,
    // and no process is started. With 5.0 or 5.1 the method returns here, while 5.2 goes on to ask
    // the setup program.
    uninstallLevel_ = 1;
    VersionNumber compatible;
    parseVersion(compatible, kCompatibilityVersion);
    if (compareVersions(installedLog_->getMinAutoVersion(), compatible) <= 0)
        return;
    // From here on 3 is the answer unless the setup program gives another. It stays when the
    // program does not start, does not end in time or returns a code outside 1 to 3. An exit code
    // of 2 makes the level 2.
    uninstallLevel_ = 3;
    const CString setup = joinPath(getTargetInstallFolder(), u"setup.exe");
    PROCESS_INFORMATION process {};
    if (!halOut_->createProcess(setup, CString(u"query_min_ver_for_uninst ") + kCompatibilityVersion, 0, process)) {
        LogPrintf(u"The installed setup program does not start: %s (error %u)", setup.GetString(),
                  halOut_->getLastError());
        return;
    }
    DWORD exitCode = 0;
    // The wait comes first because a process has no exit code of its own until it has ended.
    if (WaitForSingleObject(process.hProcess, kQueryTimeout) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &exitCode) && exitCode >= 1 && exitCode <= 3)
        uninstallLevel_ = static_cast<int>(exitCode);
    // Closing the handles does not end the process: one that outlasts the wait goes on running.
    // Both handles belong to this method and are closed whether or not an answer came.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
