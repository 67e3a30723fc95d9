// The shell's remembered state and its record of requests, shared by every thread of the process.
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/os/files/FileApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/WindowApi.h"

namespace {

// Keeps one process-wide account of what the shell was asked to do. A request is checked first and
// changes nothing when refused; one that passes updates the state where it has a field for it and
// appends a text line, both under one hold of the lock, so other threads see the two agree. A bad
// window or argument sets the last error, while a refused sound just returns FALSE. Readers get
// copies, and taking the records empties them.
struct Shell {
    std::mutex lock;
    platform::ui::ShellState state;
    std::vector<std::string> records;
    DWORD holdTime = 500;
};

Shell& shell()
{
    static Shell instance;
    return instance;
}

// The digit count is a minimum that excludes the 0x: value 2 with 4 digits gives 0x0002, and a
// wider value is printed in full. Eight digits, the prefix and the terminator need 11 of the 16
// characters.
std::string hex(DWORD value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The caller must already hold s.lock; nothing is locked here.
void record(Shell& s, std::string line)
{
    s.records.push_back(std::move(line));
}

bool checkWindow(HWND window)
{
    if (IsWindow(window))
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Applies one show/hide pair of bits; false when both are set.
bool applyPair(DWORD state, DWORD show, DWORD hide, bool& shown)
{
    if ((state & show) && (state & hide))
        return false;
    if (state & show)
        shown = true;
    if (state & hide)
        shown = false;
    return true;
}

}  // namespace

BOOL SHFullScreen(HWND window, DWORD state)
{
    if (!checkWindow(window))
        return FALSE;
    constexpr DWORD kKnown = SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR | SHFS_SHOWSIPBUTTON | SHFS_HIDESIPBUTTON |
                             SHFS_SHOWSTARTICON | SHFS_HIDESTARTICON;
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    // The pairs are applied to a copy, so a refusal halfway leaves the real state alone. With
    // 0x000D the task bar pair passes and changes the copy, then the input-panel pair has both
    // bits set and the copy is dropped.
    platform::ui::ShellState next = s.state;
    if ((state & ~kKnown) || !applyPair(state, SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, next.taskBarShown) ||
        !applyPair(state, SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, next.sipButtonShown) ||
        !applyPair(state, SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, next.startIconShown)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.state = next;
    record(s, "SHFullScreen " + hex(state, 4));
    return TRUE;
}

BOOL SHDoneButton(HWND window, DWORD state)
{
    if (!checkWindow(window))
        return FALSE;
    // Compared as whole values, not as bits, so a combination such as 0x0003 is refused.
    if (state != SHDB_SHOW && state != SHDB_HIDE && state != SHDB_SHOWCANCEL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    record(s, "SHDoneButton " + hex(state, 4));
    return TRUE;
}

HWND SHFindMenuBar(HWND)
{
    return nullptr;
}

BOOL SHSipPreference(HWND window, SIPSTATE state)
{
    if (!checkWindow(window))
        return FALSE;
    if (state < SIP_UP || state > SIP_INPUTDIALOG) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    // SIP_UNCHANGED matches neither branch: the panel stays as it was, but the request is still
    // recorded.
    if (state == SIP_UP || state == SIP_INPUTDIALOG)
        s.state.inputPanelUp = true;
    else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
        s.state.inputPanelUp = false;
    record(s, "SHSipPreference " + std::to_string(static_cast<int>(state)));
    return TRUE;
}

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags)
{
    Shell& s = shell();
    if (!sound) {
        std::lock_guard guard(s.lock);
        record(s, "PlaySound stop");
        return TRUE;
    }
    // The file system is asked before the lock is taken, so a slow lookup does not hold up other
    // threads.
    const DWORD attributes = GetFileAttributesW(sound);
    if (!(flags & SND_FILENAME) || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    std::lock_guard guard(s.lock);
    record(s, "PlaySound " + platform::utf16ToUtf8Lossy(std::u16string_view(sound)));
    return TRUE;
}

BOOL MessageBeep(UINT type)
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    record(s, "MessageBeep " + hex(type, 8));
    return TRUE;
}

namespace platform::ui {

ShellState getShellState()
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    return s.state;
}

std::vector<std::string> takeShellRecords()
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    // Reading and emptying happen in one step under the lock, so no line is lost or handed out
    // twice.
    return std::exchange(s.records, {});
}

void setTapAndHoldTime(DWORD milliseconds)
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    s.holdTime = milliseconds;
}

DWORD getTapAndHoldTime()
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    return s.holdTime;
}

void resetShellForTests()
{
    Shell& s = shell();
    std::lock_guard guard(s.lock);
    s.state = ShellState {};
    s.records.clear();
    // Must stay equal to the initial value in Shell.
    s.holdTime = 500;
}

}  // namespace platform::ui
