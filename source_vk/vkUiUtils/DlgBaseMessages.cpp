// The dialog base's message boxes: its own, and the messages of a kind that the foundation
// library hands to the message-parent window.
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"

int CDlgBase::messageBox(LPCWSTR text, LPCWSTR caption, UINT flags, DWORD)
{
    return toolkitMessageBox(m_hWnd, text, caption, flags, MessageBoxOptions {});
}

LRESULT CDlgBase::onShowMessageOfKind(WPARAM kind, LPARAM lParam)
{
    const std::unique_ptr<CString> text = takeMessageOfKindText(lParam);
    if (text) {
        const int shown = static_cast<int>(kind);
        toolkitMessageBoxNoParent(*text, messageKindCaption(shown), messageKindStyle(shown));
    }
    return 0;
}
