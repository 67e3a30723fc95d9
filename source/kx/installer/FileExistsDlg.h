// The file-exists dialog: a file the installation would write is already there; overwrite it,
// skip it or rename, optionally for every later file too. Only its buttons end it.
#pragma once

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

constexpr UINT kFileExistsApplyToAll = 1123;
constexpr UINT kFileExistsText = 1124;
constexpr UINT kFileExistsOverwrite = 1125;
constexpr UINT kFileExistsSkip = 1126;
constexpr UINT kFileExistsRename = 1127;

class CFileExistsDlg : public CDlgBase {
public:
    CFileExistsDlg(const CString& path, CWnd* owner);

    BOOL OnInitDialog() override;
    void checkDialogSize() override;  // the deferred initialisation
    void OnCancel() override;
    // Whether "Apply to all" was checked when the dialog ended.
    bool isApplyToAll() const { return applyToAll_ != 0; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CString path_;
    int applyToAll_ = 0;
};
