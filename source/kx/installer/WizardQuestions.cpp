/*
 * Puts the installer's questions to the user as boxes and dialogs, or leaves them to the silent
 * base class when no box can be shown. Most questions build a translated text and pass through
 * askYesNo and askUser, which pick the caption and the owner window; the file questions open
 * dialogs of their own and map the result to the caller's constants. The wizard pointer is shared
 * state behind a mutex: it is set through setParentDialog, and while it is null the owner is
 * searched for among the open windows.
 */
#include "source/kx/installer/WizardQuestions.h"

#include <memory>

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/FileExistsDlg.h"
#include "source/kx/installer/FileInUseDlg.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// No default button is named, so the first one, Yes, is the default and Enter accepts the
// question.
constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION;

// Where no box can take input, each question is answered as a run without windows answers it.
bool boxesShown()
{
    // Asked anew for each question instead of being stored, so the answer follows the state at
    // that moment.
    return platform::ui::messageBoxesShown();
}

// The texts of the feature questions: the name between two pieces translated apart.
CString featurePieces(const char* first, const CString& feature, const char* second)
{
    // The feature name is inserted as it is, without translation. With "Maps",
    // askSkipFeatureInstall gives "An error occurred while installing the feature: Maps", followed
    // by the translated tail.
    return xlateTextA(first) + feature + xlateTextA(second);
}

// Starts with a line break because it follows directly after the feature's name; the download and
// the install question share it.
constexpr const char* kSkipFeatureTail =
        "\nThe installation of this feature can be skipped and retried in the future.\n\nDo you want to skip it and "
        "continue the installation?";

}  // namespace

void WizardQuestions::setParentDialog(CInstallerWizard* wizard)
{
    // The lock makes the change visible to questions asked from other threads. Pass null before
    // the wizard is destroyed, since the pointer is not owned here.
    std::lock_guard lock(mutex_);
    parentDialog_ = wizard;
}

CInstallerWizard* WizardQuestions::getParentDialog() const
{
    // The lock covers only the read of the pointer; it does not keep the wizard alive for the
    // caller afterwards.
    std::lock_guard lock(mutex_);
    return parentDialog_;
}

HWND WizardQuestions::wizardOwner() const
{
    // The lock is held during the call to the wizard too, so setParentDialog cannot swap or clear
    // the pointer halfway through.
    std::lock_guard lock(mutex_);
    return parentDialog_ ? parentDialog_->getQuestionOwner() : nullptr;
}

HWND WizardQuestions::findOwner() const
{
    // The wizard's own choice wins, and in that case the message parent is left as it was.
    if (HWND owner = wizardOwner())
        return owner;
    // Before the wizard (and after it): the installer's window by its class, else whatever is in
    // front; the toolkit's boxes without owner go to it.
    HWND window = FindWindowW(u"TARVENInstallerWizard", nullptr);
    if (!window)
        window = GetForegroundWindow();
    // Set even when neither search found a window, so a handle from an earlier question is
    // replaced by null.
    setMessageParentWindow(window);
    return window;
}

// The common path of the plain boxes; it returns the id of the pressed button. The short or long
// caption is chosen by the caller.
int WizardQuestions::askUser(const CString& text, UINT style, bool shortCaption)
{
    const CString caption = getCaption(shortCaption);
    HWND owner = wizardOwner();
    // The result of findOwner is dropped on purpose: the call matters for the message parent it
    // sets, which boxes without an owner use.
    if (!owner)
        findOwner();  // makes the message parent; the box itself gets no owner
    return showMessageBox(owner, text, caption, style);
}

bool WizardQuestions::askYesNo(const CString& text)
{
    // Anything but Yes counts as No, including a box that could not be shown and returned 0.
    return askUser(text, kQuestionStyle, true) == IDYES;
}

bool WizardQuestions::confirmExit()
{
    if (!boxesShown())
        return SilentInstallerQuestions::confirmExit();
    // The text names the program by the long caption, while askYesNo puts the short one on the
    // box.
    return askYesNo(translateAndFormat("Are you sure you want to exit {1}?", getCaption(false)));
}

bool WizardQuestions::askDowngrade(const CString& version)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askDowngrade(version);
    // The version fills {1} in the translated sentence, so a translation can place it where its
    // grammar needs it.
    return askYesNo(translateAndFormat("A more recent version is already installed.\nContinuing with this installation "
                                       "will downgrade the installed program to version {1}.\n\nDo you want to proceed?",
                                       version));
}

bool WizardQuestions::askRemoveInstalled(const CString& programName)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askRemoveInstalled(programName);
    return askYesNo(translateAndFormat("{1} has already been installed. Continuing with the installation will remove "
                                       "it.\n\nDo you want to continue?",
                                       programName));
}

bool WizardQuestions::askUseProxy()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askUseProxy();
    return askYesNo(xlateTextA("Proxy settings found. Do you want to use them?"));
}

bool WizardQuestions::askStopUpdateSearch()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askStopUpdateSearch();
    // Yes means stop here, whereas in askProceedOffline it means carry on; callers must not treat
    // true as "continue" throughout.
    return askYesNo(xlateTextA("Are you sure you want to stop the research for new updates?"));
}

bool WizardQuestions::askProceedOffline()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askProceedOffline();
    return askYesNo(xlateTextA("Without connecting to the update server you cannot install or update features.\nDo "
                               "you want to proceed anyway?"));
}

bool WizardQuestions::askDownloadRevision(const VersionNumber& revision)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askDownloadRevision(revision);
    // The revision is turned into text before it is put into the sentence; the silent answer gets
    // the number itself.
    return askYesNo(translateAndFormat("Revision number {1} is available.\n\nDo you want to download it?",
                                       versionToString(revision)));
}

bool WizardQuestions::askRevertRevision(const VersionNumber& revision)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askRevertRevision(revision);
    return askYesNo(translateAndFormat("A more recent revision is already installed.\n\nDo you want to revert to "
                                       "revision {1}?",
                                       versionToString(revision)));
}

bool WizardQuestions::askUpdateInstaller()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askUpdateInstaller();
    return askYesNo(xlateTextA("A new version of the installation manager has been released.\n\nDo you want to "
                               "update it?"));
}

int WizardQuestions::askFileExists(const CString& path, bool& applyToAll)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askFileExists(path, applyToAll);
    // A dialog needs a real owner, so the window from findOwner is used, even outside the wizard,
    // where askUser would pass null.
    CFileExistsDlg dialog(path, CWnd::FromHandle(findOwner()));
    const INT_PTR result = dialog.DoModal();
    // Read after the dialog has ended and whatever its result, so the tick also applies to a
    // rename.
    applyToAll = dialog.isApplyToAll();
    if (result == kFileExistsOverwrite)
        return kFileOverwrite;
    if (result == kFileExistsSkip)
        return kFileSkip;
    // Renaming is the answer for every other result, so a dialog closed in some other way does not
    // overwrite the existing file.
    return kFileRename;
}

bool WizardQuestions::askStopEulaDownload()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askStopEulaDownload();
    return askYesNo(xlateTextA("Are you sure you want to stop the EULA download in progress?"));
}

bool WizardQuestions::askRetryFeatureDownload(const CString& feature)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askRetryFeatureDownload(feature);
    // False stands for the No that the text announces as the end of the installation, unlike
    // askSkipFeatureDownload, where true skips the feature and goes on.
    return askYesNo(featurePieces("An error occurred while trying to download the feature: ", feature,
                                  "\n\nDo you want to try to download it again?\n\nChoosing No will abort "
                                  "installation."));
}

bool WizardQuestions::askResumeInstall()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askResumeInstall();
    // True resumes the installation; the text warns that No aborts it, so the caller has to treat
    // false as an abort and not as a skipped feature.
    return askYesNo(xlateTextA("An error occurred while installing features to the destination folder.\nDo you want "
                               "to resume installation?\n\nChoosing No will abort installation."));
}

bool WizardQuestions::askSkipFeatureDownload(const CString& feature)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askSkipFeatureDownload(feature);
    return askYesNo(featurePieces("An error occurred while trying to download the feature: ", feature,
                                  kSkipFeatureTail));
}

bool WizardQuestions::askSkipFeatureInstall(const CString& feature)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askSkipFeatureInstall(feature);
    return askYesNo(featurePieces("An error occurred while installing the feature: ", feature, kSkipFeatureTail));
}

bool WizardQuestions::askRetryUninstall()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askRetryUninstall();
    // Offers another try of the same uninstallation, while askForceUninstall offers one that may
    // leave files behind; the two are separate questions, and the caller decides their order.
    return askYesNo(xlateTextA("An error occurred while trying to uninstall the program.\n\nPlease make sure that the "
                               "application is not running and the destination folder isn't write-protected.\nDo you "
                               "want to retry the uninstallation?\n\nChoosing No will abort installation."));
}

bool WizardQuestions::askForceUninstall()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askForceUninstall();
    return askYesNo(xlateTextA("An error occurred while trying to uninstall the program.\n\nYou can force the "
                               "uninstallation but this could leave some file on your device.\nDo you want to force "
                               "the uninstallation?\n\nChoosing No will abort installation."));
}

bool WizardQuestions::askResumeUninstall()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askResumeUninstall();
    return askYesNo(xlateTextA("An error occurred while trying to uninstall the program.\n\nPlease make sure that your "
                               "device is correctly connected to your computer.\nDo you want to resume your "
                               "uninstallation?\n\nChoosing No will abort installation."));
}

bool WizardQuestions::askRollback()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askRollback();
    // No is not an abort here: as the text says, the program then stays as the update has left it.
    return askYesNo(xlateTextA("Do you want to rollback to your previous installation?\n\nChoosing No will leave the "
                               "program at the current update state."));
}

int WizardQuestions::askFilesInUse(const std::vector<CString>& lockingProcesses, bool noExit)
{
    if (!boxesShown())
        return SilentInstallerQuestions::askFilesInUse(lockingProcesses, noExit);
    // The question brings process names alone, so each entry's first field is filled with 0. The
    // order of the names is kept, and an empty list gives a dialog without processes.
    std::vector<FileInUseProcess> processes;
    processes.reserve(lockingProcesses.size());
    for (const CString& name : lockingProcesses)
        processes.push_back(FileInUseProcess {0, name});
    // The dialog receives this object as well as the list, so both the object and its wizard
    // pointer have to stay valid until DoModal returns.
    CFileInUseDlg dialog(*this, std::move(processes), noExit, CWnd::FromHandle(findOwner()));
    const INT_PTR result = dialog.DoModal();
    if (result == kFileInUseIgnore)
        return kFilesInUseIgnore;
    if (result == kFileInUseRetry)
        return kFilesInUseRetry;
    // Any result other than ignore or retry counts as exit, including a dialog that failed to
    // open.
    return kFilesInUseExit;
}

bool WizardQuestions::askReboot()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askReboot();
    // The owner is tested first because there may be none; the text then speaks of an
    // installation.
    const bool uninstalling = getOwner() && getOwner()->getWizardMode() == WIZARD_MODE_UNINSTALL;
    return askYesNo(xlateTextA(uninstalling ? "In order to complete the uninstallation, a system reboot is "
                                              "necessary.\n\nWould you like to reboot now?"
                                            : "In order to complete the installation, a system reboot is "
                                              "necessary.\n\nWould you like to reboot now?"));
}

void WizardQuestions::showMessage(const CString& text, int kind, bool shortCaption)
{
    // Runs before the test for boxes, so the base class handles the message in silent runs too.
    InstallerQuestions::showMessage(text, kind, shortCaption);
    if (!boxesShown())
        return;
    // Zero is MB_OK without a picture, which is what a kind other than the three below gets. The
    // icon flags leave the button type alone, so each message has a single OK button.
    UINT style = 0;
    if (kind == kInformation)
        style = MB_ICONINFORMATION;
    else if (kind == kWarning)
        style = MB_ICONEXCLAMATION;
    else if (kind == kError)
        style = MB_ICONSTOP;
    // The answer is ignored, since OK is the only button; the call still blocks until the user has
    // closed the box.
    askUser(text, style, shortCaption);
}

bool WizardQuestions::askInstallPcVersion()
{
    if (!boxesShown())
        return SilentInstallerQuestions::askInstallPcVersion();
    // True agrees to the PC version; without boxes the silent base class decides, as for the other
    // questions.
    return askYesNo(xlateTextA("Controller not found. Do you want to install the PC version?"));
}
