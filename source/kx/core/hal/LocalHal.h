// The device access of the system the installer runs on: every operation is a thin step onto the
// device's own functions (platform/os) or the platform file layer (zellibs/zelutils/fs). One
// object serves as input and output side.
#pragma once

#include "source/kx/core/hal/HalBase.h"

// Adds no data members to its base: a key that a call leaves open is known only by the handle the
// caller received. Results come back through reference arguments, and the returned bool tells
// whether they can be used. Some calls, such as getFileVersion and getOSVersion, also reset their
// results on failure, while others leave them as they were. A few arguments, such as the view of
// regDeleteKey or the all-users flag of the shortcut calls, are accepted but have no effect here.
class LocalHal : public HalBase {
public:
    bool copyFile(const CString& source, const CString& destination, bool failIfExists) override;
    bool moveFile(const CString& source, const CString& destination) override;
    // The flags are not passed on: a move never replaces what stands at the destination.
    bool moveFileEx(const CString& source, const CString& destination, DWORD flags) override;
    // One rename of the device over the old name (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
    bool moveFileReplacing(const CString& source, const CString& destination) override;
    bool deleteFile(const CString& path) override;
    bool getOpenFileSize(HalFileHandle file, std::uint64_t& size) override;
    bool getFileSize(const CString& path, std::uint64_t& size) override;
    // Gives 0, 0, 0, 0 together with false when the file has no usable version record.
    bool getFileVersion(const CString& path, DWORD& major, DWORD& minor, DWORD& build, DWORD& revision) override;
    bool getFileTimes(const CString& path, std::uint64_t* creation, std::uint64_t* lastAccess,
                      std::uint64_t* lastWrite) override;
    bool setFileTimes(const CString& path, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                      const std::uint64_t* lastWrite) override;
    bool setOpenFileTimes(HalFileHandle file, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                          const std::uint64_t* lastWrite) override;
    bool createDirectory(const CString& path) override;
    bool removeDirectory(const CString& path) override;
    HalFileHandle openFileWithFlags(const CString& path, DWORD flags, bool* created) override;
    HalFileHandle openForRead(const CString& path) override;
    HalFileHandle openForWrite(const CString& path) override;
    HalFileHandle openUnnamedForWrite(const CString& path) override;
    bool nameOpenFile(HalFileHandle file, const CString& path) override;
    std::int32_t read(HalFileHandle file, void* buffer, DWORD count) override;
    std::int32_t write(HalFileHandle file, const void* data, DWORD count) override;
    bool closeFile(HalFileHandle file) override;
    bool seek(HalFileHandle file, int origin, DWORD distanceLow, LONG distanceHigh,
              std::uint64_t* newPosition) override;
    bool setFileForEveryone(const CString& path, bool recursive) override;
    bool createShortcut(const Shortcut& shortcut, bool forAllUsers, const CString& target) override;
    bool removeShortcut(const Shortcut& shortcut, bool forAllUsers) override;
    // Replaces the contents of the list and returns its new length.
    int getStorageRoots(std::vector<CString>& roots) override;
    bool createProcess(const CString& application, const CString& commandLine, DWORD flags,
                       PROCESS_INFORMATION& info) override;
    // Blocks until the started process ends. True means that it was started and waited for, not
    // that it succeeded; that is for exitCode to tell.
    bool executeProcess(const CString& application, const CString& commandLine, DWORD flags, DWORD& exitCode) override;
    // Not answered on this system: it returns false and leaves active untouched, so false does not
    // mean that the process is not running.
    bool checkProcessActive(const CString& name, bool& active) override;
    // freeBytes is what the caller may still use, which can be less than all the free space of the
    // store.
    bool getStoreInformation(const CString& path, std::uint64_t& totalBytes, std::uint64_t& freeBytes) override;
    // third and isServer come back as 0 whatever the system is.
    bool getOSVersion(DWORD& major, DWORD& minor, DWORD& third, BYTE& isServer) override;
    bool is64bitOS() override;
    // A path that is found ends with a separator, so a name can be appended directly.
    bool getSpecialFolderPath(int folderId, CString& path) override;
    bool getTempPath(CString& path) override;
    // Fills path and returns that same object, so the result lives no longer than the caller's
    // string.
    CString& getProgramPath(CString& path, const CString& root) override;
    CString& getPredefinedInstallPath(CString& path, bool forAllUsers) override;
    CString& getInstallerPath(CString& path) override;
    DWORD getLastError() override;
    bool findFirst(const CString& folder, std::shared_ptr<HalFindEnumerator>& enumerator) override;
    bool exists(const CString& path, bool* isFolder) override;
    // The key handed out belongs to the caller and stays open until regCloseKey.
    bool regCreateKey(HalRegKey root, const CString& path, DWORD view, HalRegKey& key) override;
    bool regOpenKey(HalRegKey root, const CString& path, DWORD view, int writeAccess, HalRegKey& key) override;
    bool regKeyIsEmpty(HalRegKey root, const CString& path, DWORD view, bool& empty) override;
    // Count index up from 0 until the call returns false.
    bool regEnumKeys(HalRegKey key, DWORD index, CString& name, CString& className) override;
    bool regEnumValues(HalRegKey key, DWORD index, CString& name, DWORD& type) override;
    // size goes in as the room at data in bytes and comes back as the size of the value.
    bool regQueryValue(HalRegKey key, const CString& name, DWORD& type, BYTE* data, DWORD& size) override;
    bool regSetValue(HalRegKey key, const CString& name, DWORD type, const BYTE* data, DWORD size) override;
    bool regDeleteKey(HalRegKey root, const CString& path, DWORD view) override;
    bool regDeleteValue(HalRegKey key, const CString& name) override;
    bool regCloseKey(HalRegKey key) override;
    // There is no connection to restore, since the device is the one this code runs on.
    bool reconnect() override;
    bool reboot() override;
    // Detection runs anew on each call, so refresh makes no difference.
    DetectionResult detectDeviceType(DeviceCode& code, bool refresh) override;

    // Extra access bits for a registry view; none on this system.
    virtual DWORD registryAccessFlags(DWORD view, const CString& keyPath);
};
