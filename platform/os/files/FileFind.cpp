// File search: FindFirstFileW, FindNextFileW, FindClose.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/PathSeparators.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

namespace {

// The listing of one search, taken when the search starts; each entry is examined again when it
// is handed out, so an entry removed since is skipped.
class FindObject : public platform::KernelObject {
public:
    platform::ResolvedPath folder;
    std::vector<std::pair<std::string, std::u16string>> entries;
    size_t next = 0;
};

// "*" matches any run of units, "?" one unit; units compare without regard to case.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || platform::equalNoCase(pattern.substr(p, 1), name.substr(n, 1)))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// A name without a dot also matches as if it ended in one, so "*.*" finds "README" and "*." finds
// names without an extension, as on the device.
bool nameMatches(std::u16string_view pattern, std::u16string_view name)
{
    if (wildcardMatch(pattern, name))
        return true;
    return name.find(u'.') == std::u16string_view::npos && wildcardMatch(pattern, std::u16string(name) + u'.');
}

bool checkPatternName(std::u16string_view name)
{
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (name == u"." || name == u"..") {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (name.size() > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    for (char16_t unit : name) {
        if (unit != u'*' && unit != u'?' && platform::isForbiddenNameUnit(unit)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    return true;
}

// What is known of an entry of the listed folder: a link is judged by a walk, like a path that
// names it, and reported with what it leads to.
bool queryListedEntry(const FindObject& search, const std::string& hostName, const std::u16string& wideName,
                      platform::FileInfo& info)
{
    const int folder = search.folder.target().self.get();
    bool isLink = false;
    if (!platform::queryEntryInfo(folder, hostName.c_str(), search.folder.hostPath() / hostName, info, &isLink))
        return false;
    if (!isLink)
        return true;
    platform::ResolvedPath link;
    return link.resolveChild(search.folder, wideName) && platform::queryFileInfo(link, info);
}

// Fills the next entry that still exists; false at the end of the listing.
bool fillNext(FindObject& search, WIN32_FIND_DATAW& data)
{
    while (search.next < search.entries.size()) {
        const auto& [hostName, wideName] = search.entries[search.next++];
        platform::FileInfo info;
        if (!queryListedEntry(search, hostName, wideName, info))
            continue;
        std::memset(&data, 0, sizeof data);
        platform::fillFileData(data, info);
        data.dwOID = static_cast<DWORD>(info.inode & 0xFFFFFFFF);
        const size_t units = std::min<size_t>(wideName.size(), MAX_PATH - 1);
        std::copy_n(wideName.begin(), units, data.cFileName);
        data.cFileName[units] = 0;
        return true;
    }
    return false;
}

// True for a host name the device can spell and reach: valid UTF-8, no unit the device forbids
// and no separator, not "." or "..". Other names are not listed, so that nothing above sees an
// entry it cannot open, remove or empty.
bool deviceName(std::string_view hostName, std::u16string& wideName)
{
    if (hostName == "." || hostName == ".." || !platform::utf8ToUtf16(hostName, wideName))
        return false;
    return std::none_of(wideName.begin(), wideName.end(),
                        [](char16_t unit) { return unit == u'\\' || platform::isForbiddenNameUnit(unit); });
}

// The entries of the folder that match the pattern, sorted; a folder that cannot be read at all
// leaves its errno in `error`, so that it is never taken for an empty one.
std::vector<std::pair<std::string, std::u16string>> listMatches(const FindObject& search, std::u16string_view pattern,
                                                                int& error)
{
    std::vector<std::pair<std::string, std::u16string>> entries;
    platform::UniqueFd fd(search.folder.openTarget(O_RDONLY | O_DIRECTORY));
    DIR* dir = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
    if (!dir) {
        error = errno;
        return entries;
    }
    fd.release();
    // The device's state folder is no part of its file system, whatever path led to the root.
    const bool root = search.folder.isDeviceRoot(search.folder.target().status);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        std::string hostName(entry->d_name);
        std::u16string wideName;
        if (!deviceName(hostName, wideName) || !nameMatches(pattern, wideName) ||
            (root && platform::equalNoCase(wideName, u".device")))
            continue;
        platform::ResolvedPath link;
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && !link.resolveChild(search.folder, wideName))
            continue;  // a link that leads out of the root
        entries.emplace_back(std::move(hostName), std::move(wideName));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string_view text(pattern);
    if (text.size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    const size_t separator = text.find_last_of(platform::kPathSeparators);
    const std::u16string folderText(separator == std::u16string_view::npos ? u"\\" : text.substr(0, separator + 1));
    const std::u16string_view name = separator == std::u16string_view::npos ? text : text.substr(separator + 1);
    if (!checkPatternName(name))
        return INVALID_HANDLE_VALUE;
    auto search = std::make_shared<FindObject>();
    if (!search->folder.resolve(folderText.c_str()))
        return INVALID_HANDLE_VALUE;
    if (!search->folder.target().isDirectory()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int error = 0;
    search->entries = listMatches(*search, name, error);
    if (error && search->entries.empty()) {
        SetLastError(platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    if (!fillNext(*search, *data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = platform::insertHandle(std::move(search));
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data)
{
    std::shared_ptr<FindObject> search = platform::lookupHandle<FindObject>(handle);
    if (!search)
        return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!fillNext(*search, *data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (!platform::lookupHandle<FindObject>(handle))
        return FALSE;
    return CloseHandle(handle);
}
