// What a window holds: its relations (parent, owner, siblings, children), its longs (styles, id,
// user data, window procedure, extra bytes), its text, and the searches over windows.
#include <algorithm>
#include <cstring>

#include "platform/base/CString.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/UiState.h"

namespace {

using namespace platform::ui;

// Answers questions about a window and changes the values its Window record holds. The record is
// found by handle under UiLock, and a missing one sets the last error in many of the functions.
// The tree is stored twice, as each window's parent and as the parent's children list from front
// to back, and SetParent has to keep the two in step. The window-long functions are thin wrappers
// that differ in width and share getLong and setLong. Text goes through messages on the window's
// own thread, and enumerations call back on a copied list, both with the lock released.
BOOL invalidHandle()
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// Known indexes name fields of the record; an index from 0 up is a byte offset into the window's
// extra bytes. The width matters just for the extra bytes.
bool getLong(Window& w, int index, LONG_PTR& value, size_t width)
{
    switch (index) {
    case GWLP_WNDPROC:
        value = reinterpret_cast<LONG_PTR>(w.proc);
        return true;
    case GWLP_HINSTANCE:
        value = reinterpret_cast<LONG_PTR>(w.instance);
        return true;
    case GWLP_HWNDPARENT:
        value = reinterpret_cast<LONG_PTR>((w.style & WS_CHILD) ? w.parent : w.owner);
        return true;
    case GWLP_ID:
        value = static_cast<LONG_PTR>(w.id);
        return true;
    case GWL_STYLE:
        // Going through signed LONG extends the top bit, so a style with WS_POPUP gives the same
        // negative number in both widths.
        value = static_cast<LONG>(w.style);
        return true;
    case GWL_EXSTYLE:
        value = static_cast<LONG>(w.exStyle);
        return true;
    case GWLP_USERDATA:
        value = w.userData;
        return true;
    default:
        break;
    }
    // The negative test has to come first: cast to size_t, -1 plus width 4 wraps around to 3 and
    // could pass. With 8 extra bytes and width 4, index 4 fits and index 5 does not.
    if (index < 0 || static_cast<size_t>(index) + width > w.extra.size())
        return false;
    if (width == sizeof(LONG_PTR)) {
        // Copied bytewise because an offset need not be aligned for the type.
        std::memcpy(&value, w.extra.data() + index, width);
    } else {
        LONG small = 0;
        std::memcpy(&small, w.extra.data() + index, width);
        value = small;
    }
    return true;
}

// Counterpart of getLong with the same indexes and bounds; what one accepts, the other must accept
// too.
bool setLong(Window& w, int index, LONG_PTR value, size_t width)
{
    switch (index) {
    case GWLP_WNDPROC:
        w.proc = reinterpret_cast<WNDPROC>(value);
        return true;
    case GWLP_HINSTANCE:
        w.instance = reinterpret_cast<HINSTANCE>(value);
        return true;
    case GWLP_HWNDPARENT:
        // For a child the call succeeds without changing anything; its parent is changed through
        // SetParent.
        if (!(w.style & WS_CHILD))
            w.owner = reinterpret_cast<HWND>(value);
        return true;
    case GWLP_ID:
        w.id = static_cast<UINT_PTR>(value);
        return true;
    case GWL_STYLE:
        w.style = static_cast<DWORD>(value);
        // Frame, caption and scroll bar styles decide the client rectangle, which would otherwise
        // keep its old size.
        recomputeClient(w);
        return true;
    case GWL_EXSTYLE:
        w.exStyle = static_cast<DWORD>(value);
        recomputeClient(w);
        return true;
    case GWLP_USERDATA:
        w.userData = value;
        return true;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + width > w.extra.size())
        return false;
    if (width == sizeof(LONG_PTR)) {
        std::memcpy(w.extra.data() + index, &value, width);
    } else {
        const auto small = static_cast<LONG>(value);
        std::memcpy(w.extra.data() + index, &small, width);
    }
    return true;
}

// Gives 0 on failure, but 0 can also be the stored value; the last error is set just on failure.
LONG_PTR windowLong(HWND window, int index, size_t width)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return invalidHandle();
    LONG_PTR value = 0;
    if (!getLong(*w, index, value, width)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

LONG_PTR changeWindowLong(HWND window, int index, LONG_PTR value, size_t width)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return invalidHandle();
    LONG_PTR previous = 0;
    // The old value is read first, both to return it and because a bad index then stops the call
    // before anything is written.
    if (!getLong(*w, index, previous, width) || !setLong(*w, index, value, width)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Clears any earlier error, so that a returned 0 can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

// Neighbours come from the parent's list, front to back. In [A, B, C], B has C as next (behind it)
// and A as previous; past either end the answer is null.
HWND sibling(const Window& w, UINT relation)
{
    Window* parent = findWindow(w.parent);
    if (!parent)
        return nullptr;
    const auto& list = parent->children;
    auto it = std::find(list.begin(), list.end(), w.handle);
    if (it == list.end())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

}  // namespace

BOOL IsWindow(HWND window)
{
    UiLock lock;
    return findWindow(window) != nullptr;
}

// A window is not its own child, and owners do not count.
BOOL IsChild(HWND parent, HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w || window == parent)
        return FALSE;
    // w climbs along with p, so WS_CHILD is tested on each window before its parent is considered.
    // For a button in a panel in a popup, the popup is found, but the climb ends there because the
    // popup is no child.
    for (Window* p = findWindow(w->parent); p && (w->style & WS_CHILD); w = p, p = findWindow(p->parent)) {
        if (p->handle == parent)
            return TRUE;
    }
    return FALSE;
}

HWND GetDesktopWindow()
{
    UiLock lock;
    return ui().desktop;
}

HWND GetParent(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        invalidHandle();
        return nullptr;
    }
    // A child answers with its parent, other windows with their owner or null, not with the parent
    // they hang under.
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) || w->owner ? w->owner : nullptr;
}

HWND SetParent(HWND window, HWND newParent)
{
    UiLock lock;
    Window* w = findWindow(window);
    Window* p = newParent ? findWindow(newParent) : &desktopWindow();
    // Moving a window below its own descendant would close a loop in the parent links, and climbs
    // such as the one in IsChild might not end.
    if (!w || !p || isDescendant(window, p->handle)) {
        invalidHandle();
        return nullptr;
    }
    const HWND previous = w->parent;
    // Taken off the old list before the parent link changes, so that the window is never listed
    // under two parents.
    if (Window* old = findWindow(previous)) {
        auto& list = old->children;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
    }
    w->parent = p->handle;
    // Joins its new siblings at the front. The styles are untouched, so WS_CHILD has to be changed
    // separately if needed.
    p->children.insert(p->children.begin(), window);
    // A former top-level window reports null, the same value as a failure.
    return previous == ui().desktop ? nullptr : previous;
}

HWND GetWindow(HWND window, UINT relation)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        invalidHandle();
        return nullptr;
    }
    // The list runs front to back, so its first entry is the topmost child.
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    // The desktop has no siblings: its first window is the first top-level window.
    if (window == ui().desktop && relation == GW_HWNDFIRST)
        return w->children.empty() ? nullptr : w->children.front();
    return sibling(*w, relation);
}

HWND GetNextWindow(HWND window, UINT relation)
{
    return GetWindow(window, relation);
}

HWND GetTopWindow(HWND parent)
{
    return GetWindow(parent ? parent : GetDesktopWindow(), GW_CHILD);
}

HWND GetAncestor(HWND window, UINT kind)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w || window == ui().desktop)
        return nullptr;
    switch (kind) {
    case GA_PARENT:
        // The real parent link: unlike GetParent it ignores owners and can return the desktop.
        return w->parent;
    case GA_ROOT:
        return rootOf(window);
    case GA_ROOTOWNER: {
        Window* r = findWindow(rootOf(window));
        // Climbs from owner to owner: for a dialog owned by a dialog owned by a main window it
        // ends at the main window. An owner that no longer exists ends the climb at the last live
        // window.
        while (r && r->owner && findWindow(r->owner))
            r = findWindow(r->owner);
        return r ? r->handle : nullptr;
    }
    default:
        return nullptr;
    }
}

int GetDlgCtrlID(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return invalidHandle();
    return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Searches direct children alone and returns the frontmost when several share the id.
HWND GetDlgItem(HWND dialog, int id)
{
    UiLock lock;
    Window* w = findWindow(dialog);
    if (!w) {
        invalidHandle();
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c && static_cast<int>(c->id) == id)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

LONG GetWindowLongW(HWND window, int index)
{
    // Keeps 32 bits; where pointers are wider, a procedure or instance must be read with
    // GetWindowLongPtrW.
    return static_cast<LONG>(windowLong(window, index, sizeof(LONG)));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    return static_cast<LONG>(changeWindowLong(window, index, value, sizeof(LONG)));
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    return windowLong(window, index, sizeof(LONG_PTR));
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    return changeWindowLong(window, index, value, sizeof(LONG_PTR));
}

// Returns the number of characters copied without the terminator. On the window's own thread the
// window procedure answers; other threads read the stored text.
int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w) {
            buffer[0] = 0;
            return invalidHandle();
        }
        // Reading the record directly avoids waiting for a thread that may be busy.
        if (w->threadId != currentThreadId()) {
            // One place is kept for the terminator: a text of 10 characters and a size of 5 copy 4
            // and write the 0 at index 4.
            const int n = std::min(static_cast<int>(w->text.size()), size - 1);
            std::copy_n(w->text.data(), n, buffer);
            buffer[n] = 0;
            return n;
        }
    }
    return static_cast<int>(
            sendToWindow(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window)
{
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return invalidHandle();
        if (w->threadId != currentThreadId())
            return static_cast<int>(w->text.size());
    }
    return static_cast<int>(sendToWindow(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!IsWindow(window))
        return invalidHandle();
    // Null is sent as an empty text, so handlers always get a readable string.
    return static_cast<BOOL>(sendToWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

// Returns the frontmost top-level window that fits both conditions; a null condition fits any
// window.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    UiLock lock;
    for (HWND top : desktopWindow().children) {
        Window* w = findWindow(top);
        if (!w)
            continue;
        if (className && !IS_INTRESOURCE(className) && !equalNoCase(w->cls->name, className))
            continue;
        // A class given as a small integer instead of a string pointer is an atom, so it is
        // compared by number and must not be read as text.
        if (className && IS_INTRESOURCE(className) &&
            w->cls->atom != static_cast<ATOM>(reinterpret_cast<UINT_PTR>(className)))
            continue;
        // The title must match exactly, including case, while class names ignore case.
        if (windowName && w->text != std::u16string_view(windowName))
            continue;
        return top;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param)
{
    std::vector<HWND> list;
    {
        UiLock lock;
        // The callback may create, destroy or restack windows, which would invalidate iterators
        // into the live list, so a copy is walked without the lock.
        list = desktopWindow().children;
    }
    for (HWND w : list) {
        // An earlier callback may have destroyed this window. A zero answer from the callback
        // stops the walk and makes the result FALSE.
        if (IsWindow(w) && !callback(w, param))
            return FALSE;
    }
    return TRUE;
}

namespace {

// Visits each child before its own children; a zero answer at any depth ends the whole walk.
BOOL enumChildren(HWND parent, WNDENUMPROC callback, LPARAM param)
{
    std::vector<HWND> list;
    {
        UiLock lock;
        // An unknown parent leaves the list empty, and the walk ends with TRUE.
        if (Window* w = findWindow(parent))
            list = w->children;
    }
    for (HWND child : list) {
        if (!IsWindow(child))
            continue;
        if (!callback(child, param))
            return FALSE;
        // The grandchildren are listed after the child's callback has run, so changes it made
        // below the child are seen.
        if (!enumChildren(child, callback, param))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param)
{
    return enumChildren(parent ? parent : GetDesktopWindow(), callback, param);
}

// Returns the thread that owns the window, or 0 for an unknown one, in which case processId is
// left unwritten.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        invalidHandle();
        return 0;
    }
    // Windows known here belong to the calling process, so its own id is the answer.
    if (processId)
        *processId = GetCurrentProcessId();
    return w->threadId;
}
