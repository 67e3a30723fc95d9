// A node of a registry tree (RegistryRoot): a key or a value, with its name and the key that holds
// it. Nodes are held by shared pointer; the parent is not owned. Names compare exactly.
// The child operations belong to keys: on a value they throw std::exception, as does childAt for
// an index out of range.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class RegistryKey;

// Which children findChild looks at.
enum class RegistryNodeKind : std::int32_t { Key = 0, Value = 1, Any = 2 };

class RegistryNode : public std::enable_shared_from_this<RegistryNode> {
public:
    virtual ~RegistryNode();
    RegistryNode(const RegistryNode&) = delete;
    RegistryNode& operator=(const RegistryNode&) = delete;

    virtual bool isValue() const = 0;
    // The first child of that exact name and kind, else an empty reference.
    virtual std::shared_ptr<RegistryNode> findChild(const CString& name, RegistryNodeKind kind) const;
    // Appends the node and becomes its parent; false when the key refuses it.
    virtual bool addChild(const std::shared_ptr<RegistryNode>& node);
    // Removes that very object; nothing when it is no child.
    virtual void removeChild(const std::shared_ptr<RegistryNode>& node);
    virtual void clearChildren();
    virtual int childCount() const;  // 0 for a value
    virtual std::shared_ptr<RegistryNode> childAt(int index) const;
    // A copy without parent; `deep` copies a key's children too.
    virtual std::shared_ptr<RegistryNode> clone(bool deep) const = 0;

    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    // The key that holds this node; empty for a hive and a node not added anywhere.
    std::shared_ptr<RegistryKey> getParent() const { return parent_.lock(); }

protected:
    explicit RegistryNode(const CString& name) : name_(name) { }

private:
    friend class RegistryKey;  // sets the parent of the nodes it takes

    std::weak_ptr<RegistryKey> parent_;
    CString name_;
};
