// File search: FindFirstFileW, FindNextFileW, FindClose.
#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PosixError.h"

namespace fs = std::filesystem;

namespace {

// The listing of one search, taken when the search starts; each entry is examined again when it
// is handed out, so an entry removed since is skipped.
class FindObject : public platform::KernelObject {
public:
    fs::path folder;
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

// Fills the next entry that still exists; false at the end of the listing.
bool fillNext(FindObject& search, WIN32_FIND_DATAW& data)
{
    while (search.next < search.entries.size()) {
        const auto& [hostName, wideName] = search.entries[search.next++];
        platform::FileInfo info;
        if (!platform::queryFileInfo(search.folder / hostName, info))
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

// The entries of the folder that match the pattern, sorted; a folder that cannot be read at all
// leaves its error in `ec`, so that it is never taken for an empty one.
std::vector<std::pair<std::string, std::u16string>> listMatches(const fs::path& folder, std::u16string_view pattern,
                                                                std::error_code& ec)
{
    std::vector<std::pair<std::string, std::u16string>> entries;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string hostName = it->path().filename().string();
        std::u16string wideName;
        if (!platform::utf8ToUtf16(hostName, wideName) || !nameMatches(pattern, wideName))
            continue;
        std::error_code linkEc;
        if (it->is_symlink(linkEc) ? !platform::hostPathStaysInside(it->path())
                                   : platform::isDeviceStatePath(it->path()))
            continue;
        entries.emplace_back(std::move(hostName), std::move(wideName));
    }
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
    const size_t separator = text.find_last_of(u"\\/");
    const std::u16string folderText(separator == std::u16string_view::npos ? u"\\" : text.substr(0, separator + 1));
    const std::u16string_view name = separator == std::u16string_view::npos ? text : text.substr(separator + 1);
    if (!checkPatternName(name))
        return INVALID_HANDLE_VALUE;
    auto search = std::make_shared<FindObject>();
    if (!platform::mapDevicePath(folderText.c_str(), search->folder))
        return INVALID_HANDLE_VALUE;
    std::error_code ec;
    if (!fs::is_directory(search->folder, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    search->entries = listMatches(search->folder, name, ec);
    if (ec && search->entries.empty()) {
        SetLastError(platform::errorFromErrno(ec.value(), ERROR_ACCESS_DENIED));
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
