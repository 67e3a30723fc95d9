// One key of the device registry in memory: its name, its sub-keys and its values, each kept
// sorted by the upper-case form of the names so that lookups ignore case and enumeration
// indexes are stable while nothing is added or removed.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

// The form under which registry names compare: each unit upper-cased as the device does it.
std::u16string foldRegistryName(std::u16string_view name);

struct RegistryNodeValue {
    std::u16string name;    // as created
    std::u16string folded;  // foldRegistryName(name)
    DWORD type = 0;
    std::vector<BYTE> data;
};

class RegistryNode {
public:
    explicit RegistryNode(std::u16string name = {});
    RegistryNode(const RegistryNode&) = delete;
    RegistryNode& operator=(const RegistryNode&) = delete;

    const std::u16string& name() const { return name_; }
    const std::u16string& folded() const { return folded_; }

    // Sub-keys, by the folded name (foldRegistryName).
    RegistryNode* findSubKey(const std::u16string& folded);
    const RegistryNode* findSubKey(const std::u16string& folded) const;
    // The sub-key of that name, created (keeping the name's case) when missing.
    RegistryNode& obtainSubKey(std::u16string_view name, bool* created = nullptr);
    bool removeSubKey(const std::u16string& folded);
    size_t subKeyCount() const { return subKeys_.size(); }
    // In the order of the folded names.
    const RegistryNode& subKeyAt(size_t index) const;

    // Values, by the folded name.
    const RegistryNodeValue* findValue(const std::u16string& folded) const;
    // Creates or replaces a value (a replaced value keeps its name's case). False when the value
    // already held exactly this type and data.
    bool setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
    bool removeValue(const std::u16string& folded);
    size_t valueCount() const { return values_.size(); }
    // In the order of the folded names.
    const RegistryNodeValue& valueAt(size_t index) const;

    // Drops every sub-key and value.
    void clear();

private:
    std::u16string name_;
    std::u16string folded_;
    // Maps keep lookups and inserts logarithmic whatever the order a store file lists names in;
    // the index vectors give enumeration by position and are rebuilt after a change.
    std::map<std::u16string, std::unique_ptr<RegistryNode>> subKeys_;
    std::map<std::u16string, RegistryNodeValue> values_;
    mutable std::vector<const RegistryNode*> subKeyIndex_;
    mutable std::vector<const RegistryNodeValue*> valueIndex_;
};

// The four predefined roots, in this order: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS.
constexpr size_t kRegistryRootCount = 4;
using RegistryRoots = std::array<RegistryNode, kRegistryRootCount>;

// Limits of names and data, the same for the API and for the store file.
constexpr size_t kMaxRegistryKeyNameUnits = 255;
constexpr size_t kMaxRegistryKeyDepth = 16;
constexpr size_t kMaxRegistryValueNameUnits = 16383;
constexpr size_t kMaxRegistryValueBytes = size_t {16} << 20;

}  // namespace platform
