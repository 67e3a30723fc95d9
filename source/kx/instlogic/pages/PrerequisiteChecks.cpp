// The prerequisites page's checks of the target device and of the internet connection.
#include <chrono>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/net/WinInet.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/OsVersionNames.h"
#include "source/kx/core/model/entries/Requirement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/lua/InstallerScript.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "zellibs/zelutils/log/Log.h"

// Named, so that no other source of a unity batch meets these names.
namespace prerequisite_checks {

// Checked when the live-update location names no host to try.
constexpr const char16_t* kFallbackCheckUrl = u"http://www.example.com";
// Bits of targetPlatformMask that checkPlatformSupport tests when the target's own platform is
// missing from the mask.
constexpr PlatformMask kWin32Bit = 0x10;
constexpr PlatformMask kWin64Bit = 0x20;

// An id outside 0 to PLATFORM_COUNT - 1 counts as unsupported and never reaches
// platformMaskFromId.
bool hasBit(PlatformMask mask, PlatformId platform)
{
    return platform >= 0 && platform < PLATFORM_COUNT && (mask & platformMaskFromId(platform)) != 0;
}

// A requirement script's first result reads as the integer 1.
bool readsAsOne(const CString& text)
{
    // Trim works in place, so a copy is trimmed. " 1 " passes, while "1.0", "true" and an empty
    // result do not.
    CString trimmed = text;
    trimmed.Trim();
    return trimmed == u"1";
}

}  // namespace prerequisite_checks

// Asks in order whether the target answers, what device it is, whether its platform is supported
// and whether the project's requirements hold. The first failure decides the returned code, so
// later steps may rely on the earlier ones.
int PagePrerequisitesLogic::checkDevice(CString& message, DeviceCode& device, PlatformId& platform)
{
    platform = PLATFORM_UNKNOWN;
    // None stands for a target that did not answer. Once it has answered, InvalidDevice replaces
    // it before the type is asked for, so the caller can tell the two apart.
    device = DeviceCode::None;
    InstallerController& controller = getController();
    HalInterface& hal = *controller.getHalOut();
    if (!hal.reconnect()) {
        LogPrintf(u"The target does not answer");
        return controller.isControllerInstaller() ? PrerequisiteObserver::kControllerNotAnswering
                                                  : PrerequisiteObserver::kPcTargetNotAnswering;
    }
    device = DeviceCode::InvalidDevice;
    // Only AccessDenied ends the check here. Any other result goes on to the platform check with
    // whatever code device then holds.
    if (hal.getDeviceType(device, true) == DetectionResult::AccessDenied)
        return PrerequisiteObserver::kDeviceTypeUnknown;
    // With useHalWin a desktop is reported as Emulated and passes at once: neither its platform
    // nor the requirements are checked, and platform stays PLATFORM_UNKNOWN.
    if (isDesktopDeviceCode(device) && controller.getOptions().useHalWin) {
        device = DeviceCode::Emulated;
        return PrerequisiteObserver::kDeviceOk;
    }
    int code = PrerequisiteObserver::kDeviceOk;
    if (!checkPlatformSupport(device, platform, message, code))
        return code;
    // platform may have been changed from PLATFORM_WIN64 to PLATFORM_WIN32 by the call above; the
    // requirements are then those of the 32-bit record.
    if (!checkRequirements(platform, message))
        return PrerequisiteObserver::kDeviceRequirementFailed;
    return PrerequisiteObserver::kDeviceOk;
}

// Tests the installer's platform mask first and then, for desktops only, the minimum system
// version. code is written only on the paths that return false, and message only when the version
// is too low.
bool PagePrerequisitesLogic::checkPlatformSupport(DeviceCode device, PlatformId& platform, CString& message, int& code)
{
    InstallerController& controller = getController();
    const InstallData& project = *controller.getInstallData();
    const PlatformMask mask = controller.getInstallerInfo().targetPlatformMask;
    const bool allow32On64 = project.getProperties().isAllow32BitsOn64Os();
    platform = deviceCodeToPlatformId(device);
    if (!prerequisite_checks::hasBit(mask, platform)) {
        // A 64-bit target with only bit 0x10 in the mask goes on as PLATFORM_WIN32 if the project
        // allows it, and otherwise ends with kOnly32BitDesktops. There is no such way round for a
        // 32-bit target and a mask with only 0x20.
        if (platform == PLATFORM_WIN64 && (mask & prerequisite_checks::kWin32Bit) != 0 && allow32On64) {
            platform = PLATFORM_WIN32;
        } else {
            if (platform == PLATFORM_WIN64 && (mask & prerequisite_checks::kWin32Bit) != 0)
                code = PrerequisiteObserver::kOnly32BitDesktops;
            else if (platform == PLATFORM_WIN32 && (mask & prerequisite_checks::kWin64Bit) != 0)
                code = PrerequisiteObserver::kOnly64BitDesktops;
            else
                code = isDesktopDeviceCode(device) ? PrerequisiteObserver::kSystemTooOld
                                                   : PrerequisiteObserver::kPlatformNotSupported;
            LogPrintf(u"The target's platform %d is not supported (%d)", platform, code);
            return false;
        }
    }
    if (platform != PLATFORM_WIN32 && platform != PLATFORM_WIN64)
        return true;
    HalInterface& hal = *controller.getHalOut();
    // The record follows the system's own bitness, not platform, which may already read
    // PLATFORM_WIN32 on a 64-bit system. The 32-bit record stands in only where 32-bit
    // installation on 64-bit systems is allowed.
    int record = project.findPlatformIndex(hal.is64bitOS() ? PLATFORM_WIN64 : PLATFORM_WIN32);
    if (record < 0 && allow32On64)
        record = project.findPlatformIndex(PLATFORM_WIN32);
    if (record < 0)
        return true;
    const CString required = project.getPlatform(record)->getProperties().get(ProjectProperty::MinOSVersion);
    const std::int32_t kind = osVersionFromName(required);
    // A version name that is not recognised sets no lower limit, just like a missing platform
    // record.
    if (kind == OS_VERSION_UNKNOWN)
        return true;
    DWORD major = 0, minor = 0, third = 0;
    BYTE server = 0;
    hal.getOSVersion(major, minor, third, server);
    const VersionNumber own(
            {static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor), static_cast<std::int32_t>(third)});
    // An equal version passes. The server byte takes no part in the comparison.
    if (compareVersions(own, osVersionNumber(kind)) >= 0)
        return true;
    message = osVersionName(kind);
    code = PrerequisiteObserver::kSystemTooOld;
    LogPrintf(u"The target's system is older than %s", message.GetString());
    return false;
}

// Runs the check scripts in the project's order and stops at the first one that is not met, so
// message comes from that one alone. A platform without a record has no requirements and passes.
bool PagePrerequisitesLogic::checkRequirements(PlatformId platform, CString& message)
{
    InstallerController& controller = getController();
    const InstallData& project = *controller.getInstallData();
    const int record = project.findPlatformIndex(platform);
    if (record < 0)
        return true;
    std::vector<CString> names, params;
    project.getPlatform(record)->getRequirementNames(names);
    project.getPlatform(record)->getRequirementParams(params);
    const auto& scripts = controller.getRequirements();
    for (size_t i = 0; i < names.size() && i < params.size(); ++i) {
        const auto found = scripts.find(names[i]);
        // A requirement that cannot be checked counts as not met; message is left as it was.
        if (found == scripts.end() || !found->second) {
            LogPrintf(u"Requirement %s has no check script", names[i].GetString());
            return false;
        }
        InstallerScript script(controller, currentScriptLimits());
        CString results[2];
        // check receives the one parameter and gives back two results: the verdict and the text
        // for the user. If loading or calling fails, the requirement is not met and message stays
        // unchanged.
        const bool called = script.loadScript(found->second->getCheckScript()) &&
                            script.callFunction(u"check", 1, &params[i], 2, results);
        if (called && prerequisite_checks::readsAsOne(results[0]))
            continue;
        if (called)
            message = results[1];
        LogPrintf(u"Requirement %s(%s) is not met: %s", names[i].GetString(), params[i].GetString(),
                  message.GetString());
        return false;
    }
    return true;
}

void PagePrerequisitesLogic::continueChecks()
{
    InstallerController& controller = getController();
    // The target is known: the language list that the page fills once the checks end shows the
    // language of the program installed there.
    controller.takeInstalledLanguage();
    // Both objects have to exist before the connection check, because checkLanguageDownloads gives
    // up without them.
    languageDownloads_ = std::make_shared<LanguageDownloads>(&downloader_, this, controller.getHalOut());
    translations_ = makeTranslations(controller.getHalOut());
    translations_->loadTranslationMap();
    if (!canCheckForUpdates()) {
        completeChecks(true);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleDelayMs_));
    checkInternetConnection();
}

// Cuts the address down to scheme and host. With an 11-character host behind the 7 characters of
// the scheme, the next slash is at index 18 and the first 18 characters are kept. If no slash
// follows, Find gives -1 and the fallback is used.
CString PagePrerequisitesLogic::getConnectionCheckUrl(const CString& liveUpdateUrl)
{
    if (liveUpdateUrl.GetLength() > 7 && liveUpdateUrl.Mid(5, 2) == u"//") {
        const int slash = liveUpdateUrl.Find(u'/', 8);
        if (slash > 7)
            return liveUpdateUrl.Left(slash);
    }
    return prerequisite_checks::kFallbackCheckUrl;
}

bool PagePrerequisitesLogic::checkConnection()
{
    InstallerController& controller = getController();
    DeviceCode device = DeviceCode::None;
    // A connected TsTsheron skips the dialling attempt and goes straight to the test of the
    // address.
    const bool station = controller.getHalOut()->getDeviceType(device, false) == DetectionResult::DeviceConnected &&
                         device == DeviceCode::TsTsheron;
    if (!station && InternetAttemptConnect(0) != ERROR_SUCCESS) {
        LogPrintf(u"No connection could be dialled");
        return false;
    }
    const CString url = getConnectionCheckUrl(controller.getInstallData()->getProperties().getLiveUpdateUrl());
    LogPrintf(u"Checking internet connection with %s", url.GetString());
    if (InternetCheckConnectionW(url.GetString(), FLAG_ICC_FORCE_CONNECTION, 0))
        return true;
    // The error is read before any further system call can overwrite it. ERROR_NOT_CONNECTED
    // settles the matter; other errors may come from a proxy and are looked into below.
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_CONNECTED)
        return false;
    DWORD flags = 0;
    const BOOL state = InternetGetConnectedState(&flags, 0);
    LogPrintf(u"InternetCheckConnection - %d InternetGetConnectedState %d,%d", static_cast<int>(error),
              static_cast<int>(state), static_cast<int>(flags));
    const bool proxy = (flags & INTERNET_CONNECTION_PROXY) != 0;
    // The exchange comes before the question, so the user is asked at most once even if the check
    // is repeated. Without a proxy the flag stays unset.
    if (proxy && !proxyQuestionAsked_.exchange(true) && controller.getQuestions()->askUseProxy())
        Downloader::setUseSystemProxy(true);
    // A failed test still counts as online when the system reports a connection through a proxy,
    // whatever the user answered.
    return state && proxy;
}

// Returns whether the target is online, not whether the checks are over: after true, a download
// may still have to complete them.
bool PagePrerequisitesLogic::checkInternetConnection()
{
    notify([&](PrerequisiteObserver& to) { to.internetCheckStarted(); });
    online_ = checkConnection();
    notify([&](PrerequisiteObserver& to) { to.internetCheckEnded(online_); });
    if (!online_) {
        downloadsEnded_ = true;
        completeChecks(true);
        return false;
    }
    // Bytes kept by the controller come from a bulletin that was already accepted, so a repeated
    // check reports success at once and goes on to the language files.
    if (getController().getBulletinBytes().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleDelayMs_));
        startBulletinDownload();
    } else {
        notify([&](PrerequisiteObserver& to) { to.downloadsFinished(0); });
        // If language files are queued, completion is left to their downloads.
        if (!checkLanguageDownloads()) {
            checksCompleted_ = true;
            completeChecks(true);
        }
    }
    return true;
}
