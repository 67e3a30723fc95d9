// Window classes: registration, lookup and the class name of a window.
#include <algorithm>

#include "platform/ui/internal/UiState.h"

namespace {

// Accepts real strings only. The IS_INTRESOURCE test must come before name[0]: an atom is a small
// number in a pointer, and reading through it would crash.
bool validName(LPCWSTR name)
{
    return name && !IS_INTRESOURCE(name) && name[0] != 0;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    using namespace platform::ui;
    // Negative extra sizes are refused here because makeWindow casts the window's size to size_t,
    // where -1 would become a huge allocation.
    if (!windowClass || !validName(windowClass->lpszClassName) || !windowClass->lpfnWndProc ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held from the lookup to the insertion, so two threads cannot both register the same name.
    UiLock lock;
    if (findClass(windowClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = windowClass->lpszClassName;
    cls->atom = ui().nextAtom++;
    cls->style = windowClass->style;
    cls->proc = windowClass->lpfnWndProc;
    cls->classExtra = windowClass->cbClsExtra;
    cls->windowExtra = windowClass->cbWndExtra;
    cls->instance = windowClass->hInstance;
    cls->icon = windowClass->hIcon;
    cls->cursor = windowClass->hCursor;
    cls->background = windowClass->hbrBackground;
    ui().classes.push_back(cls);
    return cls->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    using namespace platform::ui;
    if (!validName(className)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UiLock lock;
    auto cls = findClass(className);
    // A built-in class is reported as if it did not exist, so it stays registered.
    if (!cls || cls->builtIn) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // makeWindow raises this count and removeWindowLocked lowers it, so a class stays findable
    // while it has windows.
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = ui().classes;
    classes.erase(std::remove(classes.begin(), classes.end(), cls), classes.end());
    return TRUE;
}

// The class name handed back is the caller's own pointer, valid as long as that string is. The
// menu name is always null.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* windowClass)
{
    using namespace platform::ui;
    if (!validName(className) || !windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UiLock lock;
    auto cls = findClass(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass = WNDCLASSW {cls->style, cls->proc,   cls->classExtra, cls->windowExtra, cls->instance,
                              cls->icon,  cls->cursor, cls->background, nullptr,          className};
    return TRUE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size)
{
    using namespace platform::ui;
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        buffer[0] = 0;
        return 0;
    }
    const std::u16string& name = w->cls->name;
    // One place is kept for the final zero: "Button" with size 5 gives "Butt" and answers 4. Size
    // 1 gives an empty string and 0.
    const int n = std::min(static_cast<int>(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}
