// File and folder tests, creating, removing and copying folder trees, file times, the temporary
// folder and the free-memory test; the path pieces of FilePathPieces.h come with them.
// Paths are device paths; both "\" and "/" count as separators unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/base/CString.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

class ByteStream;

// Tests.
bool pathExists(const CString& path);  // a directory search finds a file or folder
bool directoryExists(const CString& path);
bool isDirectory(const CString& path);

// Changes. All report failure by their result.
bool createDirectories(const CString& path);  // true for an empty path or an existing folder
// Removes the path and, for a folder, everything inside it, depth first. `attributes` are the
// path's attributes (INVALID_FILE_ATTRIBUTES: missing, which counts as success).
bool removeTree(const CString& path, DWORD attributes);
bool removePathTree(const CString& path);                  // false for an empty path
bool removeFolderContents(const CString& path);            // keeps the folder; false for an empty path
bool removeFile(const CString& path, bool clearReadOnly);  // regular files only
// Copies one file, relative paths counting from the program's folder. With `overwrite` an existing
// target is replaced only once the copy is complete: a failed copy leaves the old file as it was.
bool copySingleFile(const CString& source, const CString& target, bool overwrite);
// Writes the bytes to "<path>.tmp", flushes them and puts that file in the place of `path` in one
// step, so the file holds either its old content or all of the new one. On failure the temporary
// file is removed and the old file stays as it was.
bool replaceWholeFile(const CString& path, const void* bytes, size_t size);
// As replaceWholeFile, with the bytes that `produce` writes into a stream over "<path>.tmp" as it
// makes them, so that a large file is never held whole in memory. A false answer of `produce`, or
// a write that fails, fails the replacement. The stream only writes: it reads nothing, and a
// rewind fails what follows.
bool replaceWholeFileFrom(const CString& path, const std::function<bool(ByteStream&)>& produce);
// Puts a file written completely beside `path` in its place in one step: it is flushed to its
// disk, then moved over `path`. On failure `written` is removed and the old file stays as it was.
bool putWrittenFileInPlace(const CString& written, const CString& path);
// Puts everything written to the file system that holds the folder onto its disk: files written
// without a flush of their own survive a power loss once this returns true.
bool flushFileSystemOf(const CString& folder);
bool copyFileIfMissing(const CString& source, const CString& target, bool overwrite);
// Mode 1 with a file source replaces the target; otherwise a folder source makes the (empty)
// target folder and a file source is copied only when the target is missing. With
// `clearAttributes` the copy's attributes become normal.
bool copyFileOrFolder(const CString& source, const CString& target, int mode, bool clearAttributes);
// Copies a file or a folder's files (with `recursive` every entry at every depth) into the
// target; failed entries are tried once more after 10 ms.
bool copyTree(const CString& source, const CString& target, bool recursive, bool clearAttributes);

// The three times of a file as device file times cut to whole seconds; any output may be null.
bool readFileTimes(const CString& path, int64_t* creation, int64_t* lastAccess, int64_t* lastWrite);
// The device's temporary folder without a trailing "\"; empty when there is none.
CString getTempFolder();

// Free physical memory in bytes, as the device reports it.
DWORD getFreeMemory();
// True when at least `needed` bytes are free; otherwise logs the shortfall.
bool checkFreeMemory(DWORD needed);
