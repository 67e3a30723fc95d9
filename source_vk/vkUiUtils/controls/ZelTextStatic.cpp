/*
 * Sets a flag on a WM_SETTEXT with wParam 0 and answers it on request; later texts never clear it,
 * and Default handles every text.
 */
#include "source_vk/vkUiUtils/controls/ZelTextStatic.h"

IMPLEMENT_DYNAMIC(CZelTextStatic, CStatic)

BEGIN_MESSAGE_MAP(CZelTextStatic, CStatic)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(ZTS_IS_TEXT_SET_BY_PROGRAM, OnIsTextSetByProgram)
END_MESSAGE_MAP()

LRESULT CZelTextStatic::OnSetText(WPARAM wParam, LPARAM)
{
    if (wParam == 0)
        textSetByProgram_ = true;
    return Default();
}

LRESULT CZelTextStatic::OnIsTextSetByProgram(WPARAM, LPARAM)
{
    return textSetByProgram_ ? 1 : 0;
}
