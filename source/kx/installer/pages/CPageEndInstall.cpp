/*
 * Shows how a run ended and decides how the wizard closes. The texts and the title are looked up
 * from the wizard mode and the result number that the logic reports, except when a configuration
 * file was made, which has its own. Finish either posts the end message at once or has the logic
 * start the post-exit action, whose end comes back as the same message, so both ways meet in
 * onPostExitEnded. That handler chooses between reboot, launch and the next page. The logic
 * reports to the page from OnInitDialog on, and stopReports has to end this before the page goes.
 */
#include "source/kx/installer/pages/CPageEndInstall.h"

#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The OK picture of the toolkit's dialogs, by size class: the end page's close button.
constexpr ScreenIdTriple kEndPicture {11006, 13007, 11007};

const char* const kClickFinish = "Click 'Finish' to exit the wizard.";

// A run that skipped features still counts as a success for result 0, with a longer text. Result 2
// means "already up to date" only when nothing was skipped: 2 with copyFailed falls through to the
// failure text, as 1 and 3 do.
const char* maintenanceText(int result, bool copyFailed)
{
    if (result == 0)
        return copyFailed ? "Successfully finished performing maintenance of {1}.\n\nSome features have been skipped "
                            "due to an installation/download error. They can be installed afterwards.\n\nClick "
                            "'Finish' to exit the wizard."
                          : "Successfully finished performing maintenance of {1}.\n\nClick 'Finish' to exit the wizard.";
    if (result == 2 && !copyFailed)
        return "The program was already updated to the latest version.\n\nClick 'Finish' to exit the wizard.";
    return "Update of {1} installation was unsuccessful.\nClick 'Finish' to exit the wizard.";
}

// The text by wizard mode and result for every run but a finished installation; null for none.
const char* outcomePattern(int mode, int result, bool copyFailed)
{
    // The patterns are returned untranslated; getOutcomeText translates them and puts the program
    // name in place of {1}. It answers results 4 and 5 itself before it calls this.
    switch (mode) {
    case WIZARD_MODE_PREREQUISITES:
        return result == 1 ? "It is not possible to update the current installed version with this installer.\n"
                             "Please, uninstall the program and then execute this installer again."
                           : nullptr;
    case WIZARD_MODE_NEW_INSTALL:
    case WIZARD_MODE_CHANGE_DEVICE_INSTALL:
        // Null for result 0 is not seen by the user, because getOutcomeText builds the text of a
        // finished installation from several parts.
        return result != 0 ? "Installation failed.\nClick 'Finish' to exit the wizard." : nullptr;
    case WIZARD_MODE_UPDATE:
        if (result == 0)
            return "{1} was successfully updated.\n\nClick 'Finish' to exit the wizard.";
        if (result == 2)
            return "The program was already updated to the latest version.\n\nClick 'Finish' to exit the wizard.";
        return "Update of {1} installation was unsuccessful.\nClick 'Finish' to exit the wizard.";
    case WIZARD_MODE_UNINSTALL:
        return result != 0 ? "Uninstallation failed.\nClick 'Finish' to exit the wizard."
                           : "{1} was successfully removed from your device\n\nClick 'Finish' to exit the wizard.";
    case WIZARD_MODE_NEWER_INSTALLER:
        // The success text names the 'Start' button, so it must go with the same mode and result
        // for which getNextCaption returns "Start".
        return result != 0 ? "Failed to download the installer of the new version.\nClick 'Finish' to exit the wizard."
                           : "The installer of the new version has been downloaded.\n\nClick 'Start' to begin the "
                             "installation.";
    case WIZARD_MODE_FULL_BACKUP:
        if (result == 0)
            return "The backup operation has successfully completed.\n\nTo restore a backup, please run Tarven "
                   "Installer again and select 'Restore from backup'.\nClick 'Finish' to exit the wizard.";
        // Result 3 is the canceled run, as the titles below show. Backup has a text of its own for
        // it.
        if (result == 3)
            return "Backup operation terminated by user.\n\nClick 'Finish' to exit the wizard.";
        return "An error occurred while executing the backup operation.\n\nClick 'Finish' to exit the wizard.";
    case WIZARD_MODE_ADD_REMOVE:
    case WIZARD_MODE_CHANGE:
    case WIZARD_MODE_REPAIR_BROKEN:
    case WIZARD_MODE_REPAIR:
        return maintenanceText(result, copyFailed);
    default:
        return nullptr;
    }
}

// The page title by wizard mode and result; null for a pair without one.
const char* titleFor(int mode, int result)
{
    // A row serves two modes; one that serves a single mode names it twice, as {5, 5}.
    struct Row {
        int modes[2];
        const char* texts[5];  // results 0 to 3, then 4 and 5
    };
    static const Row rows[] = {
            {{1, 1}, {nullptr, "Installation failed", nullptr, nullptr, nullptr}},
            {{2, 2}, {"Installation completed", "Installation failed", "Installation completed", "Installation canceled", nullptr}},
            {{3, 4}, {"Update completed", "Update failed", "Update completed", "Update canceled", "Update failed"}},
            {{5, 5}, {"Uninstallation completed", "Uninstallation failed", "Uninstallation completed", "Uninstallation canceled", nullptr}},
            {{8, 8}, {"Download completed", "Download failed", "Download failed", "Download canceled", nullptr}},
            {{9, 10}, {"Repair completed", "Repair failed", "Repair completed", "Repair canceled", nullptr}},
            {{11, 11}, {"Backup completed", "Backup failed", "Backup completed", "Backup canceled", nullptr}},
            {{6, 7}, {"Maintenance completed", "Maintenance failed", "Maintenance completed", "Maintenance canceled", "Maintenance failed"}},
    };
    // Without this check a negative result would read before the array, and one above 5 would
    // borrow the text meant for 4 and 5.
    if (result < 0 || result > 5)
        return nullptr;
    for (const Row& row : rows) {
        // Results 4 and 5 share the last column: mode 3 with result 5 reads texts[4], "Update
        // failed". Mode 5 with result 4 finds null there, and getPageTitle makes an empty title of
        // it.
        if (mode == row.modes[0] || mode == row.modes[1])
            return row.texts[result < 4 ? result : 4];
    }
    return nullptr;
}

}  // namespace

// The device's 116 to 118 and 112, past the toolkit's templates.
DialogTemplateIds endPageTemplates()
{
    return makeDialogTemplateIds(2117, 2116, 2118, 2112);
}

BEGIN_MESSAGE_MAP(CPageEndInstall, CWizardPage)
ON_MESSAGE(kPostExitEndedMessage, onPostExitEnded)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPageEndInstall::CPageEndInstall(PageEndInstallLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, endPageTemplates(), wizard), endLogic_(logic)
{
}

CPageEndInstall::~CPageEndInstall()
{
    // A page deleted without beforeDestroy would otherwise stay registered as the logic's
    // observer.
    stopReports();
}

void CPageEndInstall::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    // refreshPage ticks and shows these controls, so they have to be bound before it runs.
    DDX_Control(exchange, kEndOutcomeId, outcome_);
    DDX_Control(exchange, kEndPostActionId, postAction_);
    DDX_Control(exchange, kEndLaunchId, launch_);
}

BOOL CPageEndInstall::OnInitDialog()
{
    const BOOL answer = CWizardPage::OnInitDialog();
    // Opened before the page registers as observer, because postExitEnded posts through this
    // window and has to find it ready from the first report on.
    reportWindow_.open(m_hWnd);
    startLogicReports([this] { endLogic_->setObserver(this); });
    return answer;
}

void CPageEndInstall::stopReports()
{
    // Clearing the registration waits for a report in progress; a page whose logic went with a
    // page change has nothing to clear.
    stopLogicReports([this] { endLogic_->setObserver(nullptr); });
    // Closed after the registration is cleared, so that no report is still on its way to it.
    reportWindow_.close();
}

void CPageEndInstall::beforeDestroy()
{
    stopReports();
}

bool CPageEndInstall::isMakingConfig() const
{
    // Without a wizard the answer is false, and the page behaves as for an ordinary run.
    return getWizard() && getWizard()->getController().getOptions().configMode == CONFIG_MODE_MAKE;
}

// More than a getter: for a finished installation it also stores the post-exit action in
// postExitAction_ and shows its check box, which onNext reads later. The special cases come first:
// configuration making, then results 4 and 5 whatever the mode, then the pattern by mode, and last
// the text put together for an installation.
CString CPageEndInstall::getOutcomeText()
{
    if (!endLogic_ || !getWizard())
        return CString();
    int mode = 0;
    int result = 0;
    endLogic_->getResult(mode, result);
    const CString program = getWizard()->getProgramName();
    if (isMakingConfig()) {
        const CString file = getWizard()->getController().getOptions().configFile;
        return result == 0 ? translateAndFormat("Administrative log file {1} correctly saved.", file)
                           : translateAndFormat("Error saving administrative log file: {1}", file);
    }
    // The two rollback results are tested before the mode, since outcomePattern would give an
    // update with result 4 or 5 the plain failure text and lose what became of the old program.
    if (result == 4)
        return translateAndFormat("Update of {1} installation was unsuccessful.\nIt was not possible to rollback to "
                                  "the previous installed program.\nClick 'Finish' to exit the wizard.",
                                  program);
    if (result == 5)
        return translateAndFormat("Update of {1} installation was unsuccessful.\nThe program has been successfully "
                                  "rolled back to the previous state.\nClick 'Finish' to exit the wizard.",
                                  program);
    const bool copyFailed = endLogic_->getCopyFailed();
    const bool installed = (mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL) && result == 0;
    if (!installed) {
        const char* pattern = outcomePattern(mode, result, copyFailed);
        return pattern ? translateAndFormat(pattern, program) : CString();
    }
    CString text = translateAndFormat("{1} was successfully installed on your device.\n\n", program);
    if (copyFailed)
        text += xlateTextA("Some features have been skipped due to an installation/download error. They can be "
                           "installed afterwards.\n");
    // Values other than 1 and 2 add no line about the backup.
    const int restore = endLogic_->getRestoreResult();
    if (restore == 1)
        text += xlateTextA("Some files of the full backup couldn't be restored\n\n");
    else if (restore == 2)
        text += xlateTextA("All files of the full backup were successfully restored\n\n");
    // This affects the wording alone; whether the device reboots is decided by finish() in
    // onPostExitEnded.
    text += endLogic_->isRomDiskDevice() ? xlateTextA("Click 'Finish' to exit the wizard and reboot the total station.")
                                         : xlateTextA(kClickFinish);
    CString prompt;
    bool checked = false;
    // When there is no action the box keeps the cleared state refreshPage gave it, so onNext goes
    // straight to the end.
    if (endLogic_->getPostExitAction(postExitAction_, prompt, checked)) {
        postAction_.SetWindowText(xlateText(prompt.GetString()));
        postAction_.setCheck(checked ? 1 : 0, 0);
        postAction_.ShowWindow(SW_SHOW);
    }
    return text;
}

void CPageEndInstall::refreshPage()
{
    // Cleared before the outcome text is built, because getOutcomeText may tick the box again; the
    // other order would undo that.
    postAction_.setCheck(0, 0);
    setItemText(kEndOutcomeId, getOutcomeText());
    if (CInstallerWizard* wizard = getWizard())
        wizard->getTitleBar().setSlotBitmap('Z', static_cast<int>(pickForScreenType(kEndPicture)),
                                            AfxGetResourceHandle());
    CString name;
    if (endLogic_ && endLogic_->getLaunchName(name)) {
        launch_.SetWindowText(translateAndFormat("Launch {1}", name));
        // Ticked by default, so Finish starts the program unless the user clears the box. A box
        // that was not shown does not count in onPostExitEnded.
        launch_.setCheck(1, 0);
        launch_.ShowWindow(SW_SHOW);
    }
    CWizardPage::refreshPage();
}

CString CPageEndInstall::getNextCaption()
{
    int mode = 0;
    int result = 0;
    if (endLogic_)
        endLogic_->getResult(mode, result);
    return xlateText(mode == WIZARD_MODE_NEWER_INSTALLER && result == 0 ? u"Start" : u"Finish");
}

CString CPageEndInstall::getPageTitle()
{
    if (isMakingConfig())
        return xlateText(u"Administrative config");
    int mode = 0;
    int result = 0;
    // Without a logic both values stay 0, a mode that no row of titleFor has, so the title is
    // empty.
    if (endLogic_)
        endLogic_->getResult(mode, result);
    const char* title = titleFor(mode, result);
    return title ? xlateTextA(title) : CString();
}

bool CPageEndInstall::handleCancel()
{
    // Takes the same way as Finish, so a ticked post-exit action runs on Cancel too. Once that
    // action has started, Cancel does nothing more.
    if (!postExitStarted_)
        onNext();
    return true;
}

// Returns false on every path: moving on is left to onPostExitEnded, which runs when the posted
// message is handled.
bool CPageEndInstall::onNext()
{
    // Keeps a second Finish or Cancel from starting the action twice. The flag is not set back
    // after the action ends.
    if (postExitStarted_)
        return false;
    if (isMakingConfig() || !endLogic_ || !postAction_.isChecked()) {
        // With no action to run, the page sends itself the message of a successful one, so
        // finish() is called on this path as well.
        PostMessage(kPostExitEndedMessage, 1, 0);
        return false;
    }
    // The wizard stays out of the way while the action runs; onPostExitEnded restores it.
    if (CInstallerWizard* wizard = getWizard())
        wizard->ShowWindow(SW_MINIMIZE);
    // Set before the start, so that input handled while the action is being started already finds
    // it.
    postExitStarted_ = true;
    endLogic_->startPostExit({postExitAction_});
    return false;
}

void CPageEndInstall::postExitStarted()
{
    nextButton_.EnableWindow(FALSE);
    postAction_.EnableWindow(FALSE);
}

void CPageEndInstall::postExitEnded(bool succeeded)
{
    // The result travels as wParam, and the work on the windows is left to the thread that handles
    // the message.
    reportWindow_.post(kPostExitEndedMessage, succeeded ? 1 : 0);
}

LRESULT CPageEndInstall::onPostExitEnded(WPARAM succeeded, LPARAM)
{
    CInstallerWizard* wizard = getWizard();
    // A posted message can be handled late, when the wizard is closing or the page's logic has
    // been replaced. endLogic_ is a plain pointer that this class does not reset, so it is used
    // only after isLogicCurrent has confirmed it.
    if (!wizard || !wizard->m_hWnd || !endLogic_ || !isLogicCurrent())
        return 0;
    wizard->ShowWindow(SW_RESTORE);
    bool reboot = false;
    endLogic_->finish(succeeded != 0, reboot);
    // A reboot goes before a launch: when finish() asks for one, a ticked launch box is ignored.
    if (reboot)
        wizard->endWizard(kWizardResultReboot);
    else if (launch_.m_hWnd && launch_.IsWindowVisible() && launch_.isChecked())
        wizard->endWizard(kWizardResultLaunch);
    else
        wizard->PostMessage(kWizardNextPageMessage, 0, 0);
    return 0;
}

void CPageEndInstall::OnLButtonDown(UINT, CPoint)
{
    // While the action runs, a click on the page minimizes a wizard that the user has brought back
    // up.
    if (postExitStarted_ && getWizard())
        getWizard()->ShowWindow(SW_MINIMIZE);
}
