// The wizard's choice of where a newer installer is downloaded.
#include <cstdint>

#include "platform/ui/dialog/DialogApi.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/update/InstallerCopy.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// What to say about a folder that the check refused; null for the ratings that need no word.
const char16_t* refusalText(int rating)
{
    // STORAGE_SUITABLE and STORAGE_TIGHT are settled by the caller before it asks for a text, so
    // the default is left for ratings it does not know.
    switch (rating) {
    case STORAGE_UNKNOWN:
        return u"Cannot save the installer in the folder you have selected.\n\nPlease select a different folder";
    case STORAGE_TOO_SMALL:
        return u"There is no enough space to store the installer.\n\nPlease select a different folder";
    case STORAGE_NOT_WRITABLE:
        return u"The folder you have selected is read only.\n\nPlease select a different folder";
    default:
        return nullptr;
    }
}

}  // namespace

// Tries the controller's own choice of folder first and asks the user only if that is not plainly
// suitable. True means that prepareInstallerUpdate has been given the full path; false means that
// there is no new installer to save, no disk for it, or that the user gave up.
bool CInstallerWizard::saveNewInstaller()
{
    InstallerController& controller = *controller_;
    CString name;
    std::uint64_t size = 0;
    if (!controller.getNewInstallerNameAndSize(name, size))
        return false;
    const CString caption = getTitle(true);
    // Looked up again for each box, so that a box belongs to the page shown at that moment, or to
    // the wizard itself while no page has a window.
    auto owner = [this] { return pageDialog_ && pageDialog_->m_hWnd ? pageDialog_->m_hWnd : m_hWnd; };
    auto say = [&](const char16_t* text, UINT style) { return showMessageBox(owner(), xlateText(text), caption, style); };

    CString folder;
    int rating = STORAGE_UNKNOWN;
    controller.chooseInstallerLocation(size, folder, rating);
    if (rating == STORAGE_UNKNOWN) {
        say(u"There is no disk where to store the installer.", MB_ICONEXCLAMATION);
        return false;
    }
    // Other ratings, STORAGE_TIGHT included, go on to the dialog, which starts in the proposed
    // folder if there is one.
    if (rating == STORAGE_SUITABLE) {
        controller.prepareInstallerUpdate(joinPath(folder, name));
        return true;
    }
    for (;;) {
        OpenFileDlgBase dialog(false, nullptr, nullptr, u"Executable files (*.exe)|", 0,
                               folder.IsEmpty() ? nullptr : folder.GetString(), nullptr, name.GetString(), 0, nullptr,
                               static_cast<int>(OpenFileDlgBase::CHOOSE_FILE));
        if (dialog.DoModal() != IDOK) {
            // Cancelling the dialog is not yet an abort: any answer but Yes opens it again.
            if (say(u"Are you sure you want to abort the update?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
                return false;
            continue;
        }
        const CString path = dialog.getPath();
        // A file in the root folder has no folder part: its folder is the root.
        const CString folderPart = getFolderPath(path);
        // For a file directly in the root, rateStorage gets "\" instead of an empty path.
        const CString chosenFolder = folderPart.IsEmpty() ? CString(u"\\") : folderPart;
        // The user's folder is rated afresh with the same size, since the first rating was for the
        // controller's choice.
        const int checked = controller.rateStorage(chosenFolder, size);
        if (checked == STORAGE_SUITABLE) {
            // The dialog's whole path is used here, so a file name changed by the user is kept,
            // unlike the automatic case, which joins the folder with the original name.
            controller.prepareInstallerUpdate(path);
            return true;
        }
        if (checked == STORAGE_TIGHT) {
            // Yes saves there anyway; No chooses again.
            const int answer = say(u"The folder you have selected could not have enough space available.\n\n"
                                   u"Do you want to save the installer in that folder anyway?",
                                   MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES) {
                controller.prepareInstallerUpdate(path);
                return true;
            }
            continue;
        }
        // Either way the loop runs again and the dialog reopens; an unknown rating is only logged,
        // so the user sees no reason.
        if (const char16_t* text = refusalText(checked))
            say(text, MB_ICONEXCLAMATION);
        else
            LogPrintf(u"Installer folder %s: unknown rating %d", path.GetString(), checked);
    }
}
