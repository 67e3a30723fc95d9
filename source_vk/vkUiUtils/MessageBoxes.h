// The toolkit's message boxes: the themed box run modally for an owner, the box without owner, the
// modeless box with a message loop of its own that library code asks its questions through, and the
// messages of a kind that go to the message-parent window when there is one.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

// How a box is shown. Every caller of this system passes the defaults.
struct MessageBoxOptions {
    int timeOut = 0;            // milliseconds; positive: the box closes itself with OK then
    bool yesToAll = false;      // "Yes to All" button (Yes/No types)
    bool noToAll = false;       // "No to All" button (Yes/No types)
    bool modeless = false;      // make a box that deletes itself and answer 2 at once
    bool lockButtons = false;   // with a time-out: buttons disabled, only the time-out closes it
    bool* checkResult = nullptr;  // given: the "Do not show this dialog again" box, its state here
    int sound = -1;             // toolkit sound played before the box opens; -1 none
    CString menuText;           // empty: no application-menu button
};

// Runs a box for the owner (the main window when the owner is not a window) and answers the
// button's result. Where no box can be shown (no view nor test takes input), or the box cannot be
// made, the text goes to the log and standard error and the answer is 2.
int toolkitMessageBox(HWND owner, const CString& text, const CString& caption, UINT style,
                      const MessageBoxOptions& options);
// `toolkitMessageBox` owned by the message-owner window, with default options.
int toolkitMessageBoxNoParent(const CString& text, const CString& caption, UINT style);
// A modeless box with its own message loop: answers the button's result, 0 when the thread is told
// to quit (the quit is posted again), 2 when the box could not be shown or went away unanswered.
int messageBoxWithFiltering(const CString& text, const CString& caption, UINT style,
                            const MessageBoxOptions& options);

// Message kinds of showMessageOfKind.
enum MessageKind : int {
    kMessageWarning = 0,
    kMessageInfo = 2,
    kMessageError = 3,
};
// Message 41913: wParam the kind, lParam the handle of a copy of the text that passes to the
// receiver (takeMessageOfKindText).
constexpr UINT kShowMessageOfKind = 0xA3B9;
// Hands a copy of the text to the message-parent window when there is one (41913; a copy that
// cannot be posted is freed at once), else shows it in the system's box captioned by the kind.
void showMessageOfKind(const CString& text, int kind);
// The receiver's side of 41913: the text the handle stands for, now the caller's; null for a
// handle that was never handed out or was taken already.
std::unique_ptr<CString> takeMessageOfKindText(LPARAM lParam);
// The caption and style a message of the kind is shown with (the caption translated).
CString messageKindCaption(int kind);
UINT messageKindStyle(int kind);
