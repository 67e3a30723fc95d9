// Every built-in control in one dialog, saved as a picture to look at (controls_gallery.png in
// the folder the tests run in).
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/controls/TreeViewApi.h"
#include "platform_ui/controls/ControlTestSupport.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

// A report of two columns with check boxes, and a tree of two levels.
void fillViews(HWND dialog)
{
    // A mask of 0 in wParam applies all the bits given in lParam.
    SendDlgItemMessageW(dialog, 50, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const char16_t* headings[] = {u"Name", u"Size"};
    for (int i = 0; i < 2; ++i) {
        // The columns go in before the items because the texts of column 1 need that column to
        // exist. The casts are needed since the structure's text pointer isn't const, though
        // inserting just reads it.
        LVCOLUMNW column {LVCF_TEXT | LVCF_WIDTH, 0, i ? 50 : 70, const_cast<LPWSTR>(headings[i]), 0, 0, 0, 0};
        SendDlgItemMessageW(dialog, 50, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    const char16_t* names[] = {u"Readme.txt", u"Setup.exe", u"Data.bin"};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(names[i]);
        SendDlgItemMessageW(dialog, 50, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The same structure is reused for the second column: LVM_SETITEMTEXTW takes the row from
        // wParam and the column from iSubItem.
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(u"12 kB");
        SendDlgItemMessageW(dialog, 50, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    LVITEMW selected {};
    // stateMask names the bits to change and state gives their values, so both need the bit. Row
    // 1, "Setup.exe", ends up selected.
    selected.state = selected.stateMask = LVIS_SELECTED;
    SendDlgItemMessageW(dialog, 50, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
    TVINSERTSTRUCTW insert {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(u"Program");
    auto top = reinterpret_cast<HTREEITEM>(
            SendDlgItemMessageW(dialog, 51, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // The handle of the first insertion becomes the parent of the next two, which makes the second
    // level.
    insert.hParent = top;
    for (const char16_t* name : {u"Help", u"Samples"}) {
        insert.item.pszText = const_cast<LPWSTR>(name);
        SendDlgItemMessageW(dialog, 51, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    }
    // Comes after the children are in, since an item without children has nothing to expand.
    SendDlgItemMessageW(dialog, 51, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
}

INT_PTR galleryProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    // FALSE leaves a message to the dialog's default handling; TRUE after WM_INITDIALOG lets the
    // system set the initial focus.
    if (message != WM_INITDIALOG)
        return FALSE;
    CheckDlgButton(dialog, 12, BST_CHECKED);
    // Clears the radio buttons with ids 13 to 14 and checks 14, so the two ids must stay next to
    // each other.
    CheckRadioButton(dialog, 13, 14, 14);
    for (const char16_t* item : {u"Apples", u"Pears", u"Plums", u"Cherries"}) {
        SendDlgItemMessageW(dialog, 30, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(dialog, 31, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(dialog, 32, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendDlgItemMessageW(dialog, 30, LB_SETCURSEL, 1, 0);
    // Index 2 is "Plums" because the combo box has no sort style and keeps the order of insertion;
    // the test reads this text back. Box 32 gets the same items but no selection.
    SendDlgItemMessageW(dialog, 31, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageW(dialog, 40, PBM_SETPOS, 60, 0);
    SendDlgItemMessageW(dialog, 41, SBM_SETRANGE, 0, 100);
    SendDlgItemMessageW(dialog, 41, SBM_SETPOS, 30, TRUE);
    // Selects the first four characters of the password field.
    SendDlgItemMessageW(dialog, 21, EM_SETSEL, 0, 4);
    fillViews(dialog);
    return TRUE;
}

platform::ui::DialogItemDescription named(const char16_t* cls, DWORD style, int id, short x, short y, short cx,
                                          short cy)
{
    platform::ui::DialogItemDescription item = control(0, style, id, u"", x, y, cx, cy);
    // The class is given by name instead of by ordinal, for controls that have no predefined
    // number in a dialog template. The button, edit, static, list box, scroll bar and combo box
    // classes have 0x80 to 0x85.
    item.windowClass.ordinal = 0;
    item.windowClass.name = cls;
    return item;
}

}  // namespace

TEST(ControlGallery, EveryControlInOneDialog)
{
    UiDevice device;
    platform::ui::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    d.title = u"Controls";
    d.cx = 134;
    d.cy = 198;
    // Positions and sizes are in dialog units. WS_GROUP on "Radio 1" starts the group that "Radio
    // 2" joins, so they stay in this order. The height of 60 for the combo boxes includes their
    // drop-down lists.
    d.items = {
            control(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, u"OK", 2, 4, 30, 14),
            control(0x80, BS_PUSHBUTTON | WS_TABSTOP, 11, u"Push", 34, 4, 30, 14),
            control(0x80, BS_AUTOCHECKBOX | WS_TABSTOP, 12, u"Check", 68, 4, 64, 12),
            control(0x80, BS_GROUPBOX, 15, u"Group", 2, 20, 62, 40),
            control(0x80, BS_AUTORADIOBUTTON | WS_GROUP, 13, u"Radio 1", 6, 30, 56, 12),
            control(0x80, BS_AUTORADIOBUTTON, 14, u"Radio 2", 6, 44, 56, 12),
            control(0x81, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 20, u"Single line", 68, 20, 64, 14),
            control(0x81, ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER, 21, u"secret", 68, 36, 64, 14),
            control(0x81, ES_MULTILINE | WS_BORDER, 22, u"Words that wrap on lines", 68, 52, 64, 28),
            control(0x82, SS_LEFT | SS_ENDELLIPSIS, 23, u"A static text too long", 2, 64, 62, 10),
            control(0x83, LBS_NOTIFY | WS_BORDER, 30, u"", 2, 78, 62, 40),
            control(0x85, CBS_DROPDOWNLIST | WS_TABSTOP, 31, u"", 68, 84, 64, 60),
            control(0x85, CBS_DROPDOWN | CBS_AUTOHSCROLL, 32, u"", 68, 102, 64, 60),
            named(u"msctls_progress32", 0, 40, 2, 124, 130, 10),
            control(0x84, SBS_HORZ, 41, u"", 2, 140, 130, 10),
            named(u"SysListView32", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 50, 2, 154, 64, 40),
            named(u"SysTreeView32", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES | WS_BORDER, 51, 68, 154, 64, 40),
    };
    const TemplateBytes bytes(d);
    // The dialog is modeless, and galleryProc gets WM_INITDIALOG before this call returns, so the
    // controls are already filled here.
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, galleryProc, 0);
    ASSERT_NE(dialog, nullptr);
    pump();
    // Repeats the ids of the template above; a control added there needs its id here to be
    // checked.
    for (int id : {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 30, 31, 32, 40, 41, 50, 51})
        EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
    EXPECT_EQ(windowText(GetDlgItem(dialog, 31)), u"Plums");
    // Runs after pump() so that pending painting is done before the picture is taken.
    EXPECT_TRUE(platform::ui::saveWindowPng(dialog, "controls_gallery.png"));
    DestroyWindow(dialog);
}
