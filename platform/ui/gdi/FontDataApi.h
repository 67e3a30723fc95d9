// The bytes of the font selected into a device context: its TrueType tables (such as 'cmap')
// or its whole file, as the installed face that fontconfig finds for the font's mapped name
// holds them (the device profile maps device face names: [Fonts] Tahoma=DejaVu Sans).
#pragma once

#include "platform/ui/gdi/GdiApi.h"

constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// `table` is the table's four-letter tag read as a little-endian number ('cmap' is 0x70616D63);
// 0 stands for the whole font file. A null buffer or a size of 0 returns the table's size.
// Otherwise copies up to `size` bytes from `offset` and returns the bytes copied. GDI_ERROR with
// ERROR_INVALID_HANDLE for an unknown device context, and with ERROR_INVALID_DATA when the font
// has no file (the fixed-metrics test font), no such table, or an offset past the table's end.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
