// Dialogs made from templates, the default dialog procedure, EndDialog and the modal loop.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/DialogState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

// The lock covers only the lookup. The shared pointer keeps the state alive for the caller even if
// the window is destroyed meanwhile. Null means that the window is gone or has no dialog state.
std::shared_ptr<DialogState> dialogStateOf(HWND dialog)
{
    UiLock lock;
    Window* w = findWindow(dialog);
    return w ? std::dynamic_pointer_cast<DialogState>(w->extension) : nullptr;
}

namespace {

// Templates whose size the caller does not give are read up to this many bytes.
constexpr size_t kTemplateReadLimit = 1 << 20;

// The dialog procedure of the dialog being made on this thread, taken at WM_NCCREATE.
thread_local DLGPROC pendingProcedure = nullptr;

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. The
// size is converted on its own and then added, so equal sizes give equal pixels at any position.
// With a base width of 6, x = 1 and cx = 1 give left 2 and right 4, where converting the right
// edge 2 directly would give 3.
RECT dialogUnitsToPixels(int x, int y, int cx, int cy)
{
    const SIZE base = dialogBaseUnits();
    const int left = MulDiv(x, base.cx, 4);
    const int top = MulDiv(y, base.cy, 8);
    return RECT {left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

// Returns null when the template names no font; the caller then falls back to the stock font. A
// font made here belongs to the dialog.
HFONT templateFont(const DialogDescription& d)
{
    if (!(d.style & DS_SETFONT) || d.typeface.empty())
        return nullptr;
    LOGFONTW lf {};
    // A negative height asks for the character height without internal leading. 8 points at 96 dpi
    // give -11.
    lf.lfHeight = -MulDiv(d.pointSize, screenDpi(), 72);
    lf.lfWeight = d.weight ? d.weight : FW_NORMAL;
    lf.lfItalic = d.italic;
    lf.lfCharSet = d.charset;
    // One place is kept free: the structure was zeroed, so a name cut to this length still ends
    // with a 0.
    const size_t n = std::min<size_t>(d.typeface.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, d.typeface.data(), n * sizeof(WCHAR));
    return CreateFontIndirectW(&lf);
}

std::u16string classNameOf(const NameOrOrdinal& n, const char16_t* fallback)
{
    // The fallback serves only an empty name. An unknown ordinal gives an empty class name
    // instead.
    if (n.ordinal)
        return predefinedClassName(n.ordinal);
    return n.name.empty() ? std::u16string(fallback) : n.name;
}

// The dialog's window rectangle: the template gives the client area, in dialog units, relative to
// the owner's client area (the screen with DS_ABSALIGN or without owner); DS_CENTER centres it.
RECT placeDialog(const DialogDescription& d, DWORD style, DWORD exStyle, HWND owner)
{
    RECT r = dialogUnitsToPixels(d.x, d.y, d.cx, d.cy);
    // The template's size is that of the client area, so the frame and caption are added around
    // it, which can move left and top outwards.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // A child's position is relative to its parent's client area already, so it is neither centred
    // nor moved to the owner's origin.
    if (style & WS_CHILD)
        return r;
    if (d.style & DS_CENTER) {
        // Centring is on the screen, not on the owner, and ignores the template's position. A
        // window 300 wide on a screen of 800 goes from 250 to 550.
        const SIZE screen = screenSize();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        return RECT {(screen.cx - w) / 2, (screen.cy - h) / 2, (screen.cx - w) / 2 + w, (screen.cy - h) / 2 + h};
    }
    if (owner && !(d.style & DS_ABSALIGN)) {
        POINT origin {0, 0};
        ClientToScreen(owner, &origin);
        OffsetRect(&r, origin.x, origin.y);
    }
    return r;
}

// Creates the controls in template order and stops at the first failure. Those already made are
// left for the caller, whose DestroyWindow on the dialog takes them along.
bool makeControls(HWND dialog, HINSTANCE instance, const DialogDescription& d, HFONT font)
{
    for (const DialogItemDescription& item : d.items) {
        const std::u16string cls = classNameOf(item.windowClass, u"");
        const RECT r = dialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        // A title given by ordinal names a resource (the picture of a bitmap static).
        LPCWSTR title = item.title.ordinal ? MAKEINTRESOURCE(item.title.ordinal) : item.title.name.c_str();
        // The pointer leads into the description, so a control that needs the data after its
        // creation must copy it.
        void* data = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
        // For a child window the menu argument carries the control id, which GetDlgItem later
        // looks for.
        HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), title, item.style | WS_CHILD,
                                       r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, data);
        if (!control)
            return false;
        if (font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

// The order matters: the window is created hidden, gets its font, then its controls, then
// WM_INITDIALOG, and is shown last. The procedure can therefore rely on its controls existing in
// WM_INITDIALOG, and the user doesn't see a half-built dialog. Several steps run the dialog
// procedure, which may destroy the window, hence the IsWindow checks.
HWND createDialog(HINSTANCE instance, const DialogDescription& d, HWND owner, DLGPROC procedure, LPARAM param)
{
    const std::u16string cls = classNameOf(d.windowClass, u"Dialog");
    DWORD exStyle = d.exStyle;
    if (d.style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    const DWORD style = d.style & ~WS_VISIBLE;
    const RECT r = placeDialog(d, style, exStyle, owner);
    // CreateWindowExW sends WM_NCCREATE before it returns, and DefDlgProcW picks the procedure up
    // there. Clearing it afterwards matters when creation ends without reaching that point;
    // otherwise the next dialog on this thread could take a stale procedure.
    pendingProcedure = procedure;
    HWND dialog = CreateWindowExW(exStyle, cls.c_str(), d.title.c_str(), style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, owner, nullptr, instance, nullptr);
    pendingProcedure = nullptr;
    if (!dialog)
        return nullptr;
    HFONT font = templateFont(d);
    // Only a font created here is stored, before the stock font replaces a null one, because
    // WM_NCDESTROY deletes whatever ownFont holds.
    if (auto state = dialogStateOf(dialog))
        state->ownFont = font;
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!makeControls(dialog, instance, d, font)) {
        // Destroying the dialog can change the last error, so the reason for the failed control is
        // kept across it.
        const DWORD error = GetLastError();
        DestroyWindow(dialog);
        SetLastError(error);
        return nullptr;
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to go to the first tab stop. Zero means that the
    // procedure has placed the focus itself, so it is left alone.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) {
        // A dialog still hidden gets the focus there when it is shown and activated.
        if (auto state = dialogStateOf(dialog))
            state->savedFocus = first;
        if (IsWindowVisible(dialog))
            SetFocus(first);
    }
    if (!IsWindow(dialog))
        return nullptr;
    if (d.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOWNORMAL);
    // Showing the window sends messages too, so the dialog may be gone by now, and a dead handle
    // must not be returned.
    return IsWindow(dialog) ? dialog : nullptr;
}

HWND createFromBytes(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param)
{
    DialogDescription d;
    if (!parseDialogTemplate(reinterpret_cast<const BYTE*>(dialogTemplate), kTemplateReadLimit, d)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return createDialog(instance, d, owner, procedure, param);
}

// Unlike the indirect calls, this one knows the exact size and bounds the parser by it. When the
// resource is not found, the last error stays as FindResourceW left it.
bool resourceTemplate(HINSTANCE instance, LPCWSTR name, DialogDescription& d)
{
    HRSRC resource = FindResourceW(instance, name, RT_DIALOG);
    if (!resource)
        return false;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    if (!parseDialogTemplate(bytes, SizeofResource(instance, resource), d)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

INT_PTR runModalFromDescription(HINSTANCE instance, DialogDescription& d, HWND owner, DLGPROC procedure, LPARAM param)
{
    d.style &= ~WS_VISIBLE;  // shown by the loop
    // The owner is disabled before the dialog is created, so it takes no input while WM_INITDIALOG
    // runs. If creation fails, runModalDialog receives null and enables the owner again.
    const bool ownerDisabled = disableOwnerOfModal(owner);
    return runModalDialog(createDialog(instance, d, owner, procedure, param), owner, ownerDisabled);
}

// A dialog without state counts as ended, so the modal loop also stops when the window was
// destroyed without EndDialog.
bool hasEnded(HWND dialog)
{
    auto state = dialogStateOf(dialog);
    return !state || state->ended;
}

void restoreFocus(HWND dialog)
{
    auto state = dialogStateOf(dialog);
    HWND target = state ? state->savedFocus : nullptr;
    // The remembered control may have been destroyed, moved elsewhere or disabled since; the first
    // tab stop then takes its place.
    if (!target || !IsChild(dialog, target) || !IsWindowEnabled(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target)
        SetFocus(target);
}

void saveFocus(HWND dialog)
{
    HWND focus = GetFocus();
    auto state = dialogStateOf(dialog);
    // Focus outside the dialog is not recorded, so the last control that had it inside is kept.
    if (state && focus && IsChild(dialog, focus))
        state->savedFocus = focus;
}

// An id set through DM_SETDEFID wins; otherwise the first child that reports itself as a default
// push button counts. DC_HASDEFID in the high word tells a found id from the plain 0 for none.
LRESULT defaultId(HWND dialog)
{
    auto state = dialogStateOf(dialog);
    if (state && state->defaultId)
        return MAKELONG(state->defaultId, DC_HASDEFID);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
    }
    return 0;
}

// Stores the new id and moves the default look from the old button to the new one. Each control is
// first asked for its dialog code, so BM_SETSTYLE reaches only controls that report themselves as
// push buttons; for an edit or a list the same message number could mean something else.
void setDefaultId(HWND dialog, WORD id)
{
    auto state = dialogStateOf(dialog);
    if (!state)
        return;
    HWND previous = state->defaultId ? GetDlgItem(dialog, state->defaultId) : nullptr;
    state->defaultId = id;
    if (previous && (SendMessageW(previous, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessageW(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    HWND next = GetDlgItem(dialog, id);
    if (next && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// What the dialog manager does when the dialog procedure leaves a message alone.
LRESULT defaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself for the brush, which gives the dialog procedure the chance to
        // colour the background without handling the erase.
        auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client {};
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // Closing destroys nothing here. It becomes a Cancel click, posted to the procedure, which
    // decides what happens. A disabled Cancel button blocks it; a missing one does not, and lParam
    // is then null.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            saveFocus(dialog);
        else
            restoreFocus(dialog);
        return 0;
    case WM_SETFOCUS:
        restoreFocus(dialog);
        return 0;
    case WM_NEXTDLGCTL: {
        // lParam selects the meaning of wParam: nonzero makes it the handle of the control to
        // focus; zero makes it a direction, where nonzero means the previous tab stop.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target)
            SetFocus(target);
        return 0;
    }
    case DM_GETDEFID:
        return defaultId(dialog);
    case DM_SETDEFID:
        setDefaultId(dialog, static_cast<WORD>(wParam));
        return TRUE;
    case WM_NCDESTROY:
        // The font is released with the last message a window gets, when the controls drawing with
        // it are gone. The exchange clears the field, so a second pass cannot delete it again.
        if (auto state = dialogStateOf(dialog); state && state->ownFont)
            DeleteObject(std::exchange(state->ownFont, nullptr));
        return DefWindowProcW(dialog, message, wParam, lParam);
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool answersDirectly(UINT message)
{
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

}  // namespace

}  // namespace platform::ui

using namespace platform::ui;

// The window procedure behind dialogs: it offers each message to the dialog procedure first and
// does the default handling when that returns 0. At WM_NCCREATE it attaches the state before the
// procedure is looked up, so the procedure sees this message as well.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        UiLock lock;
        if (Window* w = findWindow(dialog); w && !w->extension) {
            w->extension = std::make_shared<DialogState>();
            // The procedure is stored only if the window has enough extra bytes for it; a dialog
            // class has to reserve them. The exchange empties the pending slot, so a dialog
            // created from within this one's creation doesn't inherit it.
            if (w->extra.size() >= DWLP_DLGPROC + sizeof(LONG_PTR)) {
                const auto proc = reinterpret_cast<LONG_PTR>(std::exchange(pendingProcedure, nullptr));
                std::memcpy(w->extra.data() + DWLP_DLGPROC, &proc, sizeof(proc));
            }
        }
    }
    const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (procedure) {
        // Clears the answer of an earlier message. A message sent to the same dialog from inside
        // the procedure clears it as well, so a procedure should set DWLP_MSGRESULT just before it
        // returns.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = procedure(dialog, message, wParam, lParam);
        if (handled)
            return answersDirectly(message) ? handled : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        // The procedure may have destroyed the dialog and still returned 0; the default handling
        // must not run on a dead window.
        if (!IsWindow(dialog))
            return 0;
    }
    return defaultDialogHandling(dialog, message, wParam, lParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param)
{
    return createFromBytes(instance, dialogTemplate, owner, procedure, param);
}

namespace platform::ui {

// True only if this call did the disabling. With nested modal dialogs on one owner, the inner one
// gets false and leaves the owner disabled for the outer one.
bool disableOwnerOfModal(HWND owner)
{
    if (!owner || !IsWindowEnabled(owner))
        return false;
    EnableWindow(owner, FALSE);
    return true;
}

// Runs the loop until EndDialog, destruction of the dialog or WM_QUIT, then destroys the dialog.
// The result is -1 when there was no dialog or it stopped without EndDialog.
INT_PTR runModalDialog(HWND dialog, HWND owner, bool ownerDisabled)
{
    if (!dialog) {
        if (ownerDisabled)
            EnableWindow(owner, TRUE);
        return -1;
    }
    if (auto state = dialogStateOf(dialog))
        state->modal = true;
    // The procedure may have called EndDialog during WM_INITDIALOG. The dialog is then not shown,
    // the loop is skipped and the result is returned at once.
    if (!hasEnded(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    MSG msg {};
    while (!hasEnded(dialog)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // WM_QUIT was meant for the whole thread, so it is posted again with its exit code for
            // the loop outside this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Keyboard navigation is tried first. Messages for the thread's other windows are
        // dispatched here too, so they keep working behind the dialog.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    auto state = dialogStateOf(dialog);
    const INT_PTR result = state && state->ended ? state->result : -1;
    // The owner is enabled before the dialog disappears. A disabled window cannot be activated, so
    // in the other order activation could go to an unrelated window.
    if (ownerDisabled)
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    DestroyWindow(dialog);
    return result;
}

}  // namespace platform::ui

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param)
{
    DialogDescription d;
    // The template is parsed before anything touches the owner, so invalid data returns without a
    // disable and enable in between.
    if (!dialogTemplate || !parseDialogTemplate(reinterpret_cast<const BYTE*>(dialogTemplate), kTemplateReadLimit, d)) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    return runModalFromDescription(instance, d, owner, procedure, param);
}

// Records the result and leaves the destruction to others: the modal loop destroys its dialog
// after it has read the result, while a modeless one is only hidden. The posted WM_NULL matters
// because the loop may be waiting in GetMessageW and would not look at the flag until another
// message came.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = dialogStateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    if (state->modal)
        PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the loop
    else
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// Its rounding differs from that used for placing controls. With a base width of 6, the edges 1
// and 2 become 2 and 3, one pixel apart, while a control one unit wide gets 2 pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect || !IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each edge is mapped on its own, as the device does.
    const SIZE base = dialogBaseUnits();
    *rect = RECT {MulDiv(rect->left, base.cx, 4), MulDiv(rect->top, base.cy, 8), MulDiv(rect->right, base.cx, 4),
                  MulDiv(rect->bottom, base.cy, 8)};
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    const SIZE base = dialogBaseUnits();
    return MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy));
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM param)
{
    DialogDescription d;
    if (!resourceTemplate(instance, templateName, d))
        return nullptr;
    return createDialog(instance, d, owner, procedure, param);
}

// Returns -1 for a missing or invalid template, which a caller cannot tell from EndDialog called
// with -1.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM param)
{
    DialogDescription d;
    if (!resourceTemplate(instance, templateName, d))
        return -1;
    return runModalFromDescription(instance, d, owner, procedure, param);
}
