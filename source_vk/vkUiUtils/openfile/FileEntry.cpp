/*
 * Builds list entries from the platform's find records, orders them and formats their sizes and
 * times for display. Sorting goes from sortFileEntries through compareFileEntries, which settles
 * folders against files and the direction, down to a comparison per column that falls back to the
 * names. The fixed text buffers of an entry are always zero-terminated by its constructor, and the
 * readers stay within their bounds as well.
 */
#include "source_vk/vkUiUtils/openfile/FileEntry.h"

#include <algorithm>

#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/text/NaturalCompare.h"

namespace {

template <size_t N>
void entryCopyText(WCHAR (&target)[N], const WCHAR* source, size_t length)
{
    // One place is kept for the terminating zero, so a longer text is cut to N - 1 characters.
    const size_t count = std::min(length, N - 1);
    std::copy(source, source + count, target);
    target[count] = 0;
}

size_t entryTextLength(const WCHAR* text, size_t limit)
{
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

int compareEntryNames(const FileEntry& a, const FileEntry& b)
{
    return NaturalCompare(static_cast<int>(entryTextLength(a.name, MAX_PATH)), a.name,
                          static_cast<int>(entryTextLength(b.name, MAX_PATH)), b.name);
}

int compareEntryTimes(const FILETIME& a, const FILETIME& b)
{
    // The halves are joined into one 64-bit number, because comparing the low halves alone would
    // misorder times whose high halves differ.
    const uint64_t ta = (static_cast<uint64_t>(a.dwHighDateTime) << 32) | a.dwLowDateTime;
    const uint64_t tb = (static_cast<uint64_t>(b.dwHighDateTime) << 32) | b.dwLowDateTime;
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

int compareEntriesInColumn(const FileEntry& a, const FileEntry& b, int column)
{
    int result = 0;
    switch (column) {
    case kColumnSize:
        // Testing `a` alone is enough: compareFileEntries has already separated folders from
        // files, so both are of one kind here. Folders stay at 0 and are ordered by name.
        if (!a.isFolder())
            result = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
        break;
    case kColumnType:
        result = NaturalCompare(static_cast<int>(entryTextLength(a.typeName, kFileTypeNameLength)), a.typeName,
                                static_cast<int>(entryTextLength(b.typeName, kFileTypeNameLength)), b.typeName);
        break;
    case kColumnModified:
        // "Ascending" therefore puts the newest entry on top, and descending the oldest.
        result = -compareEntryTimes(a.lastWritten, b.lastWritten);  // newer first
        break;
    default:
        break;
    }
    // The name column arrives here with 0 too. As the caller negates the whole result, entries of
    // equal size or type run in reverse name order when descending.
    return result != 0 ? result : compareEntryNames(a, b);
}

}  // namespace

FileEntry::FileEntry(const WIN32_FIND_DATAW& found, const CString& type, int imageIndex)
    : attributes(found.dwFileAttributes), created(found.ftCreationTime), lastAccessed(found.ftLastAccessTime),
      lastWritten(found.ftLastWriteTime), sizeHigh(found.nFileSizeHigh), sizeLow(found.nFileSizeLow),
      objectId(found.dwOID), image(imageIndex)
{
    entryCopyText(name, found.cFileName, entryTextLength(found.cFileName, MAX_PATH));
    entryCopyText(typeName, type.GetString(), static_cast<size_t>(type.GetLength()));
}

CString FileEntry::nameText() const
{
    return fixedBufferText(name);
}

CString FileEntry::typeText() const
{
    return fixedBufferText(typeName);
}

int compareFileEntries(const FileEntry& a, const FileEntry& b, int column, bool ascending)
{
    // Returned before the direction is applied, which keeps folders on top in a descending list as
    // well.
    if (a.isFolder() != b.isFolder())
        return a.isFolder() ? -1 : 1;
    const int result = compareEntriesInColumn(a, b, column);
    return ascending ? result : -result;
}

void sortFileEntries(FileEntryList& entries, int column, bool ascending)
{
    std::stable_sort(entries.begin(), entries.end(), [column, ascending](const auto& a, const auto& b) {
        // The test must be strictly below zero: the sort requires that equal entries compare as
        // not less in both directions.
        return compareFileEntries(*a, *b, column, ascending) < 0;
    });
}

CString formatFileSize(uint64_t size)
{
    CString text;
    // 1024 still gives "1024 Bytes"; 1025 and 2047 both give "1 KB".
    if (size <= 1024)
        text.Format(u"%I64u Bytes", static_cast<unsigned long long>(size));
    else
        text.Format(u"%I64u KB", static_cast<unsigned long long>(size / 1024));
    return text;
}

CString formatFileTime(const FILETIME& time)
{
    FILETIME local {};
    SYSTEMTIME parts {};
    // A time that cannot be converted shows as empty text.
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &parts))
        return CString();
    // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM comes from the uncut hour.
    const int hour = parts.wHour % 12 == 0 ? 12 : parts.wHour % 12;
    CString text;
    text.Format(u"%02d/%02d/%02d %d:%02d %ls", parts.wMonth, parts.wDay, parts.wYear % 100, hour, parts.wMinute,
                parts.wHour < 12 ? u"AM" : u"PM");
    return text;
}
