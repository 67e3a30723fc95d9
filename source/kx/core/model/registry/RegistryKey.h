// A registry key of the model: its children (keys and values, in order), an optional default value
// named "(Default)", and flags. A key with the flags SystemReadOnly (the hives) takes no values.
#pragma once

#include <vector>

#include "source/kx/core/model/registry/RegistryNode.h"
#include "source/kx/core/model/registry/RegistryValue.h"

enum class RegistryKeyFlags : std::int32_t { Automatic = 0, Persistent = 1, SystemReadOnly = 2 };

class RegistryKey : public RegistryNode {
public:
    static std::shared_ptr<RegistryKey> create(const CString& name,
                                               RegistryKeyFlags flags = RegistryKeyFlags::Automatic);

    bool isValue() const override { return false; }
    std::shared_ptr<RegistryNode> findChild(const CString& name, RegistryNodeKind kind) const override;
    // False for an empty node, and for a value when this key is SystemReadOnly.
    bool addChild(const std::shared_ptr<RegistryNode>& node) override;
    void removeChild(const std::shared_ptr<RegistryNode>& node) override;
    void clearChildren() override;
    int childCount() const override { return static_cast<int>(children_.size()); }
    std::shared_ptr<RegistryNode> childAt(int index) const override;
    // Flags, name and default value text (the copy's default value is a String).
    std::shared_ptr<RegistryNode> clone(bool deep) const override;

    // Creates the "(Default)" value (a String) when the key has none, then sets its data.
    void setDefaultValue(const CString& text);
    void clearDefaultValue() { defaultValue_.reset(); }
    bool isDefaultValue(const RegistryNode* node) const { return node && node == defaultValue_.get(); }
    const std::shared_ptr<RegistryValue>& getDefaultValue() const { return defaultValue_; }
    RegistryKeyFlags getFlags() const { return flags_; }

    // The names from the key below the hive down to this key, joined with '\'; empty for a hive.
    CString getPath() const;

private:
    RegistryKey(const CString& name, RegistryKeyFlags flags) : RegistryNode(name), flags_(flags) { }

    std::vector<std::shared_ptr<RegistryNode>> children_;
    std::shared_ptr<RegistryValue> defaultValue_;
    RegistryKeyFlags flags_;
};
