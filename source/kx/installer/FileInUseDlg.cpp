/*
 * Lists the processes that keep files locked and ends with the id of the chosen button (Retry,
 * Ignore or Exit) as the dialog's result. The flag noExit_, fixed at construction, decides whether
 * leaving is possible: it governs the title bar, the Exit button and what Cancel means. Without
 * the flag, Cancel and the Exit button both go through onExit, so neither can leave without the
 * confirmation.
 */
#include "source/kx/installer/FileInUseDlg.h"

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {
const DialogTemplateIds kFileInUseTemplates = makeDialogTemplateIds(1170, 1171, 1172, 1169);

// A known id is appended to the name: "editor.exe" with id 412 gives "editor.exe (PID: 412)".
CString processLine(const FileInUseProcess& process)
{
    if (process.processId == 0)
        return process.name;
    CString line;
    line.Format(u" (PID: %d)", static_cast<int>(process.processId));
    return process.name + line;
}
}  // namespace

CFileInUseDlg::CFileInUseDlg(InstallerQuestions& questions, std::vector<FileInUseProcess> processes, bool noExit,
                             CWnd* owner)
    : CDlgBase(kFileInUseTemplates, owner), questions_(questions), processes_(std::move(processes)), noExit_(noExit)
{
    clearTitleClose();
    if (noExit_)
        clearTitleCancel();
    else
        setTitleCancelAsClose();
}

BOOL CFileInUseDlg::OnInitDialog()
{
    CDlgBase::OnInitDialog();
    if (noExit_)
        showItem(kFileInUseExit, SW_HIDE);
    // With no process to name, the list is hidden and the text is replaced by a general one that
    // asks the user to close all applications.
    if (processes_.empty()) {
        showItem(kFileInUseList, SW_HIDE);
        setItemText(kFileInUseText,
                    xlateTextA("Some files that should be updated are locked. Close all the applications and then "
                               "click Retry or click Ignore to continue the setup. If you select ignore a reboot will "
                               "be required at the end of the setup."));
        return TRUE;
    }
    if (CWnd* list = getControl(kFileInUseList)) {
        for (const FileInUseProcess& process : processes_) {
            const CString line = processLine(process);
            ::SendMessageW(list->m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
        }
    }
    return TRUE;
}

void CFileInUseDlg::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    // Posted, not sent, so the activation is handled only after the current message has been
    // processed.
    PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
}

void CFileInUseDlg::OnCancel()
{
    // Where leaving is not allowed, Cancel gives the same result as the Retry button and asks
    // nothing.
    if (noExit_)
        EndDialog(kFileInUseRetry);
    else
        onExit();
}

BOOL CFileInUseDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kFileInUseIgnore:
            EndDialog(kFileInUseIgnore);
            return TRUE;
        case kFileInUseRetry:
            EndDialog(kFileInUseRetry);
            return TRUE;
        case kFileInUseExit:
            onExit();
            return TRUE;
        default:
            break;
        }
    }
    return CDlgBase::OnCommand(wParam, lParam);
}

void CFileInUseDlg::onExit()
{
    // If the user declines, EndDialog is not called and the dialog stays open for another choice.
    if (questions_.confirmExit())
        EndDialog(kFileInUseExit);
}
