/*
 * Fits a combo box's edit field to its drop button: a size change first takes its normal course,
 * then the width is corrected.
 */
#include "source_vk/vkUiUtils/controls/CZelComboEdit.h"

#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "zellibs/zelutils/log/Log.h"

BEGIN_MESSAGE_MAP(CZelComboEdit, CSuggestionEdit)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CZelComboEdit::CZelComboEdit(CZelButton* dropButton) : dropButton_(dropButton)
{
    if (!dropButton_)
        DBGCHK("combo edit without a drop button");
}

void CZelComboEdit::OnSize(UINT, int, int)
{
    Default();
    if (!dropButton_ || !dropButton_->m_hWnd)
        return;
    RECT button {};
    RECT edit {};
    dropButton_->GetWindowRect(&button);
    GetWindowRect(&edit);
    if (button.left != edit.right) {
        // An edit from 10 to 110 with the button at 92 becomes 100 + 92 - 110 = 82 wide, and the
        // edges then meet.
        SetWindowPos(nullptr, 0, 0, edit.right - edit.left + button.left - edit.right, edit.bottom - edit.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
