// The device shell's window-side calls: a window's full-screen mode (task bar, input-panel button,
// start icon), the soft input panel's preference, the menu-bar lookup, press-and-hold recognition,
// file-type information with icons, the sound player and the system beep. The emulated device has
// no task bar, input panel, menu bar or loudspeaker: the shell keeps their state and records every
// request it carries out, in order, for tests and the live view (platform::ui::takeShellRecords).
#pragma once

#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/dialog/DialogApi.h"

// Full-screen requests; a bit and its opposite together are refused.
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// TRUE when the window exists and the bits are known and consistent; the shell's state follows
// them. Errors: ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_PARAMETER.
BOOL SHFullScreen(HWND window, DWORD state);

// The shell's done button of a window: shown (OK), hidden, or shown as a cancel button.
constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;
constexpr DWORD SHDB_SHOWCANCEL = 0x0004;

// TRUE when the window exists and the state is one of the three. The device draws no done button,
// so only the request is recorded. Errors: ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_PARAMETER.
BOOL SHDoneButton(HWND window, DWORD state);

// The shell menu bar of a window: none is ever made on this device, so always null.
HWND SHFindMenuBar(HWND window);

enum SIPSTATE : int { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
// Asks for the soft input panel up (SIP_UP, SIP_INPUTDIALOG) or down (SIP_DOWN, SIP_FORCEDOWN);
// SIP_UNCHANGED leaves it. Errors: ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_PARAMETER.
BOOL SHSipPreference(HWND window, SIPSTATE state);

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;  // client coordinates of hwndClient
    DWORD dwFlags;
};
constexpr DWORD SHRG_RETURNCMD = 0x0001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x0002;
constexpr DWORD SHRG_LONGDELAY = 0x0008;
constexpr DWORD SHRG_NOANIMATION = 0x0010;
constexpr DWORD GN_CONTEXTMENU = 1000;

// Called while the pen-down message of hwndClient is handled: GN_CONTEXTMENU when the pen stays
// down, within the drag tolerance of the point, for the hold time (doubled by SHRG_LONGDELAY)
// counted from that message's time; 0 when it comes up or moves away sooner, or for a bad record.
// The pen's later messages stay in the queue, except moves within the tolerance, which the
// recognition takes. The answer is returned whatever the flags; no notification is sent.
DWORD SHRecognizeGesture(SHRGINFO* info);

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
constexpr UINT SHGFI_ICON = 0x0100;
constexpr UINT SHGFI_DISPLAYNAME = 0x0200;
constexpr UINT SHGFI_TYPENAME = 0x0400;
constexpr UINT SHGFI_ATTRIBUTES = 0x0800;

struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[260];
    WCHAR szTypeName[80];
};

// The type description and icon of a file or folder, the same for every file of a type: the type
// name ("Folder", "Application", "Text Document", ..., "XYZ File" for another extension, "File"
// without one), an icon index per type and, with SHGFI_ICON, a new icon of that type (16 pixels
// with SHGFI_SMALLICON, else the system icon size) that the caller destroys. With
// SHGFI_USEFILEATTRIBUTES the path need not exist and `attributes` decides between file and folder;
// otherwise the path's own attributes do (SHGFI_ATTRIBUTES copies them to dwAttributes). Nonzero on
// success; 0 for a path that is not there or a record too small.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags);

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_FILENAME = 0x00020000;
// Plays a wave file of the device (SND_FILENAME) or stops the sound playing (null sound). FALSE,
// silently, for a file that is not there or a sound given any other way.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

// Records the beep of the type (the message-box icon bits of DialogApi.h, or 0xFFFFFFFF); every
// type is played.
BOOL MessageBeep(UINT type);

namespace platform::ui {

// The shell's state as the requests left it: the task bar, the input-panel button and the start
// icon shown, the soft input panel up. All shown, panel down, at start.
struct ShellState {
    bool taskBarShown = true;
    bool sipButtonShown = true;
    bool startIconShown = true;
    bool inputPanelUp = false;
};
ShellState getShellState();

// One line per carried-out request: "SHFullScreen 0x0002", "SHDoneButton 0x0002",
// "SHSipPreference 1", "PlaySound \Windows\click.wav", "MessageBeep 0x00000030".
std::vector<std::string> takeShellRecords();

// The hold time of press-and-hold recognition, in milliseconds (500 at start).
void setTapAndHoldTime(DWORD milliseconds);
DWORD getTapAndHoldTime();
// Back to the state at start, with no records.
void resetShellForTests();

}  // namespace platform::ui
