// The lists page: the themed combo boxes, the list with check boxes and a selection, a header with
// a column held down, the three-state tree, and the disabled looks of each.
#include <string>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/HeaderApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/controls/TreeViewApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/controls/CZelCheckTriStateTreeCtrl.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"
#include "tools/gallery/GalleryDialog.h"
#include "tools/gallery/GallerySections.h"
#include "tools/gallery/SectionRows.h"

namespace gallery {

namespace {

constexpr const char16_t* kPlaces[] = {u"Harbour", u"Old town", u"Station", u"Airport", u"Market", u"Museum"};

// A combo box of the places with the second one chosen; the list drops over the cells below.
CZelComboBox& addCombo(GalleryDialog& dialog, const RECT& row, DWORD type)
{
    RECT place = row;
    place.bottom = place.top + 8 * dialog.lineHeight();
    HWND child = dialog.addChild(u"ComboBox", u"", place, WS_TABSTOP | type);
    CZelComboBox& combo = themed<CZelComboBox>(dialog, child);
    for (const char16_t* place : kPlaces)
        combo.AddString(place);
    combo.SetCurSel(1);
    return combo;
}

// A pick-only combo box (its list is the one the open-list picture shows) and one with an edit
// field.
void addCombos(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    dialog.setDropCombo(&addCombo(dialog, rows.next(6), CBS_DROPDOWNLIST));
    addCombo(dialog, rows.next(6), CBS_DROPDOWN);
}

// A report list over the cell with the columns and, per row, a place and its number; the list
// fits its columns at once, in the dialog's font, rather than on its timer, so every picture
// shows the same widths.
CZelListCtrl& addList(GalleryDialog& dialog, const RECT& cell, bool checkBoxes, DWORD style,
                      std::initializer_list<const char16_t*> columns)
{
    HWND child = dialog.addChild(u"SysListView32", u"", cell, WS_BORDER | LVS_REPORT | style);
    CZelListCtrl& list = themed<CZelListCtrl>(dialog, child, checkBoxes);
    list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(getNormalDialogFont()), FALSE);
    int column = 0;
    for (const char16_t* text : columns)
        list.InsertColumn(column++, text, LVCFMT_LEFT, 20);
    int row = 0;
    for (const char16_t* place : kPlaces) {
        list.InsertItem(row, place);
        if (column > 1)
            list.SetItemText(row, 1, std::u16string(1, static_cast<char16_t>(u'1' + row)).c_str());
        ++row;
    }
    list.SendMessage(WM_TIMER, kListFitTimer);
    return list;
}

// Single-choice check boxes with one row checked and another selected.
void addCheckList(GalleryDialog& dialog, const RECT& cell)
{
    CZelListCtrl& list = addList(dialog, cell, true, LVS_SHOWSELALWAYS, {u"Place", u"No."});
    list.SetCheck(2, TRUE);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
}

// A header with button columns, the first held down as under a finger.
void addPressedHeader(GalleryDialog& dialog, const RECT& cell)
{
    CZelListCtrl& list = addList(dialog, cell, false, 0, {u"Place", u"No.", u"Kind"});
    CZelHeaderCtrl& header = list.header();
    header.setButtonStyle(true);
    RECT item {};
    if (header.GetItemRect(0, &item))
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
}

// A three-state tree: a folder with one of its two items checked shows partly checked.
CZelCheckTriStateTreeCtrl& addCheckTree(GalleryDialog& dialog, const RECT& cell)
{
    HWND child = dialog.addChild(u"SysTreeView32", u"", cell,
                                 WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
    auto& tree = themed<CZelCheckTriStateTreeCtrl>(dialog, child);
    HTREEITEM program = tree.InsertItem(u"Program");
    HTREEITEM help = tree.InsertItem(u"Help", program);
    HTREEITEM samples = tree.InsertItem(u"Samples", program);
    HTREEITEM maps = tree.InsertItem(u"Maps");
    HTREEITEM voices = tree.InsertItem(u"Voices");
    tree.Expand(program, TVE_EXPAND);
    tree.setCheck(help, kTreeChecked);
    tree.setCheck(samples, kTreeUnchecked);
    tree.setCheck(maps, kTreeChecked);
    tree.setCheck(voices, kTreeUnchecked);
    return tree;
}

void addTriStateTree(GalleryDialog& dialog, const RECT& cell)
{
    addCheckTree(dialog, cell);
}

// A disabled combo box and a disabled check list.
void addDisabledLists(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    addCombo(dialog, rows.next(6), CBS_DROPDOWNLIST).EnableWindow(FALSE);
    const RECT below = rows.next();
    CZelListCtrl& list = addList(dialog, RECT {cell.left, below.top, cell.right, cell.bottom}, true, 0, {u"Place"});
    list.SetCheck(0, TRUE);
    list.EnableWindow(FALSE);
}

void addDisabledTree(GalleryDialog& dialog, const RECT& cell)
{
    addCheckTree(dialog, cell).EnableWindow(FALSE);
}

constexpr Section kSections[] = {
        {u"Combo boxes", addCombos},       {u"Check list", addCheckList},     {u"Header held", addPressedHeader},
        {u"Three states", addTriStateTree}, {u"Disabled", addDisabledLists}, {u"Disabled tree", addDisabledTree},
};

}  // namespace

std::span<const Section> listSections()
{
    return kSections;
}

}  // namespace gallery
