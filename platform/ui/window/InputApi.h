// Focus, activation, mouse capture and the keyboard state, with the device's virtual keys.
// Focus and the active window are per thread; the foreground window is the one active window of
// the thread whose windows take the user's input.
#pragma once

#include <string_view>

#include "platform/ui/UiTypes.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
// The punctuation keys of the device's US keyboard, named by their unshifted character.
constexpr int VK_OEM_1 = 0xBA;       // ; :
constexpr int VK_OEM_PLUS = 0xBB;    // = +
constexpr int VK_OEM_COMMA = 0xBC;   // , <
constexpr int VK_OEM_MINUS = 0xBD;   // - _
constexpr int VK_OEM_PERIOD = 0xBE;  // . >
constexpr int VK_OEM_2 = 0xBF;       // / ?
constexpr int VK_OEM_3 = 0xC0;       // ` ~
constexpr int VK_OEM_4 = 0xDB;       // [ {
constexpr int VK_OEM_5 = 0xDC;       // \ |
constexpr int VK_OEM_6 = 0xDD;       // ] }
constexpr int VK_OEM_7 = 0xDE;       // ' "

HWND SetFocus(HWND window);  // the window that had the focus before
HWND GetFocus();
// Makes a top-level window of the calling thread active; returns the previous active window.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The high bit is set while the key is down (as far as the thread's messages have shown).
SHORT GetKeyState(int virtualKey);
// The pen's state as it is now for VK_LBUTTON; other keys as GetKeyState.
SHORT GetAsyncKeyState(int virtualKey);

// The mouse cursor's shape (null: none). The device shows no mouse cursor, so it is only kept.
// Answers the shape set before.
HCURSOR SetCursor(HCURSOR cursor);

namespace platform::ui {

// Input as the user gives it, for tests and the live view. Pointer positions are screen
// coordinates; the pointer goes to the window that has the capture on the foreground window's
// thread, else to the window under the point (a window answering HTTRANSPARENT to WM_NCHITTEST
// passes it to its parent). Input for a disabled window, or one under a modal dialog, is dropped.
// Keys go to the focus window of the foreground window's thread. Each call queues the messages
// on the target window's thread, as input, and returns.
// A second press on a window whose class has CS_DBLCLKS, within 500 ms and the double-click
// rectangle of the first, arrives as WM_LBUTTONDBLCLK.
void pointerDown(POINT screen);
void pointerMove(POINT screen);
void pointerUp(POINT screen);
// Whether the pen is down now (between pointerDown and pointerUp, whichever window took them).
bool isPenDown();
void tap(POINT screen);
// Down, then Sleep(milliseconds) (under the virtual clock its driver moves it on), then up.
void pressAndHold(POINT screen, DWORD milliseconds);
// Down at `from`, moves in `steps` even steps, up at `to`.
void drag(POINT from, POINT to, int steps);
void keyDown(int virtualKey);
void keyUp(int virtualKey);
void pressKey(int virtualKey);
// WM_CHAR for each unit of the text.
void typeText(std::u16string_view text);

}  // namespace platform::ui
