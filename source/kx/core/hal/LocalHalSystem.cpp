// LocalHal: processes, storage, folders of the system, OS version, power and device type.
#include <algorithm>

#include "platform/base/PathSeparators.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/PowerApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/core/hal/DeviceShortcut.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/LocalHal.h"

namespace {

constexpr DWORD kInheritCallerPriority = 0x20000;
constexpr int kSpecialFolderWindows = 36;
constexpr int kSpecialFolderProgramFiles = 38;
// 260 units of path and the zero.
constexpr DWORD kPathUnits = 261;

// These devices have one fixed storage root, "/ROMDisk", and keep programs in "Program" instead of
// "Program Files".
bool isOnboardStorageDevice(DeviceCode code)
{
    return code == DeviceCode::TsOnboard || code == DeviceCode::TsVr500k || code == DeviceCode::TsTsheron;
}

// Whether `root` begins `path`, without regard to case and with '\' read as '/'.
bool rootPrefixes(const CString& root, const CString& path)
{
    if (path.GetLength() < root.GetLength())
        return false;
    // The replacements work on copies, so the caller's spelling is kept. Root "/" and path
    // "\Program Files" match: the head "\" becomes "/".
    CString head = path.Left(root.GetLength());
    CString rootSlashes = root;
    head.Replace(u'\\', u'/');
    rootSlashes.Replace(u'\\', u'/');
    return head.CompareNoCase(rootSlashes) == 0;
}

}  // namespace

// The for-all-users flag and the icon fields mean nothing to the device's shell.
bool LocalHal::createShortcut(const Shortcut& shortcut, bool, const CString& target)
{
    return createDeviceShortcut(*this, shortcut, target);
}

bool LocalHal::removeShortcut(const Shortcut& shortcut, bool)
{
    return removeDeviceShortcut(*this, shortcut);
}

// Storage roots: "/" for the device itself (not on devices whose only store is a card), then
// every top-level folder that the device marks as a storage card (attribute 0x100), spelled
// "/<name>" like the other roots so that paths on a card are recognised by their root.
int LocalHal::getStorageRoots(std::vector<CString>& roots)
{
    roots.clear();
    DeviceCode code = DeviceCode::None;
    getDeviceType(code, false);
    // On these devices no search for cards follows; "/ROMDisk" is the only root.
    if (isOnboardStorageDevice(code)) {
        roots.emplace_back(u"/ROMDisk");
        return static_cast<int>(roots.size());
    }
    if (code != DeviceCode::Dv71 && code != DeviceCode::Mx71)
        roots.emplace_back(u"/");
    WIN32_FIND_DATAW entry {};
    HANDLE search = FindFirstFileW(u"\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return static_cast<int>(roots.size());
    do {
        // Both attributes are needed: an ordinary temporary file carries the second one but is no
        // folder.
        const bool card = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                          (entry.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
        // Makes sure that the name ends inside its array before it is read up to the zero.
        entry.cFileName[MAX_PATH - 1] = u'\0';
        const CString name(entry.cFileName);
        // On Windows CE the Network folder stands for network shares, not for a card.
        if (card && name != u"Network")
            roots.push_back(u"/" + name);
    } while (FindNextFileW(search, &entry) == TRUE);
    FindClose(search);
    return static_cast<int>(roots.size());
}

bool LocalHal::createProcess(const CString& application, const CString& commandLine, DWORD flags,
                             PROCESS_INFORMATION& info)
{
    // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
    std::u16string writable = commandLine.str();
    // With a null application the system takes the program from the first word of the command
    // line.
    return CreateProcessW(application.IsEmpty() ? nullptr : application.GetString(), writable.data(), nullptr, nullptr,
                          FALSE, flags, nullptr, nullptr, nullptr, &info) == TRUE;
}

bool LocalHal::executeProcess(const CString& application, const CString& commandLine, DWORD flags, DWORD& exitCode)
{
    PROCESS_INFORMATION info {};
    // Only a successful start fills in the handles, so a failure must return before the wait and
    // the closing below.
    if (!createProcess(application, commandLine, flags | kInheritCallerPriority, info))
        return false;
    // There is no time limit: a process that never ends holds the caller here for good.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    // Asked only after the wait, because a process that is still running would give the
    // placeholder STILL_ACTIVE. If the code cannot be read, exitCode keeps the caller's value.
    if (GetExitCodeProcess(info.hProcess, &code) == TRUE)
        exitCode = code;
    // The caller of CreateProcessW owns both handles. Closing only the process handle would leak
    // the thread handle.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

bool LocalHal::checkProcessActive(const CString&, bool&)
{
    return false;
}

bool LocalHal::getStoreInformation(const CString& path, std::uint64_t& totalBytes, std::uint64_t& freeBytes)
{
    ULARGE_INTEGER available {};
    ULARGE_INTEGER total {};
    ULARGE_INTEGER totalFree {};
    if (GetDiskFreeSpaceExW(path, &available, &total, &totalFree) != TRUE)
        return false;
    totalBytes = total.QuadPart;
    // Taken from the amount available to the caller, not from totalFree, which also counts space
    // that a quota withholds.
    freeBytes = available.QuadPart;
    return true;
}

bool LocalHal::getOSVersion(DWORD& major, DWORD& minor, DWORD& third, BYTE& isServer)
{
    OSVERSIONINFOW version {};
    // The system uses this size to recognise the structure and refuses the call without it.
    version.dwOSVersionInfoSize = sizeof version;
    // Set before the query so that both values hold on the failure path too.
    third = 0;
    isServer = 0;
    if (GetVersionExW(&version) != TRUE) {
        major = 0;
        minor = 0;
        return false;
    }
    major = version.dwMajorVersion;
    minor = version.dwMinorVersion;
    return true;
}

bool LocalHal::is64bitOS()
{
    return false;
}

bool LocalHal::getSpecialFolderPath(int folderId, CString& path)
{
    WCHAR buffer[kPathUnits] = {};
    // FALSE means that a missing folder is not created.
    if (SHGetSpecialFolderPath(nullptr, buffer, folderId, FALSE) != TRUE)
        return false;
    buffer[kPathUnits - 1] = u'\0';
    path = CString(buffer);
    // "\Windows" becomes "\Windows\", while a path that already ends with a separator stays as it
    // is.
    if (!path.IsEmpty() && !platform::isPathSeparator(path[path.GetLength() - 1]))
        path += u'\\';
    return true;
}

bool LocalHal::getTempPath(CString& path)
{
    WCHAR buffer[kPathUnits] = {};
    const DWORD length = GetTempPathW(kPathUnits, buffer);
    // On success the length leaves out the zero, so it is at most 260. A larger value is the room
    // that would have been needed, and the buffer then holds no usable path.
    if (length == 0 || length >= kPathUnits)
        return false;
    path = CString(buffer, static_cast<int>(length));
    return true;
}

// Answers with the system's program folder if it lies under root, and otherwise with a folder of
// the same name under root. If the system cannot name its folder, "Program Files" is used.
CString& LocalHal::getProgramPath(CString& path, const CString& root)
{
    DeviceCode code = DeviceCode::None;
    getDeviceType(code, false);
    if (isOnboardStorageDevice(code)) {
        path = joinPath(root, u"Program");
        return path;
    }
    CString programs;
    if (!getSpecialFolderPath(kSpecialFolderProgramFiles, programs)) {
        path = joinPath(root, u"Program Files");
        return path;
    }
    // getSpecialFolderPath ends its result with a separator; left in place, it would make the last
    // element below empty.
    while (!programs.IsEmpty() && platform::isPathSeparator(programs[programs.GetLength() - 1]))
        programs.Delete(programs.GetLength() - 1);
    if (rootPrefixes(root, programs)) {
        path = programs;
        return path;
    }
    // For "\Program Files" the last separator is at 0 and the element is "Program Files", so root
    // "/Card" leads to that folder on the card. Without a separator both searches give -1 and
    // Mid(0) takes the whole text.
    const int separator = std::max(programs.ReverseFind(u'\\'), programs.ReverseFind(u'/'));
    const CString element = programs.Mid(separator + 1);
    // An element shorter than two units is not taken as a folder name.
    path = joinPath(root, element.GetLength() >= 2 ? element : CString(u"Program Files"));
    return path;
}

CString& LocalHal::getPredefinedInstallPath(CString& path, bool)
{
    return getProgramPath(path, u"/");
}

// Two device types have a fixed base on their own store. The others use the Windows folder, or
// "/windows" when the system cannot name it.
CString& LocalHal::getInstallerPath(CString& path)
{
    DeviceCode code = DeviceCode::None;
    getDeviceType(code, false);
    CString base;
    if (code == DeviceCode::Dv71)
        base = u"/SystemCF/Installer";
    else if (code == DeviceCode::Mx71)
        base = u"/HardDisk/Installer";
    else if (!getSpecialFolderPath(kSpecialFolderWindows, base))
        base = u"/windows";
    path = joinPath(base, u"_OrvaneSuperInstaller");
    return path;
}

// Any later system call may replace this value, so read it directly after the call that failed.
DWORD LocalHal::getLastError()
{
    return GetLastError();
}

bool LocalHal::reconnect()
{
    return true;
}

bool LocalHal::reboot()
{
    return SetSystemPowerState(nullptr, POWER_STATE_RESET, 0) == ERROR_SUCCESS;
}

DetectionResult LocalHal::detectDeviceType(DeviceCode& code, bool)
{
    code = DetectDeviceType();
    return DetectionResult::DeviceConnected;
}
