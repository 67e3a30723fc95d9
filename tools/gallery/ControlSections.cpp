// The controls page: each themed control of the toolkit in the states it draws differently.
#include <iterator>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"
#include "source_vk/vkUiUtils/controls/CZelMenuButton.h"
#include "tools/gallery/GalleryDialog.h"
#include "tools/gallery/GallerySections.h"
#include "tools/gallery/SectionRows.h"

namespace gallery {

namespace {

// Pictures of the toolkit's resources the bitmap controls show.
constexpr int kEyePicture = 15756;
constexpr int kCheckPicture = 13676;

// Returns the themed button so that the caller can go on to set its state or picture.
CZelButton& addButton(GalleryDialog& dialog, LPCWSTR caption, const RECT& rect, int kind = 2)
{
    CZelButton& button = themed<CZelButton>(dialog, dialog.addChild(u"Button", caption, rect, BS_PUSHBUTTON));
    button.setKind(kind);
    button.setFocusStyle(2);
    return button;
}

// Push buttons: at rest, held down, latched, with the focus, disabled, and a caption too long for
// its button, shortened.
void addPushButtons(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    RECT row = rows.next(6);
    addButton(dialog, u"Plain", halfOf(row, 0));
    // BM_SETSTATE draws the button as pressed without a mouse and without sending a click; it
    // stays so until the state is cleared.
    addButton(dialog, u"Down", halfOf(row, 1)).SendMessage(BM_SETSTATE, TRUE, 0);
    row = rows.next(6);
    addButton(dialog, u"Latch", halfOf(row, 0), 8);
    // One window at a time has the keyboard focus, so a control that took it later would spoil
    // this sample.
    addButton(dialog, u"Focus", halfOf(row, 1)).SetFocus();
    row = rows.next(6);
    addButton(dialog, u"Dim", halfOf(row, 0)).EnableWindow(FALSE);
    addButton(dialog, u"A caption far too long for it", halfOf(row, 1));
}

// Buttons with pictures (one latched, one disabled) and a picture on its own.
void addBitmaps(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    RECT row = rows.next(10);
    addButton(dialog, u"", halfOf(row, 0)).loadBitmap(kEyePicture);
    addButton(dialog, u"", halfOf(row, 1), 8).loadBitmap(kCheckPicture);
    row = rows.next(10);
    // Kept in a variable because two calls follow: the picture is loaded and then the button is
    // disabled, to show how a disabled button draws its picture.
    CZelButton& disabled = addButton(dialog, u"", halfOf(row, 0));
    disabled.loadBitmap(kEyePicture);
    disabled.EnableWindow(FALSE);
    HWND picture = dialog.addChild(u"Static", u"", halfOf(row, 1), SS_BITMAP);
    themed<CZelBitmapStatic>(dialog, picture, true);
    // The toolkit's buttons load a picture from its number themselves, while a static control
    // expects a bitmap handle, so the resource is loaded here and passed in the message.
    SendMessageW(
            picture, STM_SETIMAGE, IMAGE_BITMAP,
            reinterpret_cast<LPARAM>(LoadBitmapW(platform::ui::currentResourceModule(), MAKEINTRESOURCE(kEyePicture))));
}

// Check boxes and radio buttons, checked and not, one of each disabled.
void addChecks(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    // The table is laid out in pairs, two neighbours to a row. WS_GROUP on "One" starts the radio
    // group that the following radio buttons belong to.
    struct Check {
        const char16_t* caption;
        DWORD style;
        bool checked;
        bool enabled;
    } const checks[] = {
            {u"On", BS_AUTOCHECKBOX, true, true},      {u"Off", BS_AUTOCHECKBOX, false, true},
            {u"Dim", BS_AUTOCHECKBOX, true, false},    {u"One", BS_AUTORADIOBUTTON | WS_GROUP, true, true},
            {u"Two", BS_AUTORADIOBUTTON, false, true}, {u"Dim", BS_AUTORADIOBUTTON, false, false},
    };
    // Takes two entries a pass, so the six make three rows; the number of entries must stay even,
    // or the last pass would read past the table.
    for (size_t i = 0; i < std::size(checks); i += 2) {
        const RECT row = rows.next(2);
        for (size_t half = 0; half < 2; ++half) {
            const Check& check = checks[i + half];
            HWND box = dialog.addChild(u"Button", check.caption, halfOf(row, static_cast<int>(half)), check.style);
            themed<CZelCheckRadioButton>(dialog, box);
            // The state is sent for unchecked boxes too, so that the picture follows the table and
            // not a default.
            SendMessageW(box, BM_SETCHECK, check.checked ? BST_CHECKED : BST_UNCHECKED, 0);
            EnableWindow(box, check.enabled);
        }
    }
}

CZelEdit& addField(GalleryDialog& dialog, LPCWSTR text, const RECT& rect, DWORD style = 0)
{
    // The dialog keeps the field object, so the returned reference outlives this function. The
    // object comes first and the edit control is then created and attached to it.
    CZelEdit& field = dialog.keep<CZelEdit>();
    field.subclassEdit(dialog.addEdit(text, rect, style));
    return field;
}

// Text fields: required and blank, a password with its text shown, a disabled one.
void addFields(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    addField(dialog, u"", rows.next(6)).setInputKind(3, 0, 0, true);
    CZelEdit& password = addField(dialog, u"secret", rows.next(6), ES_PASSWORD);
    // Imitates a click on the button inside the field: the field, as the button's parent, gets the
    // command with the identifier in the low word, BN_CLICKED in the high word and the button's
    // handle. If the field has no such button, the text stays hidden.
    if (CZelButton* show = password.passwordButton())
        password.SendMessage(WM_COMMAND, MAKEWPARAM(kPasswordButtonId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(show->GetSafeHwnd()));
    addField(dialog, u"Disabled", rows.next(6)).EnableWindow(FALSE);
}

// A group box round two radio buttons.
void addGroup(GalleryDialog& dialog, const RECT& cell)
{
    const int line = dialog.lineHeight();
    themed<CZelGroupBox>(dialog, dialog.addChild(u"Button", u"Group", cell, BS_GROUPBOX));
    // The radio buttons go inside the frame: 8 units in from either side, a text line and 2 units
    // down for the caption, and 4 up from the bottom. With a line of 16, a cell of 0, 0, 200, 100
    // leaves 8, 18, 192, 96.
    Rows rows(dialog, RECT {cell.left + 8, cell.top + line + 2, cell.right - 8, cell.bottom - 4});
    for (LPCWSTR caption : {u"First", u"Second"}) {
        HWND radio = dialog.addChild(u"Button", caption, rows.next(2), BS_AUTORADIOBUTTON);
        themed<CZelCheckRadioButton>(dialog, radio);
        // The first letter of the caption decides which button is checked, so changing the
        // captions can change the picture.
        SendMessageW(radio, BM_SETCHECK, caption[0] == u'F' ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// A button that opens a menu (the menu picture shows it open) and a split one.
void addMenuButtons(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    for (int kind : {5, 6}) {
        HWND child = dialog.addChild(u"Button", kind == 5 ? u"Menu" : u"Split", rows.next(6), BS_PUSHBUTTON);
        CZelMenuButton& button = themed<CZelMenuButton>(dialog, child);
        button.setKind(kind);
        button.appendItem(1, u"Open");
        // The grayed item and the separator are there so that the open menu shows those states
        // beside ordinary items.
        button.appendItem(2, u"Locked", MF_STRING | MF_GRAYED);
        button.appendSeparator();
        button.appendItem(3, u"Close");
        // Just the plain menu button is handed to the dialog, which keeps its address for the
        // picture with the open menu; the split button is shown closed.
        if (kind == 5)
            dialog.setMenuButton(&button);
    }
}

// Pairs each title with the function that fills its cell; a new section needs an entry here to be
// part of the returned list.
constexpr Section kSections[] = {
        {u"Buttons", addPushButtons}, {u"Bitmaps", addBitmaps}, {u"Check boxes", addChecks},
        {u"Fields", addFields},       {u"Group box", addGroup}, {u"Menu buttons", addMenuButtons},
};

}  // namespace

std::span<const Section> controlSections()
{
    // The span points into the constant table, which exists for the whole run, so callers may keep
    // it.
    return kSections;
}

}  // namespace gallery
