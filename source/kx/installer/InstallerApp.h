// The installer application: one object per process. InitInstance does the whole run (the command
// line, the device access, the controller, the project, then a command-line mode, the run without
// windows or the wizard) and records the exit code; ExitInstance writes the run's console line and
// returns the code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CWinApp.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source_vk/vkutils/ProductResources.h"

class CInstallerWizard;
class HalInterface;
class InstallerController;
class WizardQuestions;

// Exit codes of a run that the modes record (the rest are the modes' own numbers).
constexpr int EXIT_BAD_COMMAND_LINE = -1;
constexpr int EXIT_CONFIG_NOT_WRITABLE = -2;  // also the wizard cancelled under use_config
constexpr int EXIT_WAIT_GIVEN_UP = -3;
constexpr int EXIT_WIZARD_UNAVAILABLE = -4;  // no input can reach a wizard, or it could not be made
constexpr int EXIT_SILENT_FAILED = 1;
constexpr int EXIT_MIN_VERSION_QUERY = 3;
constexpr int EXIT_NO_DEVICE = 100;  // the device root is no folder this run can use: nothing can be read
constexpr std::int32_t EXIT_UPDATE_CHECK_FAILED = 0x40000000;
constexpr std::int32_t EXIT_UPDATE_FOLDER_MISSING = 0x10000000;

class CInstallerApp : public CWinApp, public ProductResources {
public:
    CInstallerApp();
    ~CInstallerApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    HBITMAP getProductLogoBitmap(int flag) override;
    HINSTANCE getProductResourceModule(int kind, int& iconId) override;

    // The modal run of the wizard, replaced by tests that end it with a result of their choice;
    // empty: the dialog's own modal run.
    using WizardModalRun = std::function<INT_PTR(CInstallerWizard& wizard)>;
    static void setWizardModalRun(WizardModalRun run);

    // A box captioned with the installer's title, owned by the wizard or the foreground window.
    int showAppMessage(const CString& text, UINT style);
    // The text of a start-up failure code in an error box.
    static void showStartupError(const CString& caption, int code);
    // Whether the file can be written through the input side; a file made for the test is removed
    // again, an existing one is left as it was.
    static bool canCreateConfigFile(InstallerController& controller, const CString& path);
    // Waits while the named object exists, asking every 10 s whether to go on; false when the
    // answer was to stop waiting.
    bool confirmWaitForShutdown(InstallerController& controller, const CString& name);
    // The check_for_updates run; records its bit set as the exit code.
    void runUpdateCheck(InstallerController& controller);
    // Starts the program the run installed; true when the device access started it.
    static bool startInstalledProgram(InstallerController& controller);
    // "5.2 alpha" -> 520: the first three dotted numbers weighted 100, 10 and 1.
    static int versionWeight(const CString& text);

    bool hasExitCode() const { return exitCodeSet_; }
    std::int32_t getExitCode() const { return exitCode_; }
    // The run ends in a failure: a code other than 0 that is not an answer (the version queries,
    // the offers of the update check).
    bool isFailureExit() const { return exitCodeSet_ && exitCode_ != 0 && !exitCodeAnswers_; }

private:
    // The run's objects, released in reverse order of creation when the run ends.
    struct Run;
    void setExitCode(std::int32_t code)
    {
        exitCode_ = code;
        exitCodeSet_ = true;
        exitCodeAnswers_ = false;
    }
    // A code that answers a query rather than reporting a failure.
    void setAnswerCode(std::int32_t code)
    {
        setExitCode(code);
        exitCodeAnswers_ = true;
    }
    bool parseCommandLine(Run& run);
    void answerVersionQuery(const Run& run);
    bool loadProject(Run& run);
    void applyColourScheme(Run& run);
    std::uint16_t loadTranslation(Run& run, std::uint16_t languageId);
    bool handleWaitingOptions(Run& run);
    void waitForEmptyInstaller(Run& run);
    bool runCommandLineMode(Run& run);
    bool loadAdministrativeData(Run& run);
    int runSilentOrWizard(Run& run);
    int runWizard(Run& run);
    // What the wizard's result leads to: the exit code, the reboot, the program's start.
    void applyWizardResult(Run& run, int result);

    std::int32_t exitCode_ = 0;
    bool exitCodeSet_ = false;
    bool exitCodeAnswers_ = false;
};

// The current controller of the run; null outside one.
InstallerController* getCurrentController();
