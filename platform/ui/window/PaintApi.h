// Repainting: update regions, WM_PAINT with WM_ERASEBKGND, and the paint device context.
// A window's update region grows with InvalidateRect and RedrawWindow (also through the
// children of a window that does not clip them) and is emptied by BeginPaint or ValidateRect.
#pragma once

#include "platform/ui/UiTypes.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Null rect: the whole client area. A null window invalidates every top-level window.
BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, LPCRECT rect);
// Sends WM_PAINT at once to the window and its children that have something to repaint.
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, LPCRECT rect, HRGN region, UINT flags);
// The bounds of the update region in client coordinates; FALSE when it is empty.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);

// Empties the update region and answers a device context clipped to it (and to the window's
// visible region). Sends WM_NCPAINT when the frame needs it and WM_ERASEBKGND when erasing was
// asked for.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
