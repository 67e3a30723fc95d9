/*
 * Ties window handles to CWnd objects and routes window messages to them. A handle map holds
 * permanent objects, attached by creation or subclassing, and temporary wrappers made on demand by
 * FromHandle. Creation goes through a hook that attaches the object as soon as its window appears
 * and puts AfxWndProc in front of the window's own procedure. From there a message passes through
 * WindowProc and OnWndMsg to the message maps, with notifications offered to the sending control's
 * object first, and what is left unhandled goes to the previous procedure. WM_NCDESTROY ends the
 * tie.
 */
#include "platform/ui/mfc/CWnd.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/MfcInternals.h"
#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/CWinApp.h"

namespace {

// Permanent objects are the program's; temporary ones belong to the map and go with their window.
struct HandleMaps {
    // Guards both maps. It is not recursive, so code holding it must not call FromHandlePermanent,
    // Attach or Detach.
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMaps& maps()
{
    // Never deleted, so window objects destroyed during process exit can still detach themselves.
    static HandleMaps* m = new HandleMaps;  // lives until the process ends
    return *m;
}

// The object whose window this thread is making, attached when the window appears.
thread_local CWnd* creating = nullptr;
// The hook found in place when ours was installed; it is called after ours so that it still sees
// the window.
thread_local platform::ui::WindowCreationHook chainedHook = nullptr;

// The caller must hold the maps' mutex. Clearing m_hWnd before the erase also matters for that:
// with a handle set, the destructor would try to lock the same mutex again.
void sweepTemporaries()
{
    auto& temporary = maps().temporary;
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (!IsWindow(it->first)) {
            it->second->m_hWnd = nullptr;  // the window is gone: nothing to destroy
            it = temporary.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// What the creation hook needs of CWnd's insides.
struct AfxWndInternals {
    static void attachCreated(HWND window)
    {
        // Taking the pointer out means that windows made later in the same creation, such as
        // children, are not attached to this object.
        CWnd* object = std::exchange(creating, nullptr);
        if (object && !object->m_hWnd) {
            // Attached before the procedure is replaced, because AfxWndProc finds its object
            // through the map.
            object->Attach(window);
            object->PreSubclassWindow();
            object->m_pfnSuper = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
        }
        if (chainedHook)
            chainedHook(window);
    }
};

namespace platform::ui {

// Makes a window for `object` with `make`: the object is attached to the first window made.
HWND createForObject(CWnd* object, const std::function<HWND()>& make)
{
    // Creations can nest, as when a handler makes a child window; the outer object is kept here
    // and put back afterwards.
    CWnd* outer = std::exchange(creating, object);
    chainedHook = setWindowCreationHook(AfxWndInternals::attachCreated);
    // In a nested creation the hook found is our own, and chaining to it would make it call itself
    // without end.
    if (chainedHook == AfxWndInternals::attachCreated)
        chainedHook = nullptr;
    HWND window = make();
    setWindowCreationHook(chainedHook);
    creating = outer;
    return window;
}

}  // namespace platform::ui

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd()
{
    // A temporary wrapper is not in the permanent map and so leaves its window alone. During this
    // call the object is already reduced to a CWnd, so overrides in derived classes no longer run.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    // Still set if the window's destruction did not pass through OnNcDestroy, as with a window
    // that was attached but not subclassed.
    if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    std::lock_guard lock(maps().mutex);
    auto it = maps().permanent.find(window);
    return it == maps().permanent.end() ? nullptr : it->second;
}

// Null gives null. A temporary object can be deleted by a later call once its window is gone, so
// callers should not keep the pointer.
CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    std::lock_guard lock(maps().mutex);
    auto& temporary = maps().temporary;
    if (auto it = temporary.find(window); it != temporary.end())
        return it->second.get();
    // Dead wrappers are cleared only when a new one is about to be added, which also removes one
    // left over from a reused handle value.
    sweepTemporaries();
    auto object = std::make_unique<CWnd>();
    object->m_hWnd = window;
    return temporary.emplace(window, std::move(object)).first->second.get();
}

BOOL CWnd::Attach(HWND window)
{
    // An object holds one window at a time; Detach must come before attaching another.
    if (!window || m_hWnd)
        return FALSE;
    std::lock_guard lock(maps().mutex);
    maps().permanent[window] = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = std::exchange(m_hWnd, nullptr);
    std::lock_guard lock(maps().mutex);
    auto it = maps().permanent.find(window);
    // The entry may belong to another object attached to the same window since, and that one must
    // stay.
    if (it != maps().permanent.end() && it->second == this)
        maps().permanent.erase(it);
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    // A window already running AfxWndProc is refused: m_pfnSuper would become AfxWndProc itself
    // and default handling would come back here forever. Attach is tested last, so a refusal
    // leaves the object unattached.
    if (!IsWindow(window) || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == AfxWndProc ||
        !Attach(window))
        return FALSE;
    PreSubclassWindow();
    m_pfnSuper =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // A missing control gives a null handle, which SubclassWindow refuses.
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    // Puts the earlier procedure back before detaching, while m_hWnd is still known, and clears
    // m_pfnSuper so that the object can be used again.
    if (m_pfnSuper)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(std::exchange(m_pfnSuper, nullptr)));
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    HWND parentWindow = parent ? parent->m_hWnd : nullptr;
    // For a child window the menu argument of CreateWindowExW carries the control id.
    const auto menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
    HWND window = platform::ui::createForObject(this, [&] {
        // The rectangle holds edges, but the call wants a size: left 10, top 20, right 110, bottom
        // 50 makes a window of 100 by 30 at (10, 20).
        return CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parentWindow, menu, AfxGetInstanceHandle(), param);
    });
    return window != nullptr;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
    HWND window = m_hWnd;
    if (!window)
        return FALSE;
    const BOOL done = ::DestroyWindow(window);
    // A subclassed window's object was detached at WM_NCDESTROY and may be deleted by now (from
    // PostNcDestroy): only the map says whether it is still attached.
    if (FromHandlePermanent(window) == this && !IsWindow(window))
        Detach();  // an attached window that was not subclassed
    return done;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Starts at the message's window and climbs, stopping at the first object that takes the message.
// The stop window gets its turn before the walk ends; with a null stop the walk goes on until
// there is no parent.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* message)
{
    for (HWND window = message->hwnd; window; window = ::GetParent(window)) {
        CWnd* object = FromHandlePermanent(window);
        if (object && object->PreTranslateMessage(message))
            return TRUE;
        if (window == stop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived, so changes a handler made to its own parameters have no
// effect here.
LRESULT CWnd::Default()
{
    return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window falls back to the procedure it had before, which is what keeps a native
    // control working behind its object.
    if (m_pfnSuper)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Maps the rectangle as two points, its top left and bottom right corners.
void CWnd::ClientToScreen(LPRECT r) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    // Cut to the number of characters really copied, which drops the terminator and allows for
    // text that became shorter since it was measured.
    buffer.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, buffer.data(), length + 1)));
    text = CString(std::move(buffer));
}

void CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control gives an empty text and not the old one.
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
}

namespace {

// Changes style bits; with flags, SetWindowPos makes the change felt (SWP_FRAMECHANGED ...).
BOOL modifyStyleLong(HWND window, int index, DWORD remove, DWORD add, UINT flags)
{
    const auto style = static_cast<DWORD>(::GetWindowLongW(window, index));
    // Bits are removed before others are added, so a bit named in both ends up set: style 6,
    // remove 2, add 3 gives 7.
    const DWORD changed = (style & ~remove) | add;
    // FALSE means that nothing had to change, and then no SetWindowPos is sent either.
    if (changed == style)
        return FALSE;
    ::SetWindowLongW(window, index, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return modifyStyleLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return modifyStyleLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

// Goes with GetDC: the context is released against the same window it was taken from.
int CWnd::ReleaseDC(CDC* dc)
{
    return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

namespace {

// The control a notification to the parent comes from, for the messages controls send.
HWND notifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle, so it must not be taken for a window.
        return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // The measure record has no window handle, so the control is looked up by its id.
        return item && item->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(item->CtlID)) : nullptr;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Null for the window's own scroll bars, which then count as an ordinary message.
        return reinterpret_cast<HWND>(lParam);
    default:
        (void)wParam;
        return nullptr;
    }
}

// Owner-drawn items of a menu with an object: the object measures and draws them.
BOOL drawMenuItem(UINT message, LPARAM lParam, LRESULT* result)
{
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // The record does not say which menu is measured, so the menu now being shown is used;
        // drawing finds the menu in hwndItem instead.
        CMenu* menu = item && item->CtlType == ODT_MENU ? CMenu::FromHandlePermanent(platform::ui::menuBeingShown())
                                                        : nullptr;
        if (!menu)
            return FALSE;
        menu->MeasureItem(item);
    } else if (message == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        CMenu* menu = item && item->CtlType == ODT_MENU
                              ? CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem))
                              : nullptr;
        if (!menu)
            return FALSE;
        menu->DrawItem(item);
    } else {
        return FALSE;
    }
    *result = TRUE;
    return TRUE;
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        return header && OnNotify(wParam, lParam, result);
    }
    // The control's own object gets the first chance, and the parent's message map sees the
    // message only if that object declines.
    if (HWND child = notifyingChild(m_hWnd, message, wParam, lParam); child && child != m_hWnd) {
        if (ReflectLastMsg(child, message, wParam, lParam, result))
            return TRUE;
    }
    if (dispatchToMap(message, 0, 0, wParam, lParam, result))
        return TRUE;
    return drawMenuItem(message, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && ReflectLastMsg(control, WM_COMMAND, wParam, lParam, &result))
        return TRUE;
    // Without a control, a command from a menu (code 0) and one from an accelerator (code 1) are
    // the same command.
    const UINT code = control ? HIWORD(wParam) : 0;
    // For an accelerator with wParam 0x000103E9 the id is 0x03E9 (1001) and the code is 0, not 1.
    // From a control, the high word is its notification code.
    return OnCmdMsg(WM_COMMAND, code, LOWORD(wParam), wParam, lParam, &result);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom && ReflectLastMsg(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    return OnCmdMsg(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result);
}

BOOL CWnd::ReflectLastMsg(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Temporary wrappers are not asked, so a control without a permanent object leaves its
    // notifications to the parent.
    CWnd* object = FromHandlePermanent(child);
    return object && object->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        // The added base keeps reflected messages apart from the same messages sent to the control
        // itself. The notification code selects the entry, and the id is 0 because the control is
        // answering for itself.
        return dispatchToMap(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, wParam, lParam, result);
    case WM_NOTIFY:
        return dispatchToMap(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<const NMHDR*>(lParam)->code, 0, wParam,
                             lParam, result);
    default:
        return dispatchToMap(WM_REFLECT_BASE + message, 0, 0, wParam, lParam, result);
    }
}

void CWnd::OnNcDestroy()
{
    CWinApp* app = AfxGetApp();
    // WM_QUIT goes to the calling thread's queue, so it is posted only on the application's own
    // thread.
    if (app && app->m_pMainWnd == this && app->m_nThreadID == GetCurrentThreadId())
        PostQuitMessage(0);
    // Keeps AfxGetMainWnd and the message walk from using a window object that is ending.
    if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == this)
        thread->m_pMainWnd = nullptr;
    // Detached before PostNcDestroy, so an object deleted there has no handle left and its
    // destructor does not destroy the window again.
    Detach();
    PostNcDestroy();  // may delete the object
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    // A window can keep this procedure after its object has been detached; it then gets default
    // handling.
    if (!object)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // Handling one message can bring another to the same object. Saving the outer one lets Default
    // still pass on the right message after the inner one returns.
    const MSG saved = object->current_;
    object->current_ = MSG {window, message, wParam, lParam, 0, {}};
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        if (CWnd::FromHandlePermanent(window) == object)
            object->OnNcDestroy();  // the object may be gone after this
        return result;
    }
    // A window destroyed while it handled the message may have taken its object with it.
    if (CWnd::FromHandlePermanent(window) == object)
        object->current_ = saved;
    return result;
}
