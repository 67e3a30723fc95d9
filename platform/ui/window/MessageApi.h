// Message queues: one per thread, made when the thread first uses a window function. A thread's
// GetMessage and PeekMessage deliver the messages that other threads send to its windows, then
// hand out posted messages, WM_QUIT, input, WM_PAINT and WM_TIMER in that order, so a timer set
// when a window is created fires after the window's first paint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/WinError.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/window/WindowMessages.h"

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Filters: `window` null takes every message of the thread, a window takes its own and its
// descendants' messages, (HWND)-1 only messages posted to the thread; `first`/`last` both 0
// take every message number. Returns 0 for WM_QUIT, else non-zero.
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// Waits until a message is there for the calling thread (or a timer or paint is due).
BOOL WaitMessage();
// Adds WM_CHAR after a WM_KEYDOWN of a key that gives a character.
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure (a WM_TIMER with a timer procedure calls that instead).
LRESULT DispatchMessageW(const MSG* message);

// Posting to HWND_BROADCAST posts to every top-level window.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends to the window's own thread and waits for the answer; meanwhile the caller delivers the
// messages sent to its own windows. HWND_BROADCAST sends to every top-level window and answers 1.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// ERROR_INVALID_THREAD_ID for a thread that has no queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();

// Window timers. SetTimer with a window returns the id given (a timer with the same window and
// id is replaced); without a window it returns a new id. The interval follows GetTickCount (and
// so the virtual clock when tests switch it on).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

namespace platform::ui {

// How many window calls (sends, and changes such as showing, moving or enabling a window) were
// made from a thread other than the window's own since the program started: such a call waits for
// the window's thread, so a thread that must never wait for it reads this to prove it did not.
std::uint64_t offThreadWindowCalls();

// The most messages (sent by other threads, posted and input) that waited at once in the thread's
// queue since the queue was made or its peak cleared: how far the thread fell behind what came
// in. 0 for a thread without a queue.
size_t peakQueueLength(DWORD threadId);
// Starts the thread's peak again from what waits in its queue now.
void clearPeakQueueLength(DWORD threadId);

}  // namespace platform::ui
