// One listed folder or file of the open-file dialog, and the dialog's list state: its entries in
// display order, the sort column with a direction per column, and the view the list shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/os/files/FileApi.h"

constexpr int kFileTypeNameLength = 80;

// The text of a fixed buffer of the platform's records: up to its first zero, never past its end.
template <size_t N>
CString fixedBufferText(const WCHAR (&buffer)[N])
{
    int length = 0;
    while (length < static_cast<int>(N) && buffer[length])
        ++length;
    return CString(buffer, length);
}

struct FileEntry {
    // The platform's find record, copied whole.
    DWORD attributes = 0;
    FILETIME created {};
    FILETIME lastAccessed {};
    FILETIME lastWritten {};
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;
    DWORD objectId = 0;
    WCHAR name[MAX_PATH] {};
    // The shell's type description ("Folder", "Text Document", ...), zero-terminated.
    WCHAR typeName[kFileTypeNameLength] {};
    int image = -1;  // index in the list's image list, -1 for none

    // Copies the find record; the type name is cut to fit.
    FileEntry(const WIN32_FIND_DATAW& found, const CString& type, int imageIndex);

    bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    uint64_t size() const { return (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow; }
    CString nameText() const;
    CString typeText() const;
};

// The entries in display order; the list control's items point at them, so they are freed only
// after the items are gone.
using FileEntryList = std::vector<std::unique_ptr<FileEntry>>;

enum FileListColumn : int { kColumnName = 0, kColumnSize = 1, kColumnType = 2, kColumnModified = 3 };
constexpr int kFileListColumns = 4;

struct FileSortState {
    int column = kColumnName;
    std::array<bool, kFileListColumns> ascending {true, true, true, true};
};

enum class FileViewMode { List, Report };

// Three-way order of two entries for a column: folders before files whatever the direction, the
// column's comparison negated when descending.
int compareFileEntries(const FileEntry& a, const FileEntry& b, int column, bool ascending);
// Stable sort of the entries by the column (entries equal in it keep their order).
void sortFileEntries(FileEntryList& entries, int column, bool ascending);

// "1024 Bytes" up to 1024 bytes, whole kilobytes rounded down above ("1 KB").
CString formatFileSize(uint64_t size);
// The time in the device's local time: "MM/DD/YY h:MM AM".
CString formatFileTime(const FILETIME& time);
