/*
 * Holds one registry key with its subkeys and values, both looked up by folded name while the
 * spelling first given is kept. Access by position goes through two pointer indexes that are built
 * on demand, and whatever adds or removes an entry must clear the matching one. Lookups and
 * removals expect a name already folded with foldRegistryName; obtainSubKey and setValue fold it
 * themselves.
 */
#include "platform/os/internal/RegistryNode.h"

#include "platform/base/CString.h"

namespace platform {

std::u16string foldRegistryName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& unit : folded)
        unit = towupperDevice(unit);
    return folded;
}

// Folds the member `name_`, as the parameter has been moved from by then; `name_` must therefore
// be declared before `folded_`.
RegistryNode::RegistryNode(std::u16string name) : name_(std::move(name)), folded_(foldRegistryName(name_)) { }

RegistryNode* RegistryNode::findSubKey(const std::u16string& folded)
{
    auto it = subKeys_.find(folded);
    return it != subKeys_.end() ? it->second.get() : nullptr;
}

const RegistryNode* RegistryNode::findSubKey(const std::u16string& folded) const
{
    auto it = subKeys_.find(folded);
    return it != subKeys_.end() ? it->second.get() : nullptr;
}

RegistryNode& RegistryNode::obtainSubKey(std::u16string_view name, bool* created)
{
    std::u16string folded = foldRegistryName(name);
    auto [it, inserted] = subKeys_.try_emplace(std::move(folded));
    if (inserted) {
        // try_emplace has put in an empty pointer, filled here before anyone can see it. An
        // existing key keeps its old spelling.
        it->second = std::make_unique<RegistryNode>(std::u16string(name));
        subKeyIndex_.clear();
    }
    if (created)
        *created = inserted;
    return *it->second;
}

bool RegistryNode::removeSubKey(const std::u16string& folded)
{
    // Destroys the whole subtree, so pointers to nodes within it end here.
    if (subKeys_.erase(folded) == 0)
        return false;
    subKeyIndex_.clear();
    return true;
}

const RegistryNode& RegistryNode::subKeyAt(size_t index) const
{
    // Comparing sizes is enough only because changes clear the index: one removal plus one
    // addition would leave the size equal. Even though the method is const, it may rewrite the
    // index. A position past the end throws from at().
    if (subKeyIndex_.size() != subKeys_.size()) {
        subKeyIndex_.clear();
        for (const auto& entry : subKeys_)
            subKeyIndex_.push_back(entry.second.get());
    }
    return *subKeyIndex_.at(index);
}

const RegistryNodeValue* RegistryNode::findValue(const std::u16string& folded) const
{
    auto it = values_.find(folded);
    return it != values_.end() ? &it->second : nullptr;
}

bool RegistryNode::setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data)
{
    std::u16string folded = foldRegistryName(name);
    auto it = values_.find(folded);
    if (it != values_.end()) {
        // False tells the caller that nothing changed.
        if (it->second.type == type && it->second.data == data)
            return false;
        // The entry stays where it is, so the index pointing to it remains valid.
        it->second.type = type;
        it->second.data = std::move(data);
        return true;
    }
    // The folded name is needed twice, as the map's key and inside the value.
    std::u16string key = folded;
    values_.emplace(std::move(key), RegistryNodeValue {std::u16string(name), std::move(folded), type, std::move(data)});
    valueIndex_.clear();
    return true;
}

bool RegistryNode::removeValue(const std::u16string& folded)
{
    if (values_.erase(folded) == 0)
        return false;
    valueIndex_.clear();
    return true;
}

const RegistryNodeValue& RegistryNode::valueAt(size_t index) const
{
    if (valueIndex_.size() != values_.size()) {
        valueIndex_.clear();
        for (const auto& entry : values_)
            valueIndex_.push_back(&entry.second);
    }
    return *valueIndex_.at(index);
}

void RegistryNode::clear()
{
    subKeys_.clear();
    values_.clear();
    subKeyIndex_.clear();
    valueIndex_.clear();
}

}  // namespace platform
