// C streams over device files, for the Lua io library: the file is opened in one step through
// the device's CreateFileW and every read, write and seek goes through its handle, so a script's
// file is the one the device opened, whatever changes on the host afterwards.
#pragma once

#include <cstdio>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Opens the device file with a C library mode ("r", "w", "a", each with an optional "+" and
// "b"). Null with the device's error code when the open fails (ERROR_INVALID_PARAMETER for a
// mode of another shape). A file opened with "w" keeps its old bytes until the stream is closed:
// the new ones go to a file of their own in the same folder, which has no name where the host can
// make such files (else "<path>.kxnew") and takes the file's place in one step when the stream
// closes (or, when another handle holds the file open, is copied over it). A run killed while a
// script rewrites a file so leaves the old file whole and nothing beside it. A close that cannot
// put the new bytes in place, or follows a failed write, fails and leaves the old file. Where the
// device has no room for the new bytes beside the old ones, the file is written in place from then
// on (over its old bytes, cut where the furthest write ended when the stream closes).
// With a `stagingFolder` (a run's work folder, which a later run removes once the run has ended)
// the new bytes take a name there before they take the file's place, so that a run killed between
// the two steps leaves nothing beside the file; where they cannot be named there (another file
// system, the folder gone) they are named beside it.
std::FILE* openDeviceStream(const CString& path, const char* mode, DWORD& error, const CString& stagingFolder = {});

// Creates a new empty file in the device's temporary folder, open for reading and writing and
// removed when the stream is closed. Null with the device's error code.
std::FILE* openTemporaryDeviceStream(DWORD& error);

// A new empty file in the device's temporary folder ("\Temp\lua_XXXXXXXX.tmp"); its device path.
// False with the device's error code.
bool makeTemporaryDeviceFile(CString& path, DWORD& error);

// A stream to read that is at its end from the start, for a script's standard input. Null with
// ERROR_NOT_ENOUGH_MEMORY.
std::FILE* openEmptyStream(DWORD& error);
