// The files-in-use dialog: the programs that hold files the installation must replace, and the
// choice to retry, ignore (a reboot finishes the installation) or leave.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

class InstallerQuestions;

constexpr UINT kFileInUseExit = 1113;
constexpr UINT kFileInUseIgnore = 1114;
constexpr UINT kFileInUseRetry = 1115;
constexpr UINT kFileInUseList = 1116;
constexpr UINT kFileInUseText = 1117;

// A program holding a file; id 0 when it is not known (the name is shown alone then).
struct FileInUseProcess {
    DWORD processId = 0;
    CString name;
};

class CFileInUseDlg : public CDlgBase {
public:
    // `questions` confirms the exit; with `noExit` there is no Exit and Cancel means Retry.
    CFileInUseDlg(InstallerQuestions& questions, std::vector<FileInUseProcess> processes, bool noExit, CWnd* owner);

    BOOL OnInitDialog() override;
    void checkDialogSize() override;  // the deferred initialisation
    void OnCancel() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Ends with Exit when the user confirms leaving the installer.
    void onExit();

    InstallerQuestions& questions_;
    std::vector<FileInUseProcess> processes_;
    bool noExit_;
};
