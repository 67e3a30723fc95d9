#include "source/kx/installer/CCustomPageEdit.h"

IMPLEMENT_DYNAMIC(CCustomPageEdit, CZelEdit)

BOOL CCustomPageEdit::PreTranslateMessage(MSG* message)
{
    return CZelEdit::PreTranslateMessage(message);
}
