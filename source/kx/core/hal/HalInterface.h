// The one boundary between the installation logic and the target system: every file, folder,
// registry, process, storage, special-folder, OS-version and device-type question goes through a
// HalInterface. Objects are shared (std::shared_ptr); the operations are declared in the order of
// the interface's table, which the script class "Hal" mirrors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/os/process/ProcessApi.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/OperationProgress.h"

class HalFindEnumerator;
class Shortcut;  // a shortcut record of the project data

// A file handle of a device access: a 32-bit value, -1 for none.
using HalFileHandle = std::int32_t;
constexpr HalFileHandle HAL_NO_FILE = -1;

// A registry key handle of a device access: a 32-bit value. The predefined roots keep their
// device values.
using HalRegKey = std::uint32_t;
constexpr HalRegKey HAL_HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HalRegKey HAL_HKEY_CURRENT_USER = 0x80000001u;
constexpr HalRegKey HAL_HKEY_LOCAL_MACHINE = 0x80000002u;

// Registry view selector passed with every root-and-path registry operation.
constexpr DWORD HAL_REG_VIEW_DEFAULT = 0;
constexpr DWORD HAL_REG_VIEW_32 = 1;
constexpr DWORD HAL_REG_VIEW_64 = 2;

// A program that holds a file open, as the closing operations know it: the process id and its
// start time (a file time in two halves) tell the process apart from a later one with the same id.
struct LockingProcess {
    DWORD processId = 0;
    DWORD startTimeLow = 0;
    DWORD startTimeHigh = 0;
    CString fileName;  // the program's file name; callers look at its extension
    CString text;
};

// One result of getFilesChecksums.
struct FileChecksumEntry {
    std::uint32_t checksum = 0;  // Adler-32 in the program's word order
    std::uint32_t size = 0;      // low 32 bits of the file size

    friend bool operator==(const FileChecksumEntry&, const FileChecksumEntry&) = default;
};

class HalInterface {
public:
    virtual ~HalInterface();

    virtual bool copyFile(const CString& source, const CString& destination, bool failIfExists) = 0;
    virtual bool moveFile(const CString& source, const CString& destination) = 0;
    virtual bool moveFileEx(const CString& source, const CString& destination, DWORD flags) = 0;
    // Moves the file `source` over the file `destination`, so that the old file or the new one
    // stands under that name at every moment; false when it was not moved (the source is still
    // there). By default moveFileEx with MOVEFILE_REPLACE_EXISTING, and where that does not
    // replace, the old file is deleted just before the move.
    virtual bool moveFileReplacing(const CString& source, const CString& destination);
    // True also when the file or its folder does not exist.
    virtual bool deleteFile(const CString& path) = 0;
    virtual bool getOpenFileSize(HalFileHandle file, std::uint64_t& size) = 0;
    virtual bool getFileSize(const CString& path, std::uint64_t& size) = 0;
    // All four numbers 0 when false.
    virtual bool getFileVersion(const CString& path, DWORD& major, DWORD& minor, DWORD& build, DWORD& revision) = 0;
    // 64-bit file times (100 ns since 1601); each output may be null.
    virtual bool getFileTimes(const CString& path, std::uint64_t* creation, std::uint64_t* lastAccess,
                              std::uint64_t* lastWrite) = 0;
    // A null time stays unchanged.
    virtual bool setFileTimes(const CString& path, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                              const std::uint64_t* lastWrite) = 0;
    // The same through a file open for writing, without its path being looked up again.
    virtual bool setOpenFileTimes(HalFileHandle file, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                                  const std::uint64_t* lastWrite) = 0;
    // One entry per path, in order; false only for an empty list (see HalInterface.cpp).
    virtual bool getFilesChecksums(const std::vector<CString>& paths, std::vector<FileChecksumEntry>& entries);
    virtual bool getLockingProcesses(const CString& path, std::vector<LockingProcess>& processes) = 0;
    virtual bool beginAppClosing(DWORD& closing) = 0;
    virtual bool addAppToClosing(DWORD closing, DWORD count, const LockingProcess& process) = 0;
    virtual bool closeApps(DWORD closing) = 0;
    virtual bool finishAppClosing(DWORD closing) = 0;
    virtual bool endAppClosing(DWORD closing) = 0;
    // Writable when the mask has bit 0x40000000 or all bits of 0x120116.
    virtual bool getFileAccessRights(const CString& path, DWORD& mask) = 0;
    virtual bool createDirectory(const CString& path) = 0;  // one level only
    virtual bool removeDirectory(const CString& path) = 0;  // the folder must be empty
    virtual bool createSymbolicLink(const CString& link, const CString& target, bool targetIsFolder);
    // Flag word of the platform file layer (zellibs/zelutils/fs/PlatformFile.h); `created` may be null.
    virtual HalFileHandle openFileWithFlags(const CString& path, DWORD flags, bool* created) = 0;
    virtual HalFileHandle openForRead(const CString& path) = 0;   // existing file, read access
    virtual HalFileHandle openForWrite(const CString& path) = 0;  // created or truncated, write access
    // A file open for writing that has no name yet, in the folder where `path` would be; it is gone
    // when closed unless nameOpenFile named it. HAL_NO_FILE where the target cannot make one (so
    // by default).
    virtual HalFileHandle openUnnamedForWrite(const CString& path);
    // Gives a file of openUnnamedForWrite the name `path`; false with ERROR_ALREADY_EXISTS when an
    // entry stands there (nothing is replaced). The file stays open.
    virtual bool nameOpenFile(HalFileHandle file, const CString& path);
    // Bytes read; 0 at the end of the file; -1 on an error.
    virtual std::int32_t read(HalFileHandle file, void* buffer, DWORD count) = 0;
    // Bytes written or -1.
    virtual std::int32_t write(HalFileHandle file, const void* data, DWORD count) = 0;
    virtual bool closeFile(HalFileHandle file) = 0;
    // Origin 0 begin, 1 current, 2 end; `newPosition` may be null.
    virtual bool seek(HalFileHandle file, int origin, DWORD distanceLow, LONG distanceHigh,
                      std::uint64_t* newPosition) = 0;
    // Gives every user access to the file or folder; `recursive` also to everything below a folder.
    virtual bool setFileForEveryone(const CString& path, bool recursive) = 0;
    virtual bool createShortcut(const Shortcut& shortcut, bool forAllUsers, const CString& target) = 0;
    virtual bool removeShortcut(const Shortcut& shortcut, bool forAllUsers) = 0;
    virtual bool beforeShortcutRemoval1(const Shortcut& shortcut, bool forAllUsers) = 0;
    virtual bool beforeShortcutRemoval2(const Shortcut& shortcut, bool forAllUsers) = 0;
    // The storage roots the destination page offers; returns their number.
    virtual int getStorageRoots(std::vector<CString>& roots) = 0;
    // `application` may be empty; the caller closes both handles of `info`.
    virtual bool createProcess(const CString& application, const CString& commandLine, DWORD flags,
                               PROCESS_INFORMATION& info) = 0;
    // Returns once the process has ended; `exitCode` is untouched when it could not be started.
    virtual bool executeProcess(const CString& application, const CString& commandLine, DWORD flags,
                                DWORD& exitCode) = 0;
    virtual bool checkProcessActive(const CString& name, bool& active) = 0;
    // `freeBytes` is the space available for installing.
    virtual bool getStoreInformation(const CString& path, std::uint64_t& totalBytes, std::uint64_t& freeBytes) = 0;
    // The detection result; the code is valid when it is DetectionResult::DeviceConnected.
    virtual DetectionResult getDeviceType(DeviceCode& code, bool refresh) = 0;
    // `third` is the version's third number (the service pack to the scripts); `isServer` says a
    // server edition.
    virtual bool getOSVersion(DWORD& major, DWORD& minor, DWORD& third, BYTE& isServer) = 0;
    virtual bool isDeviceTarget() = 0;
    virtual bool is64bitOS() = 0;
    // The folder of a CSIDL number, ending with '\'.
    virtual bool getSpecialFolderPath(int folderId, CString& path) = 0;
    virtual bool getTempPath(CString& path) = 0;
    // The programs folder under a storage root.
    virtual CString& getProgramPath(CString& path, const CString& root) = 0;
    // The programs folder under the root "/"; `forAllUsers` chooses between the folder of every
    // user and that of the current one where a target has both.
    virtual CString& getPredefinedInstallPath(CString& path, bool forAllUsers) = 0;
    // The installer's working folder on the target.
    virtual CString& getInstallerPath(CString& path) = 0;
    // The error code of the last failed operation of the calling thread.
    virtual DWORD getLastError() = 0;
    // True only when the folder has an entry; the enumerator then stands on it. On false the
    // pointer is empty.
    virtual bool findFirst(const CString& folder, std::shared_ptr<HalFindEnumerator>& enumerator) = 0;
    virtual bool exists(const CString& path, bool* isFolder) = 0;
    // Creates missing keys; opens with write access.
    virtual bool regCreateKey(HalRegKey root, const CString& path, DWORD view, HalRegKey& key) = 0;
    // `writeAccess`: 1 write access, anything else read only.
    virtual bool regOpenKey(HalRegKey root, const CString& path, DWORD view, int writeAccess, HalRegKey& key) = 0;
    // Empty: no sub-keys and no values.
    virtual bool regKeyIsEmpty(HalRegKey root, const CString& path, DWORD view, bool& empty) = 0;
    virtual bool regEnumKeys(HalRegKey key, DWORD index, CString& name, CString& className) = 0;
    virtual bool regEnumValues(HalRegKey key, DWORD index, CString& name, DWORD& type) = 0;
    // With a null buffer only the type and the size are returned.
    virtual bool regQueryValue(HalRegKey key, const CString& name, DWORD& type, BYTE* data, DWORD& size) = 0;
    virtual bool regSetValue(HalRegKey key, const CString& name, DWORD type, const BYTE* data, DWORD size) = 0;
    virtual bool regDeleteKey(HalRegKey root, const CString& path, DWORD view) = 0;
    virtual bool regDeleteValue(HalRegKey key, const CString& name) = 0;
    virtual bool regCloseKey(HalRegKey key) = 0;
    virtual bool reconnect() = 0;
    virtual bool reboot() = 0;
    virtual bool needsReconnect(OperationProgress* progress) = 0;
    virtual bool writeIniKey(const CString& file, const CString& section, const CString& key, const CString& value);
};

// Adler-32 (program word order) of `count` bytes of an open file from `start`. Handle -1 and a
// count of 0 give the checksum of no data; a read that yields nothing or fails gives 0.
std::uint32_t computeFileChecksum(HalInterface& hal, HalFileHandle file, std::uint64_t start, std::uint64_t count);
