/*
 * Asks what to do with a file that is already there and returns the answer as the id of the
 * pressed button, 1125 to 1127, through EndDialog. OnCancel is empty, so the caller gets one of
 * these ids from the user's choice; isApplyToAll then tells whether it covers later files.
 */
#include "source/kx/installer/FileExistsDlg.h"

#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/installer/WizardTexts.h"

namespace {
const DialogTemplateIds kFileExistsTemplates = makeDialogTemplateIds(1181, 1182, 1183, 1180);
}

CFileExistsDlg::CFileExistsDlg(const CString& path, CWnd* owner) : CDlgBase(kFileExistsTemplates, owner), path_(path)
{
    clearTitleClose();
    clearTitleCancel();
}

BOOL CFileExistsDlg::OnInitDialog()
{
    CDlgBase::OnInitDialog();
    setItemText(kFileExistsText,
                translateAndFormat("The file {1} already exists.\n\nWhat do you want to do with it?", path_));
    return TRUE;
}

void CFileExistsDlg::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
}

void CFileExistsDlg::OnCancel()
{
    // One of the three answers must be chosen: the title bar's Cancel and Escape do nothing.
}

BOOL CFileExistsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED
        && (id == kFileExistsOverwrite || id == kFileExistsSkip || id == kFileExistsRename)) {
        // Read while the check box still exists: once the dialog has ended its window is gone, and
        // the caller can ask only this member.
        applyToAll_ = isItemChecked(kFileExistsApplyToAll) ? 1 : 0;
        EndDialog(static_cast<int>(id));
        return TRUE;
    }
    return CDlgBase::OnCommand(wParam, lParam);
}
