// The application's boxes, its resources for the toolkit, and the update-check run.
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source/kx/instlogic/pages/UpdateCheckWorker.h"
#include "source/kx/instlogic/update/UpdateInfo.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The texts of the start-up failure codes.
const char* startupErrorText(int code)
{
    // The codes arrive from loading the project, initializing the controller and loading the
    // administrative data. The English text returned here is what showStartupError hands to the
    // translation, so changing the wording also changes the text that is looked up.
    switch (code) {
    case 100:
        return "Error reading file.";
    case 200:
        return "Error locating resources.";
    case 201:
        return "Failed CRC comparison.";
    case 202:
        return "Error reading resources.";
    case 205:
        return "Cannot find or open the specified administrative log file.";
    case 206:
        return "The administrative log file format is not compatible with this installer.";
    case 207:
        return "Error reading installer information.";
    case 209:
        return "The application may be installed only on 64bit OS";
    case 210:
        return "The application may be installed only on 32bit OS";
    default:
        return "Undefined error.";
    }
}

// Product pictures by size class (QVGA, VGA class, IC).
constexpr ScreenIdTriple kLogoBitmaps {234, 235, 230};
constexpr ScreenIdTriple kProductIcons {213, 214, 215};

// The window class under which the boxes' owner is looked for first. No window of this system has
// it (the wizard is a dialog of the dialog class), so the boxes go to the foreground window.
constexpr const char16_t* kWizardWindowClass = u"TARVENInstallerWizard";

}  // namespace

// Can be called without a current controller, in which case a fixed caption is used. The return
// value is the button pressed; confirmWaitForShutdown compares it with IDYES.
int CInstallerApp::showAppMessage(const CString& text, UINT style)
{
    InstallerController* controller = getCurrentController();
    const CString caption = controller ? getTitle(*controller, true) : CString(u"TARVEN Installer");
    HWND owner = FindWindowW(kWizardWindowClass, nullptr);
    if (owner == nullptr)
        owner = GetForegroundWindow();
    // The box function takes no owner argument, so the owner has to be set before the call.
    setMessageParentWindow(owner);
    return toolkitMessageBoxNoParent(text, caption, style);
}

// The caller supplies the caption because the title depends on how far the run has come:
// loadProject passes a fixed text, later failures pass the controller's title.
void CInstallerApp::showStartupError(const CString& caption, int code)
{
    toolkitMessageBoxNoParent(xlateTextA(startupErrorText(code)), caption, MB_OK | MB_ICONERROR);
}

HBITMAP CInstallerApp::getProductLogoBitmap(int flag)
{
    HBITMAP bitmap = nullptr;
    // Only flag 0 has a picture, chosen by screen class from the module set in the constructor.
    // For another flag the result stays null.
    if (flag == 0)
        bitmap = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCE(pickForScreenType(kLogoBitmaps)));
    if (bitmap == nullptr)
        DBGCHK("");
    return bitmap;
}

HINSTANCE CInstallerApp::getProductResourceModule(int kind, int& iconId)
{
    // iconId is written for kind 1 only; otherwise the caller's value stays. The module returned
    // is the same for each kind.
    if (kind == 1)
        iconId = static_cast<int>(pickForScreenType(kProductIcons));
    return AfxGetResourceHandle();
}

// Fetches the bulletin, compares it with the installation, writes a report and returns the
// findings as bits: 1 for a newer version, 2 for changed features or a new installer, 0x8000000
// for a report that was not written. A newer version together with a new installer gives 3,
// recorded as an answer; if the report also fails, the code is 0x8000003, recorded as a failure.
void CInstallerApp::runUpdateCheck(InstallerController& controller)
{
    // Set first so that the return without a bulletin further down ends with a recorded 0. The
    // other paths overwrite it.
    setExitCode(0);
    const CString& folder = controller.getOptions().updateInfoFolder;
    bool isFolder = false;
    // The report folder is checked before anything is downloaded. An empty path is not looked up,
    // and isFolder starts as false, so an existing path must be positively reported as a folder.
    if (folder.IsEmpty() || !controller.getHalOut()->exists(folder, &isFolder) || !isFolder) {
        reportRunFailure(CString(u"The folder for the update report is missing: ") + folder);
        setExitCode(EXIT_UPDATE_FOLDER_MISSING);
        return;
    }
    PagePrerequisitesLogic logic(controller, controller.getDownloader());
    // The worker hears the logic from the start: the connection check already asks for the
    // bulletin.
    UpdateCheckWorker worker(logic);
    if (!logic.checkInternetConnection()) {
        reportRunFailure(u"The update check needs an internet connection");
        // The value lies above the positive range of int32_t, so it is written as unsigned and
        // cast; the stored code is negative.
        setExitCode(static_cast<std::int32_t>(0x80000000u));
        return;
    }
    if (!worker.run()) {
        CString text;
        text.Format(u"The update check received no bulletin (download result %d)",
                    static_cast<int>(worker.getResultCode()));
        reportRunFailure(text);
        setExitCode(EXIT_UPDATE_CHECK_FAILED);
        return;
    }
    controller.setOffline(false);
    // Comes before the bulletin, the feature tree and the installed log are read from the
    // controller below.
    controller.prepareForTarget(true);
    if (!controller.hasUpdateBulletin()) {
        LogPrintf(u"The update check found no bulletin");
        return;
    }
    CString installerText;
    Timestamp installerTime;
    // The flag is used twice: it sets bit 2 and is passed on to the report.
    const bool newInstaller =
            logic.getEmptyInstallerInfo(installerText, installerTime) && !worker.isInstallerUpdateOffered();
    std::int32_t code = 0;
    if (hasNewerVersion(controller.getUpdateBulletin().get(), controller))
        code |= 1;
    const auto root = controller.getFeatureRoot();
    // The marking call stands to the left of newInstaller on purpose of order: with the operands
    // swapped, a new installer would short-circuit it and the features would go unmarked before
    // the report is written. A null root skips the marking.
    if ((root && markChangedInstalledFeatures(*controller.getInstalledLog(), root)) || newInstaller)
        code |= 2;
    // A failed write adds its bit instead of returning, so the offers found so far stay in the
    // code.
    if (!controller.writeUpdateInfo(newInstaller, folder)) {
        reportRunFailure(CString(u"The update report was not written into ") + folder);
        code |= 0x8000000;
    }
    LogPrintf(u"The update check ends with 0x%08X", static_cast<unsigned>(code));
    // The offers alone answer the check; the report's bit is a failure.
    if ((code & 0x8000000) != 0)
        setExitCode(code);
    else
        setAnswerCode(code);
}
