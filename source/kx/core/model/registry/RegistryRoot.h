// The registry a feature installs or the installed log records: four hive keys, in the order
// HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USER_DEP (the user-dependent
// hive, which goes to the local machine when installing for all users, else to the current user).
// The hives are SystemReadOnly: values live in keys below them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/registry/RegistryKey.h"

constexpr int REGISTRY_HIVE_CLASSES_ROOT = 0;
constexpr int REGISTRY_HIVE_CURRENT_USER = 1;
constexpr int REGISTRY_HIVE_LOCAL_MACHINE = 2;
constexpr int REGISTRY_HIVE_USER_DEP = 3;
constexpr int REGISTRY_HIVE_COUNT = 4;
// What registryHiveFromHkey answers for a key that is no hive.
constexpr int REGISTRY_HIVE_NONE = 5;

class RegistryRoot : public std::enable_shared_from_this<RegistryRoot> {
public:
    RegistryRoot();
    RegistryRoot(const RegistryRoot&) = delete;
    RegistryRoot& operator=(const RegistryRoot&) = delete;

    // Empty for an index outside 0 to 3.
    std::shared_ptr<RegistryKey> getHive(int index) const;
    bool hiveHasContent(int index) const;
    bool hasContent() const;
    // The key or value at the '\'-separated path below the hive; empty for an empty path or a
    // missing part.
    std::shared_ptr<RegistryNode> findKeyByPath(int hive, const CString& path) const;
    // Each hive emptied, then given deep copies of the other root's children of that hive.
    void copyFrom(const RegistryRoot& other);
    // Reads the XML form (RegistryXmlReader.h) into the emptied hives. False for an empty buffer
    // and for a document the reader refuses.
    bool loadFromXml(const std::vector<BYTE>& bytes);

private:
    std::array<std::shared_ptr<RegistryKey>, REGISTRY_HIVE_COUNT> hives_;
};

// "HKEY_CLASSES_ROOT" ... "HKEY_USER_DEP" (the hive keys' names and XML elements); null for an
// index outside 0 to 3.
const char* registryHiveName(int hive);
// The device's predefined key of a hive; 0 for an index outside 0 to 3.
HalRegKey registryHiveToHkey(int hive, bool forAllUsers);
// The hive of a predefined key; REGISTRY_HIVE_NONE for any other key.
int registryHiveFromHkey(HalRegKey key);
