/*
 * Carries one installer run from the command line to the exit code. InitInstance fills a Run step
 * by step: options first, then device access and controller, then project, colours and
 * translation, and at last the silent run or the wizard. The steps depend on that order, since the
 * controller is built from the options and the colours are read from the loaded project. A step
 * that fails records its code and returns early. ExitInstance later turns the recorded code into a
 * console line and the process result.
 */
#include "source/kx/installer/InstallerApp.h"
#include "platform/ui/dialog/DialogApi.h"
#include "source/kx/installer/InstallerRun.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/screen/LiveView.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/ControllerServices.h"
#include "source/kx/installer/TaskbarFuncs.h"
#include "source/kx/installer/WindowHooks.h"
#include "source/kx/installer/WizardQuestions.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source/kx/instlogic/controller/CommandLineOptions.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/TimingTrace.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The display scale of the device, in percent.
constexpr int kDisplayScale = 100;

}  // namespace

namespace {

// Borrowed pointer: the shared_ptr in Run owns the controller. Code that has no Run at hand, such
// as showAppMessage, gets the controller from here and must be ready for null.
InstallerController* currentController = nullptr;

}  // namespace

InstallerController* getCurrentController()
{
    return currentController;
}

void setCurrentController(InstallerController* controller)
{
    currentController = controller;
}

// Stops the live view only if startLiveView reported success. As a destructor it also covers the
// early returns of InitInstance.
LiveViewScope::~LiveViewScope()
{
    if (started)
        platform::ui::stopLiveView();
}

CInstallerApp::CInstallerApp()
{
    startToolkit();
    // Makes the installer's resources the default module; getProductLogoBitmap and
    // getProductResourceModule read this handle back later.
    AfxSetResourceHandle(kxInstallerResources());
    setProductKind(PRODUCT_KIND_INSTALLER, this);
}

CInstallerApp::~CInstallerApp()
{
    // Replaces the pointer registered by the constructor, so that it does not outlive this object.
    setProductKind(PRODUCT_KIND_INSTALLER, nullptr);
}

// Returns FALSE on success as well as on failure: the run is already over by then, so no main
// message loop is to start. The outcome travels in exitCode_, not in the return value.
BOOL CInstallerApp::InitInstance()
{
    LogPrintf(u"InitInstance");
    setClickSound(false);
    installWindowHooks();
    Run run;
    if (!parseCommandLine(run))
        return FALSE;
    LogPrintf(u"ParseOptions");
    // A person at a display sees the device, its boxes and the wizard; a run without windows
    // needs none.
    const char* display = std::getenv("DISPLAY");
    if (!run.options.silent && display != nullptr && *display != '\0')
        run.liveView.started = platform::ui::startLiveView();
    // Answered before a controller or project exists, but after the live view is started, because
    // the answer may be shown in a box.
    if (run.options.queryVersionInfo) {
        answerVersionQuery(run);
        return FALSE;
    }
    const InstallerOptions& options = run.options;
    // These modes drop the configuration file. This must happen before the controller is built
    // from run.options. For example, an uninstall combined with CONFIG_MODE_USE becomes
    // CONFIG_MODE_NONE, so loadAdministrativeData is not called on account of the configuration
    // file.
    if (options.checkForUpdates || options.uninstallMode || options.createBackup || options.noWelcome ||
        options.updateMode != UPDATE_MODE_NONE)
        run.options.configMode = CONFIG_MODE_NONE;
    if (options.takeTimes)
        enableTimingTrace(1);
    switchOffTaskbarTopmost();
    if (options.showMessageForDebug)
        AfxMessageBox(u"Message", MB_OK);

    // One object serves as both the input and the output side, so both work on the same device
    // access.
    auto hal = std::make_shared<LocalHal>();
    run.halIn = hal;
    run.halOut = hal;
    LogPrintf(u"Hal set");
    run.controller = std::make_shared<InstallerController>(run.options, run.halIn, run.halOut);
    setCurrentController(run.controller.get());
    installControllerServices(*run.controller);
    // A silent run leaves run.questions null; QuestionsParent checks for that.
    if (!options.silent) {
        run.questions = std::make_shared<WizardQuestions>();
        run.questions->setOwner(run.controller.get());
        run.controller->setQuestions(run.questions);
        LogPrintf(u"Device dpi set to %d", kDisplayScale);
        run.controller->setDisplayScale(kDisplayScale);
    }
    if (!loadProject(run))
        return FALSE;
    applyColourScheme(run);
    // The id is kept because runSilentOrWizard compares it with the controller's language for an
    // uninstall or backup, and loads the translation again if they differ.
    run.languageId = loadTranslation(run, run.controller->chooseDefaultLanguage());
    if (!handleWaitingOptions(run))
        return FALSE;

    LogPrintf(u"Going to start");
    int code = 0;
    if (!run.controller->initialize(code)) {
        LogFailureReason(u"The installer controller did not start (%d)", code);
        // This one code is left to the log and the exit code; the others also bring up a box.
        if (code != InstallerController::kInitProgramWithoutLog)
            showStartupError(getTitle(*run.controller, false), code);
        setExitCode(code);
    } else {
        applyColourScheme(run);
        LogPrintf(u"Installer controller started");
        run.wizardResult = runSilentOrWizard(run);
    }
    // Also reached when initialize failed. The wizard's result can clear launcherMessage
    // beforehand, for a reboot or for a program started at the end.
    if (run.launcherMessage && run.controller->notifyStationLauncher())
        InstallerController::notifyLauncher();
    return FALSE;
}

bool CInstallerApp::parseCommandLine(Run& run)
{
    if (!ParseOptions(CString(m_lpCmdLine), run.options, run.payloadPath)) {
        LogFailureReason(u"The command line is not understood: %s", m_lpCmdLine);
        setExitCode(EXIT_BAD_COMMAND_LINE);
        return false;
    }
    // The files and folders the user names may lie in the program's host folder ("\Host").
    const InstallerOptions& options = run.options;
    // The list holds pointers because an initializer_list of CString would copy each string.
    for (const CString* typed : std::initializer_list<const CString*> {
                 &run.payloadPath, &options.configFile, &options.createBackupFirst, &options.createBackupSecond,
                 &options.updateInfoFolder, &options.emptyInstallerPath}) {
        if (!typed->IsEmpty())
            platform::allowHostPathFromCommandLine(typed->GetString());
    }
    return true;
}

void CInstallerApp::answerVersionQuery(const Run& run)
{
    const CString version = getProductVersionText();
    if (!run.options.silent) {
        const CString text =
                translateAndFormat("Version {1}", version) + translateAndFormat(" (build {1})", getProductBuildText());
        AfxMessageBox(text, MB_OK);
    }
    // Recorded as an answer, so a version such as 520 does not count as a failure in
    // isFailureExit.
    setAnswerCode(versionWeight(version));
}

bool CInstallerApp::loadProject(Run& run)
{
    int code = 0;
    if (!run.controller->loadProject(run.payloadPath, code)) {
        // Without a payload path the log names the program's own path instead.
        const CString& from = run.payloadPath.IsEmpty() ? run.controller->getProgramPath() : run.payloadPath;
        LogFailureReason(u"The project was not loaded from %s (%d)", from.GetString(), code);
        showStartupError(u"TARVEN Installer", code);
        setExitCode(code);
        return false;
    }
    LogPrintf(u"InstallData loaded");
    return true;
}

// A theme of -1 leaves the current colours alone, and 7 takes the separate path through
// setOwnBrandSkin. InitInstance calls this twice, before and after the controller is initialized,
// so it must bear repetition.
void CInstallerApp::applyColourScheme(Run& run)
{
    const std::int32_t theme = run.controller->getInstallData()->getProperties().getBackgroundTheme();
    if (theme == -1)
        return;
    if (theme == 7)
        setOwnBrandSkin(false);
    else
        switchColorScheme(theme);
}

// Language 0 loads nothing. The id is handed back unchanged so that the caller can store it.
std::uint16_t CInstallerApp::loadTranslation(Run& run, std::uint16_t languageId)
{
    if (languageId != 0)
        loadInstallerTranslation(*run.controller, languageId);
    LogPrintf(u"Translation loaded");
    return languageId;
}

int CInstallerApp::ExitInstance()
{
    const int framework = CWinApp::ExitInstance();
    // Some runs record no code, for example a plain installation finished in the wizard without
    // failure. They return the framework's value and write no console line.
    if (!exitCodeSet_)
        return framework;
    if (exitCode_ != 0)
        writeConsoleLine("An error occurred during installation process.\n");
    else
        writeConsoleLine("[" + localClockText() + "] Installation done correctly.\n");
    return exitCode_;
}

int CInstallerApp::versionWeight(const CString& text)
{
    const std::u16string& s = text.str();
    size_t at = 0;
    while (at < s.size() && (s[at] == u' ' || s[at] == u'\t' || s[at] == u'\r' || s[at] == u'\n'))
        ++at;
    int weight = 100;
    int sum = 0;
    for (;;) {
        const size_t start = at;
        long long number = 0;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
            number = number * 10 + (s[at] - u'0');
            // Capping after each digit keeps the next multiplication by 10 within long long,
            // however many digits follow.
            if (number > 0x7FFFFFFF)
                number = 0x7FFFFFFF;
            ++at;
        }
        // No digit here ends the sum: an empty text or "v5" gives 0, and "5." gives 500.
        if (at == start)
            break;
        // The product and sum are formed in long long and capped before the cast, so a huge number
        // gives 0x7FFFFFFF instead of wrapping.
        sum = static_cast<int>(std::min<long long>(sum + weight * number, 0x7FFFFFFF));
        weight /= 10;
        if (at >= s.size() || s[at] != u'.')
            break;
        ++at;
    }
    return sum;
}
