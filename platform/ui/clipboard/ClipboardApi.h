// The device's clipboard, within this process: one set of formats at a time, opened by one
// window at a time. Data is handed over as movable memory blocks (GlobalAlloc); the clipboard
// owns what it is given. The three text formats stand in for each other: a program that puts
// one of them finds the other two there as well, converted on request.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/UiTypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_UNICODETEXT = 13;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Memory blocks. GlobalAlloc: null and ERROR_NOT_ENOUGH_MEMORY for a size it cannot give.
// GlobalLock of an unknown block: null and ERROR_INVALID_HANDLE.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null when freed, else the block (ERROR_INVALID_HANDLE)

// Fails with ERROR_ACCESS_DENIED while another window or thread holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();  // ERROR_CLIPBOARD_NOT_OPEN unless the caller opened it
// The next three need the clipboard open by the caller (ERROR_CLIPBOARD_NOT_OPEN).
BOOL EmptyClipboard();
// The clipboard takes the block; the block of a format set before is freed.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's; null when the format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);  // the format after `format` (0: the first); 0 at the end
HWND GetClipboardOwner();

namespace platform::ui {

// Text on the clipboard as a program reads it: Unicode text, else the narrow forms converted.
// Empty when it holds no text. Opens and closes the clipboard for `window`.
bool readClipboardText(HWND window, std::u16string& text);
bool writeClipboardText(HWND window, std::u16string_view text);

}  // namespace platform::ui
