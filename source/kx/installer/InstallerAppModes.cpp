// The run after the project is loaded: the options that wait or copy, the command-line modes, the
// administrative data, and the run without windows or the wizard.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/process/NamedObjectApi.h"
#include "platform/os/process/OtherProcessApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/process/ShellApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/ControllerServices.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/InstallerRun.h"
#include "source/kx/installer/WizardQuestions.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/AdminData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/registration/PendingRegistrations.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

CInstallerApp::WizardModalRun wizardModalRun;

// The wizard owns the run's boxes while the scope lasts, whichever way it ends: a wizard whose run
// ends by an exception is gone before the run's workers are, and a question of theirs must not
// reach it.
class QuestionsParent {
public:
    QuestionsParent(std::shared_ptr<WizardQuestions> questions, CInstallerWizard& wizard)
        : questions_(std::move(questions))
    {
        if (questions_)
            questions_->setParentDialog(&wizard);
    }
    ~QuestionsParent()
    {
        if (questions_)
            questions_->setParentDialog(nullptr);
    }
    QuestionsParent(const QuestionsParent&) = delete;
    QuestionsParent& operator=(const QuestionsParent&) = delete;

private:
    std::shared_ptr<WizardQuestions> questions_;
};

constexpr DWORD kEmptyInstallerCopyPeriod = 8000;
constexpr int kWaitRounds = 10;
constexpr DWORD kWaitRoundMs = 1000;

// A path as the comparison of the empty installer sees it: "\" as "/", case aside.
CString comparablePath(const CString& path)
{
    CString text = path;
    text.Replace(u"\\", u"/");
    text.MakeLower();
    return text;
}

// Why the program chosen on the end page did not start. The wizard is gone by then: the log is
// the only place that can say it.
const char16_t* launchFailureCause(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"the program is not there";
    case ERROR_ACCESS_DENIED:
        return u"the program cannot be opened (a folder, or no right to run it)";
    case ERROR_BAD_EXE_FORMAT:
        return u"the file is no program this device can run";
    case ERROR_NOT_ENOUGH_MEMORY:
        return u"not enough memory";
    default:
        return u"the device refused to start it";
    }
}

// Why no wizard can be shown: DISPLAY names no display, or one that could not be reached.
CString wizardWithoutDisplayText()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return u"The wizard needs a display (set DISPLAY to show the device) or a run with silent_mode";
    std::u16string name;
    platform::utf8ToUtf16(display, name);
    return CString(u"The wizard needs a display: the display \"") + CString(name.c_str()) +
           u"\" that DISPLAY names cannot be reached; name one that can be, or run with silent_mode";
}

}  // namespace

bool CInstallerApp::handleWaitingOptions(Run& run)
{
    InstallerController& controller = *run.controller;
    const InstallerOptions& options = run.options;
    if (options.configMode == CONFIG_MODE_MAKE && !canCreateConfigFile(controller, options.configFile)) {
        LogFailureReason(u"The configuration file cannot be created: %s", options.configFile.GetString());
        setExitCode(EXIT_CONFIG_NOT_WRITABLE);
        return false;
    }
    if (!options.waitForShutdownName.IsEmpty() && !confirmWaitForShutdown(controller, options.waitForShutdownName)) {
        LogFailureReason(u"The wait for %s to end was given up", options.waitForShutdownName.GetString());
        setExitCode(EXIT_WAIT_GIVEN_UP);
        return false;
    }
    if (!options.minVersionQuery.IsEmpty()) {
        setAnswerCode(EXIT_MIN_VERSION_QUERY);
        return false;
    }
    if (options.emptyInstaller && options.emptyInstallerHandle != nullptr)
        waitForEmptyInstaller(run);
    return true;
}

void CInstallerApp::waitForEmptyInstaller(Run& run)
{
    const InstallerOptions& options = run.options;
    // The installer copy that waits passes its process id where the device passed a handle.
    const auto processId = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(options.emptyInstallerHandle));
    if (HANDLE process = OpenProcess(PROCESS_SYNCHRONIZE, FALSE, processId)) {
        LogPrintf(u"Waiting for process %u to end", processId);
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    } else {
        LogPrintf(u"Process %u is not running (%u)", processId, GetLastError());
    }
    if (options.dontRemoveOrigInstaller ||
        comparablePath(options.emptyInstallerPath) == comparablePath(run.payloadPath))
        return;
    WCHAR module[260] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, 260);
    if (length == 0 || length >= 260)
        return;
    HalInterface& hal = *run.controller->getHalIn();
    const ULONGLONG start = GetTickCount64();
    // The program's own file, copied over the path its command line names.
    const platform::HostFolderAccess ownFiles;
    do {
        Sleep(1000);
        if (hal.copyFile(CString(module), options.emptyInstallerPath, false)) {
            LogPrintf(u"The installer was copied over %s", options.emptyInstallerPath.GetString());
            return;
        }
    } while (GetTickCount64() - start < kEmptyInstallerCopyPeriod);
    LogPrintf(u"The installer could not be copied over %s", options.emptyInstallerPath.GetString());
}

int CInstallerApp::runSilentOrWizard(Run& run)
{
    InstallerController& controller = *run.controller;
    const InstallerOptions& options = run.options;
    if (options.uninstallMode || (options.createBackup && options.updateMode != UPDATE_MODE_NEW_VERSION)) {
        const std::uint16_t language = controller.getLanguageId();
        if (language != run.languageId)
            loadTranslation(run, language);
    }
    if (runCommandLineMode(run))
        return 0;
    if (options.rebootAsAdmin) {
        controller.loadLastBulletin();
        controller.deleteLastBulletin();
    }
    if ((options.configMode == CONFIG_MODE_USE || options.rebootAsAdmin) && !loadAdministrativeData(run))
        return 0;
    if (options.configMode == CONFIG_MODE_USE)
        writeConsoleLine("[" + localClockText() + "] Begin of installation\n");
    if (options.silent) {
        setExitCode(InstallerController::runSilent(run.controller) != 0 ? 0 : EXIT_SILENT_FAILED);
        return 0;
    }
    return runWizard(run);
}

bool CInstallerApp::runCommandLineMode(Run& run)
{
    InstallerController& controller = *run.controller;
    const InstallerOptions& options = run.options;
    if (options.finalizeRegistrations) {
        finalizeRegistrations(controller);
    } else if (options.validateRegistrations) {
        validateRegistrations(controller);
    } else if (options.forMobile) {
        if (options.uninstallMode) {
            InstallationSteps steps;
            InstallationProcess(controller, controller.getPayloadArchive(), nullptr, steps).removeMobileDeployment();
        }
    } else if (options.checkForUpdates) {
        runUpdateCheck(controller);
    } else {
        return false;
    }
    return true;
}

bool CInstallerApp::loadAdministrativeData(Run& run)
{
    InstallerController& controller = *run.controller;
    const CString file = run.options.rebootAsAdmin ? getPreviousSettingsPath(controller.getDeploymentFolder())
                                                   : run.options.configFile;
    bool invalid = false;
    if (!controller.getAdminData().load(file, invalid)) {
        const int code = adminDataFailureCode(invalid);
        LogFailureReason(u"The administrative data was not loaded from %s (%d)", file.GetString(), code);
        showStartupError(getTitle(controller, false), code);
        setExitCode(code);
        return false;
    }
    controller.restoreAdministrativeData();
    if (run.options.rebootAsAdmin)
        controller.getHalIn()->deleteFile(file);
    return true;
}

void CInstallerApp::setWizardModalRun(WizardModalRun run)
{
    wizardModalRun = std::move(run);
}

int CInstallerApp::runWizard(Run& run)
{
    if (!platform::ui::messageBoxesShown()) {
        // Nobody could answer the wizard: no live view shows the device and no test drives it.
        reportRunFailure(wizardWithoutDisplayText());
        setExitCode(EXIT_WIZARD_UNAVAILABLE);
        return 0;
    }
    LogPrintf(u"Going to create wizard");
    CInstallerWizard wizard(run.options, run.controller, nullptr);
    m_pMainWnd = &wizard;
    INT_PTR result = 0;
    {
        const QuestionsParent parent(run.questions, wizard);
        result = wizardModalRun ? wizardModalRun(wizard) : wizard.DoModal();
    }
    LogPrintf(u"After wizard destory");
    m_pMainWnd = nullptr;
    applyWizardResult(run, static_cast<int>(result));
    return static_cast<int>(result);
}

void CInstallerApp::applyWizardResult(Run& run, int result)
{
    const InstallerOptions& options = run.options;
    const bool useConfig = options.configMode == CONFIG_MODE_USE;
    switch (result) {
    case 1:
        // Finish closes the end page that reported a failed installation too: the run did not do
        // what it was started for.
        if (run.controller->hasInstallationFailed())
            setExitCode(EXIT_SILENT_FAILED);
        else if (options.uninstallMode || useConfig)
            setExitCode(0);
        break;
    case 2:
        if (options.uninstallMode)
            setExitCode(EXIT_SILENT_FAILED);
        else if (useConfig)
            setExitCode(EXIT_CONFIG_NOT_WRITABLE);
        break;
    case 25:
        run.launcherMessage = false;
        if (!run.halOut->reboot())
            LogPrintf(u"The device did not reboot");
        break;
    case 26:
        if (startInstalledProgram(*run.controller))
            run.launcherMessage = false;
        break;
    default:
        // The dialog could not be made or run: the run did nothing, which is no success.
        LogFailureReason(u"The wizard ended with %d", result);
        setExitCode(EXIT_WIZARD_UNAVAILABLE);
        break;
    }
}

bool CInstallerApp::canCreateConfigFile(InstallerController& controller, const CString& path)
{
    // An existing file is only opened: the run writes it at its end, and until then it stays whole.
    HalFile file;
    bool created = false;
    if (!file.open(controller.getHalIn(), path, PF_OPEN_ALWAYS | PF_WRITE, &created))
        return false;
    file.close();
    if (created)
        controller.getHalIn()->deleteFile(path);
    return true;
}

bool CInstallerApp::confirmWaitForShutdown(InstallerController& controller, const CString& name)
{
    (void)controller;
    for (;;) {
        for (int round = 0; round < kWaitRounds; ++round) {
            HANDLE object = OpenMutexW(SYNCHRONIZE, FALSE, name);
            if (object == nullptr)
                return true;
            CloseHandle(object);
            Sleep(kWaitRoundMs);
        }
        if (showAppMessage(u"The application is still executing.\n\nDo you want to continue waiting?",
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
}

bool CInstallerApp::startInstalledProgram(InstallerController& controller)
{
    CString target = controller.getLaunchApplication();
    const CString& override = controller.getLaunchOverrideProgram();
    if (!override.IsEmpty()) {
        CString expanded;
        if (controller.expandTokens(override, *controller.getHalOut(), expanded))
            target = expanded;
    }
    if (target.IsEmpty())
        return false;
    if (controller.isDesktopTarget()) {
        // A document or program of the desktop opens through the shell, on a thread of its own.
        std::thread open([target] {
            SHELLEXECUTEINFOW info {};
            info.cbSize = sizeof info;
            info.lpFile = target;
            info.nShow = 5;
            if (!ShellExecuteExW(&info))
                LogPrintf(u"%s did not open (%u)", target.GetString(), GetLastError());
        });
        open.join();
        return false;
    }
    PROCESS_INFORMATION process {};
    if (controller.getHalOut()->createProcess(target, CString(), 0x20000, process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        const DWORD error = controller.getHalOut()->getLastError();
        LogPrintf(u"The installed program %s did not start: %s (error %u)", target.GetString(),
                  launchFailureCause(error), error);
    }
    return true;
}
