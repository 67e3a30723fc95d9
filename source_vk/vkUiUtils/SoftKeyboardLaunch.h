// How a toolkit dialog comes to open its soft keyboard: the recognition of a tap on an editable
// control, the launch itself (filled in by the keyboard host), and the keyboard settings the soft
// keyboards share. All of it belongs to the user-interface thread.
#pragma once

#include <functional>

#include "platform/ui/UiTypes.h"

// True when the message, a pen-down or pen-up, completes a tap on an editable control: an edit
// that is not read-only, or the edit part of a drop-down combo box. A pen-down there is
// remembered (false); a pen-up there is true when it lands on the remembered control, and the
// remembered one is forgotten either way. Messages on other windows leave it remembered.
bool isEditTap(const MSG* message);

// Runs the soft keyboard modally for the control, with the dialog as parent and the keyboard
// option (0: none), and answers its result; IDCANCEL while no keyboard host is installed.
INT_PTR openKeyboardFor(HWND dialog, HWND control, int option);
using KeyboardOpener = std::function<INT_PTR(HWND dialog, HWND control, int option)>;
// Installed by the keyboard host; none removes it.
void setKeyboardOpener(KeyboardOpener opener);

// 1 while a keyboard dialog exists, 0 after it is gone.
void setKeyboardState(BYTE state);
// The keyboard variant and the set of variants the user may switch between, as the keyboard host
// loads them from the settings before each launch (0 until then).
void setKeyboardKind(int kind);
int getKeyboardKind();
void setKeyboardSubKind(int subKind);
int getKeyboardSubKind();
