// Handle and value types of the device's window and drawing API.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/os/system/DeviceInfoApi.h"  // HWND, GetSystemMetrics

using HDC = struct HDC__*;
using HGDIOBJ = void*;  // any drawing object converts to it, as on the device
using HBITMAP = struct HBITMAP__*;
using HBRUSH = struct HBRUSH__*;
using HPEN = struct HPEN__*;
using HFONT = struct HFONT__*;
using HRGN = struct HRGN__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HMENU = struct HMENU__*;
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;
using ATOM = WORD;
using COLORREF = DWORD;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPINT = int*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Red is in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
inline constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
inline constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// RGB leaves the top byte 0, so no color built with it equals this value.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// The cast to short keeps the sign: a low word of 0xFFF6 is -10, not 65526, as happens left of the
// origin.
inline constexpr int GET_X_LPARAM(LPARAM lp)
{
    return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
inline constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp)));
}
// Each value is cut to 16 bits, so MAKELPARAM(-10, 5) is 0x0005FFF6, from which GET_X_LPARAM gets
// -10 back.
inline constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}

// Resource names: a small number stands for an id.
inline LPCWSTR MAKEINTRESOURCE(UINT_PTR id)
{
    // The result carries a number, not an address, and must not be read as a string.
    return reinterpret_cast<LPCWSTR>(id);
}
inline bool IS_INTRESOURCE(LPCWSTR name)
{
    // Values up to 0xFFFF are ids. Test this before treating a resource name as text.
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}

// Kinds of images (LoadImageW, STM_SETIMAGE).
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// One window message as the message loop receives it; what `wParam` and `lParam` hold depends on
// `message`.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
