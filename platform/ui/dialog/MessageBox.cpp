// The system message box: a modal dialog of the layer with the text, the device's icon and the buttons
// of the type; or, without a display, the logged text and the default button's answer.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/DialogState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/SystemIcons.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Starts off, so until setMessageBoxesShown(true) a box is only logged and answered by its default
// button. It is atomic because threads may read it while another sets it.
std::atomic<bool> shownBoxes {false};

// The order is both the order on screen, left to right, and the one the default button index
// counts in. The list is never empty; defaultButton relies on that.
std::vector<int> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

const char16_t* buttonText(int id)
{
    switch (id) {
    case IDOK:
        return u"OK";
    case IDCANCEL:
        return u"Cancel";
    case IDABORT:
        return u"Abort";
    case IDRETRY:
        return u"Retry";
    case IDIGNORE:
        return u"Ignore";
    case IDYES:
        return u"Yes";
    default:
        return u"No";
    }
}

int defaultButton(UINT type)
{
    const std::vector<int> ids = buttonsOf(type);
    // The default button number sits in bits 8 and up. MB_YESNO with MB_DEFBUTTON2 gives index 1,
    // so No; MB_OK with the same flag has no second button and falls back to OK.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return ids[index < ids.size() ? index : 0];
}

// The device's icon the type asks for; false for a box without an icon.
bool iconOf(UINT type, SystemIcon* kind)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        *kind = SystemIcon::Error;
        return true;
    case MB_ICONQUESTION:
        *kind = SystemIcon::Question;
        return true;
    case MB_ICONEXCLAMATION:
        *kind = SystemIcon::Warning;
        return true;
    case MB_ICONASTERISK:
        *kind = SystemIcon::Information;
        return true;
    default:
        return false;
    }
}

// Pixels to dialog units, rounded up so that the mapped size holds the pixels.
short toDialogUnits(LONG pixels, LONG base, int units)
{
    // With a base width of 6, 10 pixels become (40 + 5) / 6 = 7 units, which map back to 11
    // pixels. Rounding down would give 6 units and only 9 pixels, and the last word could wrap.
    return static_cast<short>((pixels * units + base - 1) / base);
}

// The text as the box's static draws it: the dialog font, wrapped at `maxWidth` pixels.
SIZE measureBoxText(const std::u16string& text, int maxWidth)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r {0, 0, maxWidth, 0};
    // DT_CALCRECT only computes the rectangle and draws nothing. DT_NOPREFIX matches the
    // SS_NOPREFIX of the static, so an ampersand is measured as the character it is shown as.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A single word wider than the limit can widen the rectangle beyond it, so the width is
    // capped.
    return SIZE {std::min<LONG>(r.right - r.left, maxWidth), r.bottom - r.top};
}

// A template in dialog units: the text (with the icon mark beside it), then a row of buttons.
std::vector<BYTE> boxTemplate(const std::u16string& text, const std::u16string& caption, UINT type)
{
    const std::vector<int> ids = buttonsOf(type);
    const SIZE screen = screenSize();
    const SIZE base = dialogBaseUnits();
    // The screen in dialog units less a margin: 800 pixels at a base width of 8 give 400 - 16 =
    // 384. The lower bounds here and for the height keep the sizes usable on a tiny screen, and
    // the height's bound of 10 keeps the clamp below valid.
    const short maxWidth = static_cast<short>(std::max<LONG>(100, screen.cx * 4 / base.cx - 16));
    const short maxHeight = static_cast<short>(std::max<LONG>(10, screen.cy * 8 / base.cy - 60));
    // Each button is 40 wide with a gap of 4, plus one more gap at the start: three buttons need
    // 136.
    const short buttonsWidth = static_cast<short>(ids.size() * 44 + 4);
    SystemIcon kind {};
    const bool icon = iconOf(type, &kind);
    // The icon at the screen's icon size, the text beside it.
    const int iconPixels = systemMetric(SM_CXICON);
    const short iconWidth = icon ? toDialogUnits(iconPixels, base.cx, 4) : 0;
    const short iconHeight = icon ? toDialogUnits(iconPixels, base.cy, 8) : 0;
    const short textLeft = static_cast<short>(icon ? 6 + iconWidth + 6 : 6);
    // Lines wrap at the widest the screen allows; the box is as wide as its longest line.
    const SIZE measured = measureBoxText(text, MulDiv(maxWidth - textLeft - 6, base.cx, 4));
    const short textWidth = std::max<short>(40, toDialogUnits(measured.cx, base.cx, 4));
    const short textHeight = std::clamp<short>(toDialogUnits(measured.cy, base.cy, 8), 10, maxHeight);
    DialogDescription d;
    // No WS_VISIBLE, since the modal loop shows the box, and no DS_SETFONT, so createDialog uses
    // the stock font that the text was measured with.
    d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
    d.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    d.title = caption;
    d.cx = std::max<short>(buttonsWidth, static_cast<short>(textLeft + textWidth + 6));
    // The 34 holds the margin of 6 above, a gap of 8, the button height of 14 and 6 below. A text
    // 10 high gives a box of 44, with the text from 6 to 16 and the buttons from 24 to 38.
    d.cy = static_cast<short>(std::max(textHeight, iconHeight) + 34);
    DialogItemDescription item;
    if (icon) {
        item.style = WS_VISIBLE | SS_ICON;
        item.x = 6;
        item.y = 6;
        item.cx = iconWidth;
        item.cy = iconHeight;
        item.id = 0xFFFF;
        item.windowClass.ordinal = 0x82;
        d.items.push_back(item);
    }
    // Starts from a fresh description so that nothing set for the icon carries over to the text.
    item = DialogItemDescription {};
    item.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    item.x = textLeft;
    item.y = 6;
    item.cx = textWidth;
    item.cy = textHeight;
    item.id = 0xFFFF;
    item.windowClass.ordinal = 0x82;
    item.title.name = text;
    d.items.push_back(item);
    const int def = defaultButton(type);
    // Centres the row. In a box 200 wide with three buttons, x is 64 / 2 + 4 = 36; the buttons
    // start at 36, 80 and 124, and the last ends at 164, leaving 36 on the right as well.
    short x = static_cast<short>((d.cx - buttonsWidth) / 2 + 4);
    for (int id : ids) {
        item = DialogItemDescription {};
        item.style = WS_VISIBLE | WS_TABSTOP | (id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        item.x = x;
        item.y = static_cast<short>(d.cy - 20);
        item.cx = 40;
        item.cy = 14;
        item.id = static_cast<DWORD>(id);
        item.windowClass.ordinal = 0x80;
        item.title.name = buttonText(id);
        d.items.push_back(item);
        x = static_cast<short>(x + 44);
    }
    return writeDialogTemplate(d);
}

INT_PTR boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The type comes from lParam here because MessageBoxW stores it in DWLP_USER only after
        // creation, which is later than this message.
        const UINT type = static_cast<UINT>(lParam);
        SystemIcon kind {};
        if (iconOf(type, &kind)) {
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                // The type bits single out the icon's static: the text has SS_LEFT, and the
                // buttons' styles have other values in these bits.
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                    SendMessageW(child, STM_SETICON,
                                 reinterpret_cast<WPARAM>(systemIcon(kind, systemMetric(SM_CXICON))), 0);
            }
        }
        // The focus goes to the default button.
        HWND def = GetDlgItem(box, defaultButton(type));
        SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(defaultButton(type)), 0);
        if (def)
            SetFocus(def);
        // FALSE keeps createDialog from moving the focus to the first tab stop, which need not be
        // the default button.
        return FALSE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        // Escape and the close box answer Cancel only where there is a Cancel button.
        if (id == IDCANCEL && !GetDlgItem(box, IDCANCEL)) {
            const std::vector<int> ids = buttonsOf(static_cast<UINT>(GetWindowLongPtrW(box, DWLP_USER)));
            // With OK alone, Escape answers OK. A Yes/No box has no neutral answer, so the click
            // is swallowed and the box stays open.
            if (ids.size() != 1)
                return TRUE;
            EndDialog(box, ids.front());
            return TRUE;
        }
        EndDialog(box, id);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void setMessageBoxesShown(bool shown)
{
    shownBoxes.store(shown);
}

bool messageBoxesShown()
{
    return shownBoxes.load();
}

}  // namespace platform::ui

using namespace platform::ui;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::u16string body = text ? text : u"";
    const std::u16string title = caption ? caption : u"Error";
    if (!messageBoxesShown()) {
        const int answer = defaultButton(type);
        std::fprintf(stderr, "window layer: message box \"%s\" (type 0x%X): %s -> %d\n",
                     platform::utf16ToUtf8Lossy(title).c_str(), type, platform::utf16ToUtf8Lossy(body).c_str(), answer);
        return answer;
    }
    if (owner && IsWindow(owner))
        owner = GetAncestor(owner, GA_ROOT);
    else
        owner = nullptr;
    const std::vector<BYTE> bytes = boxTemplate(body, title, type);
    // The owner is disabled before the box exists, and the flag goes to runModalDialog, which
    // undoes it even when creation failed and box is null.
    const bool ownerDisabled = disableOwnerOfModal(owner);
    HWND box = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), owner, boxProcedure,
                                          static_cast<LPARAM>(type));
    // Kept for boxProcedure, which needs the type again for a Cancel click. Clicks are handled in
    // the modal loop below, so this is early enough.
    if (box)
        SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(type));
    const INT_PTR answer = runModalDialog(box, owner, ownerDisabled);
    // A box that could not be created, or that was ended by WM_QUIT, gives -1; callers get 0,
    // which is no button's id.
    return answer < 0 ? 0 : static_cast<int>(answer);
}
