/*
 * Builds and paints popup menus whose rows are drawn by the application. An appended item gets a
 * record in items_, and the menu stores that record's index as the item's data; when the system
 * asks for a row's size or painting, the index leads back to the text and flags. A plain menu is
 * shown by copying its items into a temporary menu of this kind, with submenus shared by handle,
 * and tracking that. Records are appended in menu order and must stay in step with the items, or
 * rows would show the wrong text.
 */
#include "source_vk/vkUiUtils/controls/CZelMenu.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/controls/SolidFill.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"

namespace {

constexpr UINT kMenuSeparatorFlags = MF_SEPARATOR | MF_OWNERDRAW;
constexpr int kMenuTextLimit = 255;
constexpr int kTextGap = 8;  // pixels between the check column and the text

}  // namespace

CZelMenu::CZelMenu(int minimumWidth) : minimumWidth_(minimumWidth)
{
    // If the bitmap cannot be loaded, the check sizes stay 0 and rows are laid out without a check
    // column.
    if (loadResourceBitmap(check_, pickForScreenType(ScreenIdTriple {13676, 15675, 13675}))) {
        BITMAP info {};
        check_.GetObject(sizeof(info), &info);
        checkWidth_ = info.bmWidth;
        checkHeight_ = info.bmHeight;
    }
    LOGFONTW look {};
    // A private copy of the dialog font; measuring and drawing both fall back to the shared one if
    // it could not be made.
    if (GetObjectW(getDialogFont(), sizeof(look), &look))
        font_.CreateFontIndirect(&look);
}

CZelMenu::~CZelMenu()
{
    if (!m_hMenu)
        return;
    // Destroying a menu also destroys the submenus attached to it, so the items are detached
    // first; RemoveMenu leaves submenus alive. A failed count is -1, a large unsigned value, hence
    // the second test, and the break prevents an endless loop when a removal fails.
    while (GetMenuItemCount() > 0 && GetMenuItemCount() != static_cast<UINT>(-1)) {
        if (!RemoveMenu(0, MF_BYPOSITION))
            break;
    }
}

BOOL CZelMenu::appendItem(UINT flags, UINT_PTR id, LPCWSTR text)
{
    const bool separator = (flags & MF_SEPARATOR) != 0;
    if (!separator && (!text || !*text))
        return FALSE;
    const size_t index = items_.size();
    items_.push_back(Item {flags | MF_OWNERDRAW, separator ? CString() : CString(text)});
    // For an owner-drawn item the text parameter carries application data, here the record's
    // index, which comes back as itemData.
    const BOOL appended = AppendMenu(flags | MF_OWNERDRAW, id, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(index)));
    if (!appended)
        items_.pop_back();  // the records stay one per item
    return appended;
}

BOOL CZelMenu::appendSeparator(int n)
{
    return appendItem(kMenuSeparatorFlags, static_cast<UINT_PTR>(0xFFFF - n), nullptr);
}

bool CZelMenu::loadFrom(CMenu* source)
{
    if (loaded_ || m_hMenu || !source || !isMenu(source->GetSafeHmenu())) {
        DBGCHK("");
        return false;
    }
    if (!CreatePopupMenu())
        return false;
    loaded_ = true;
    HMENU from = source->GetSafeHmenu();
    // This item has no record in items_, so the first copied item still gets index 0. MeasureItem
    // gives it no size and DrawItem skips it.
    bool ok = AppendMenu(MF_OWNERDRAW, static_cast<UINT_PTR>(-1), reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(-1)));
    const int count = getMenuItemCount(from);
    for (int i = 0; i < count; ++i) {
        const UINT position = static_cast<UINT>(i);
        const UINT state = getMenuState(from, position, MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            ok = appendItem(kMenuSeparatorFlags, 0, nullptr) && ok;
            continue;
        }
        WCHAR text[kMenuTextLimit + 1] {};
        getMenuString(from, position, text, kMenuTextLimit + 1, MF_BYPOSITION);
        UINT flags = MF_OWNERDRAW;
        if (state & MF_CHECKED)
            flags |= MF_CHECKED;
        // Merely disabled items become grayed as well, so DrawItem dims both kinds.
        if (state & (MF_GRAYED | MF_DISABLED))
            flags |= MF_GRAYED;
        UINT_PTR id = static_cast<UINT_PTR>(::GetMenuItemID(from, i));
        // A submenu has no command id, so its handle takes the id's place, as MF_POPUP requires.
        // The handle still belongs to the source, which must outlive this menu.
        if (HMENU submenu = ::GetSubMenu(from, i)) {
            flags |= MF_POPUP;
            id = reinterpret_cast<UINT_PTR>(submenu);
        }
        // The append stands before ok, so later items are still copied after one has failed. An
        // item without text is refused by appendItem and makes the result false.
        ok = appendItem(flags, id, text) && ok;
    }
    return ok;
}

const CZelMenu::Item* CZelMenu::recordOf(ULONG_PTR data) const
{
    // The leading zero-size item of a loaded menu carries -1.
    const auto index = static_cast<std::intptr_t>(data);
    // The cast to a signed type is what turns the stored -1 into a negative index here.
    if (index < 0)
        return nullptr;
    if (static_cast<size_t>(index) >= items_.size()) {
        DBGCHK("");
        return nullptr;
    }
    return &items_[static_cast<size_t>(index)];
}

bool CZelMenu::isLast(size_t index) const
{
    const int count = m_hMenu ? getMenuItemCount(m_hMenu) : 0;
    return count > 0 && index == static_cast<size_t>(count - 1);
}

void CZelMenu::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (!item)
        return;
    // Zeroed first, so that an item without a record takes up no room.
    item->itemWidth = 0;
    item->itemHeight = 0;
    const Item* found = recordOf(item->itemData);
    if (!found)
        return;
    const Item& record = *found;
    // The distance from the start of the vector gives back the record's index.
    const auto index = static_cast<size_t>(found - items_.data());
    int width = 0;
    int height = 0;
    if (record.flags & MF_SEPARATOR) {
        height = 4;
    } else {
        // No device context comes with a measure request, so the screen's is borrowed. The font
        // must be the one DrawItem selects, or the text would not fit its row.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font_.GetSafeHandle() ? font_.GetSafeHandle() : getDialogFont());
        SIZE text {};
        GetTextExtentPoint32W(dc, record.text, record.text.GetLength(), &text);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // The gap between the check column and the text, and as much again after the text, so that
        // the widest row's text keeps clear of the menu's right border.
        width = text.cx + 2 * kTextGap;
        // Text 15 high gives 25, and with a check 12 high the difference of 13 is odd, so the row
        // becomes 26. An even difference lets DrawItem centre the check mark exactly.
        height = std::max(text.cy * 170 / 100, checkHeight_ + 2);
        if ((height - checkHeight_) % 2 != 0)
            ++height;
        if (record.flags & MF_POPUP)
            width += 12;
    }
    width += checkWidth_ + 4;
    if (isFirst(index) || isLast(index))
        height += 2;
    // The requested minimum includes the menu's border, so the rows' own floor is lower: 200 asks
    // for at least 172.
    if (minimumWidth_ > 0)
        width = std::max(width, minimumWidth_ - 28);
    item->itemWidth = static_cast<UINT>(std::max(width, 0));
    item->itemHeight = static_cast<UINT>(std::max(height, 0));
}

void CZelMenu::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || !item->hDC)
        return;
    const Item* found = recordOf(item->itemData);
    if (!found)
        return;
    const Item& record = *found;
    const auto index = static_cast<size_t>(found - items_.data());
    const bool first = isFirst(index);
    const bool last = isLast(index);
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    fillSolidRect(dc, r, getThemeColor(selected ? 11 : (item->itemState & ODS_FOCUS) ? 22 : 0));
    // Leaves two pixels at the sides for the border slices, and two more at the top of the first
    // row for the upper edge.
    RECT content {r.left + 2, r.top + (first ? 2 : 0), r.right - 2, r.bottom - (last ? 2 : 0)};
    if (record.flags & MF_SEPARATOR) {
        const int middle = content.top + (content.bottom - content.top) / 2;
        fillSolidRect(dc, RECT {content.left + checkWidth_, content.top, content.right - checkWidth_, middle},
                     getThemeColor(29));
        fillSolidRect(dc, RECT {content.left + checkWidth_, middle, content.right - checkWidth_, content.bottom},
                     getThemeColor(27));
    } else {
        // The saved state undoes the font, background mode and text colour together, as the
        // context belongs to the caller.
        const int saved = SaveDC(dc);
        SelectObject(dc, font_.GetSafeHandle() ? font_.GetSafeHandle() : getDialogFont());
        SetBkMode(dc, TRANSPARENT);
        const bool dimmed = (item->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
        SetTextColor(dc, dimmed ? GetSysColor(COLOR_GRAYTEXT) : getThemeColor(selected ? 12 : 1));
        // With a check 13 wide, the mark covers 4 to 17 from the content's left edge and the text
        // starts at 21.
        RECT text {content.left + checkWidth_ + kTextGap, content.top, content.right, content.bottom};
        DrawTextW(dc, record.text, record.text.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        RestoreDC(dc, saved);
        if ((item->itemState & ODS_CHECKED) && check_.GetSafeHandle()) {
            const int y = content.top + (content.bottom - content.top - checkHeight_) / 2;
            drawBitmapTransparent(dc, content.left + 4, y, checkWidth_, checkHeight_,
                                  static_cast<HBITMAP>(check_.GetSafeHandle()), 100);
        }
    }
    // The raised border, a slice of it on every row.
    fillSolidRect(dc, RECT {r.left, r.top, r.left + 1, r.bottom}, getThemeColor(26));
    fillSolidRect(dc, RECT {r.left + 1, r.top, r.left + 2, r.bottom}, getThemeColor(27));
    fillSolidRect(dc, RECT {r.right - 1, r.top, r.right, r.bottom}, getThemeColor(28));
    fillSolidRect(dc, RECT {r.right - 2, r.top, r.right - 1, r.bottom}, getThemeColor(29));
    if (first) {
        // These lines stop short of the right edge, so the right border drawn above keeps its
        // corner.
        fillSolidRect(dc, RECT {r.left, r.top, r.right - 1, r.top + 1}, getThemeColor(26));
        fillSolidRect(dc, RECT {r.left + 1, r.top + 1, r.right - 2, r.top + 2}, getThemeColor(27));
    }
    if (last) {
        fillSolidRect(dc, RECT {r.left, r.bottom - 1, r.right, r.bottom}, getThemeColor(28));
        fillSolidRect(dc, RECT {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, getThemeColor(29));
    }
}

int trackMenu(CMenu* source, UINT flags, int x, int y, CWnd* owner, int minimumWidth)
{
    if (!source || getMenuItemCount(source->GetSafeHmenu()) <= 0)
        return 0;
    if (!owner) {
        DBGCHK("");
        return 0;
    }
    // The temporary menu lives until tracking has returned; its destructor then detaches the
    // items, leaving the source's submenus usable.
    CZelMenu menu(minimumWidth);
    menu.loadFrom(source);
    return trackMenuWith3DPause(&menu, flags, x, y, owner, nullptr);
}

int trackMenu(CMenu* source, UINT flags, int x, int y, CWnd* owner)
{
    return trackMenu(source, flags, x, y, owner, 0);
}
