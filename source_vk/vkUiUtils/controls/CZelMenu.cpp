#include "source_vk/vkUiUtils/controls/CZelMenu.h"

CZelMenu::CZelMenu(int minimumWidth) : minimumWidth_(minimumWidth) { }
CZelMenu::~CZelMenu() = default;
BOOL CZelMenu::appendItem(UINT, UINT_PTR, LPCWSTR) { return FALSE; }
BOOL CZelMenu::appendSeparator(int) { return FALSE; }
bool CZelMenu::loadFrom(CMenu*) { return false; }
void CZelMenu::MeasureItem(LPMEASUREITEMSTRUCT) { }
void CZelMenu::DrawItem(LPDRAWITEMSTRUCT) { }
bool CZelMenu::isLast(size_t) const { return false; }
int trackMenu(CMenu*, UINT, int, int, CWnd*, int) { return 0; }
int trackMenu(CMenu* source, UINT flags, int x, int y, CWnd* owner) { return trackMenu(source, flags, x, y, owner, 0); }
