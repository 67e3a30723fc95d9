// A list item's label edited in place: an edit field over the label, ended by Enter (keep),
// Escape (cancel) or the field losing the focus (keep); the parent agrees to each beginning and
// to each new text.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/ListViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Runs one label edit from the delayed start to the stored text. listArmLabelEdit starts a timer,
// its tick reaches listBeginLabelEdit, and that puts labelEditorProc in front of the new field's
// own procedure. Keys and focus loss seen there lead back to listEndLabelEdit, which asks the
// parent and removes the field. The list's state holds the field and the item index, while a
// locked map shared by all lists holds the replaced procedures.
constexpr UINT_PTR kLabelEditTimer = 0x4C45;
constexpr UINT kDoubleClickTime = 500;

// The edit fields' own procedures, which the label editor passes their messages on to.
std::mutex editorsLock;
std::map<HWND, WNDPROC> editors;

// The lock is released on return, before the caller runs the procedure. That matters because the
// procedure can lead back into labelEditorProc, and std::mutex can't be locked twice by one
// thread.
WNDPROC originalProc(HWND editor)
{
    std::lock_guard guard(editorsLock);
    const auto it = editors.find(editor);
    return it == editors.end() ? nullptr : it->second;
}

void endFromEditor(HWND editor, bool cancel)
{
    HWND list = GetParent(editor);
    // The comparison fails once listEndLabelEdit has cleared state.editor, so a focus loss caused
    // by the ending itself doesn't start a second one.
    if (auto state = extensionOf<ListViewState>(list); state && state->editor == editor)
        listEndLabelEdit(list, *state, cancel);
}

LRESULT labelEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Looked up before the switch, so WM_NCDESTROY can still call the procedure after erasing its
    // entry.
    const WNDPROC original = originalProc(editor);
    switch (message) {
    case WM_GETDLGCODE:
        // Claims all keys, since a dialog's keyboard handling would otherwise take Enter and
        // Escape for its buttons.
        return CallWindowProcW(original, editor, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            endFromEditor(editor, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == u'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS: {
        // The field's own handling comes first because endFromEditor may destroy the window; the
        // result is saved for the same reason.
        const LRESULT done = CallWindowProcW(original, editor, message, wParam, lParam);
        endFromEditor(editor, false);
        return done;
    }
    case WM_NCDESTROY: {
        {
            // Dropping the entry keeps a later window with the same handle value from finding an
            // old procedure.
            std::lock_guard guard(editorsLock);
            editors.erase(editor);
        }
        return CallWindowProcW(original, editor, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcW(original, editor, message, wParam, lParam);
}

// The index must be valid, as the items are read unchecked. The text size counts the terminator:
// "abc" gives 4, a null text 0.
LRESULT notifyLabel(HWND list, const ListViewState& state, UINT code, int index, LPWSTR text)
{
    NMLVDISPINFOW info {};
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = index;
    info.item.pszText = text;
    info.item.cchTextMax = text ? static_cast<int>(std::char_traits<char16_t>::length(text)) + 1 : 0;
    info.item.lParam = state.items[static_cast<size_t>(index)].param;
    info.item.state = state.items[static_cast<size_t>(index)].state;
    return notifyParent(list, info.hdr, code);
}

}  // namespace

HWND listBeginLabelEdit(HWND list, ListViewState& state, int index)
{
    listDisarmLabelEdit(list, state);
    // An edit in progress is kept, not cancelled. Its notification runs parent code, so the index
    // is checked only afterwards; -1 thus just ends the old edit.
    if (state.editor)
        listEndLabelEdit(list, state, false);
    if (!state.valid(index))
        return nullptr;
    std::u16string text = state.items[static_cast<size_t>(index)].texts.empty()
                                  ? std::u16string()
                                  : state.items[static_cast<size_t>(index)].texts[0];
    // The parent may delete items while answering, hence the second check.
    if (notifyLabel(list, state, LVN_BEGINLABELEDITW, index, text.data()) != 0 || !state.valid(index))
        return nullptr;
    // Scrolling comes before measuring, since it can move the item's rectangle.
    listEnsureVisible(list, state, index);
    RECT label = listItemRect(list, state, index, LVIR_LABEL);
    HWND editor = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                  label.left, label.top, std::max<LONG>(label.right - label.left, 40),
                                  label.bottom - label.top, list, nullptr, nullptr, nullptr);
    if (!editor)
        return nullptr;
    SendMessageW(editor, WM_SETFONT, SendMessageW(list, WM_GETFONT, 0, 0), FALSE);
    {
        std::lock_guard guard(editorsLock);
        // Stored before the procedure is replaced, because labelEditorProc looks it up from its
        // first message on.
        editors[editor] = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(editor, GWLP_WNDPROC));
    }
    SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelEditorProc));
    state.editor = editor;
    state.editing = index;
    SendMessageW(editor, EM_SETSEL, 0, -1);
    SetFocus(editor);
    return editor;
}

void listEndLabelEdit(HWND list, ListViewState& state, bool cancel)
{
    // Both fields are reset before anything else, so calls that come back in during the
    // notification, the focus change or the destruction find no edit to end.
    HWND editor = std::exchange(state.editor, nullptr);
    const int index = std::exchange(state.editing, -1);
    if (!editor)
        return;
    std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(editor))), u'\0');
    // The count includes the terminator, which lands on the string's own closing null: three
    // characters give a size of 3 and a count of 4.
    GetWindowTextW(editor, text.data(), static_cast<int>(text.size()) + 1);
    const bool hadFocus = GetFocus() == editor;
    if (state.valid(index)) {
        const LRESULT keep = notifyLabel(list, state, LVN_ENDLABELEDITW, index, cancel ? nullptr : text.data());
        // The label changes only if the parent answered non-zero and the index is still valid
        // after its handler ran.
        if (!cancel && keep && state.valid(index)) {
            auto& texts = state.items[static_cast<size_t>(index)].texts;
            if (texts.empty())
                texts.emplace_back();
            texts[0] = text;
        }
    }
    // If the focus has already moved elsewhere, it stays there.
    if (hadFocus)
        SetFocus(list);
    DestroyWindow(editor);
    InvalidateRect(list, nullptr, TRUE);
}

void listArmLabelEdit(HWND list, ListViewState& state, int index)
{
    // Arming again replaces the index, and SetTimer with the same id restarts the wait.
    state.pendingEdit = index;
    SetTimer(list, kLabelEditTimer, kDoubleClickTime, nullptr);
}

void listDisarmLabelEdit(HWND list, ListViewState& state)
{
    if (state.pendingEdit < 0)
        return;
    state.pendingEdit = -1;
    KillTimer(list, kLabelEditTimer);
}

void listLabelEditTimer(HWND list, ListViewState& state, UINT_PTR id)
{
    if (id != kLabelEditTimer)
        return;
    // Copied first, because disarming resets it to -1. Disarming also stops the timer, which would
    // otherwise keep firing.
    const int index = state.pendingEdit;
    listDisarmLabelEdit(list, state);
    if (GetFocus() == list)
        listBeginLabelEdit(list, state, index);
}

}  // namespace platform::ui
