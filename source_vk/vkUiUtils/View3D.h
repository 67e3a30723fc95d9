// Messages to the field software's 3D view, which must stop drawing while a toolkit dialog or menu
// covers it: the view is the top-level window titled get3DWindowTitle(), or a registered handle.
// Pauses are counted only while a handle is registered; nothing in the program registers one.
// All of it belongs to the user-interface thread.
#pragma once

#include <functional>

#include "platform/ui/UiTypes.h"

class CMenu;
class CWnd;

constexpr UINT kPause3DMessage = 0xA374;  // wParam: the pause argument
constexpr UINT kResume3DMessage = 0xA375;
constexpr UINT kDialogActivated3DMessage = 0xA37F;  // a toolkit dialog was activated
constexpr UINT kMenuTrackedMessage = 0xA393;        // posted to a menu's owner once it closed

// Sends the message to the 3D view and answers the view's window; null when there is none (the
// message then goes nowhere).
HWND sendTo3DWindow(UINT message, WPARAM wParam, LPARAM lParam);
// Posts the message with lParam 0; a post that fails is reported.
void postTo3DWindow(UINT message, WPARAM wParam);

// Counted pause and resume, each nothing at all without a registered handle. A pause adds one and
// sends or posts kPause3DMessage with the argument; a resume takes one off (not below 0) and only
// when none is left sends kResume3DMessage (wParam 0) or posts it (wParam 1).
void PostPause3D(WPARAM argument);
void SendPause3D(WPARAM argument);
void PostResume3D();
void SendResume3D();
int getPauseCount();

// Tracks the popup menu with the 3D view paused: a menu without items is not shown (0). Otherwise
// the view is sent kPause3DMessage, the menu runs (the framework's answer is returned), the view
// is sent kResume3DMessage unless counted pauses remain, the owner is posted kMenuTrackedMessage,
// and a non-zero answer plays the click of a chosen command.
int trackMenuWith3DPause(CMenu* menu, UINT flags, int x, int y, CWnd* owner, LPCRECT exclude);

// What trackMenuWith3DPause plays for a chosen command instead of the toolkit's click sound (a test
// seam); none: the click sound.
void setMenuClickHook(std::function<void()> hook);

// Registers a 3D-view handle (null: none), as the field software would; tests only, and the count
// starts again at 0.
void register3DViewHandleForTests(HWND view);
