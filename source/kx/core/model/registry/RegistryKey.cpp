/*
 * Builds a tree of registry keys and values in memory. A key holds its children in the order they
 * were added, and its default value apart from them. A child gets its parent link when it is
 * added, and a path is read by following those links upward. The links are made with
 * shared_from_this, so a key must already be held by a shared_ptr, as create returns it, before it
 * is given children or a default value.
 */
#include "source/kx/core/model/registry/RegistryKey.h"

#include <algorithm>
#include <exception>

std::shared_ptr<RegistryKey> RegistryKey::create(const CString& name, RegistryKeyFlags flags)
{
    return std::shared_ptr<RegistryKey>(new RegistryKey(name, flags));
}

std::shared_ptr<RegistryNode> RegistryKey::findChild(const CString& name, RegistryNodeKind kind) const
{
    for (const std::shared_ptr<RegistryNode>& child : children_) {
        // Any fits every node, Value fits only values, and another kind fits only keys.
        const bool kindFits = kind == RegistryNodeKind::Any || child->isValue() == (kind == RegistryNodeKind::Value);
        if (kindFits && child->getName() == name)
            return child;
    }
    return nullptr;
}

bool RegistryKey::addChild(const std::shared_ptr<RegistryNode>& node)
{
    if (!node || (node->isValue() && flags_ == RegistryKeyFlags::SystemReadOnly))
        return false;
    node->parent_ = std::static_pointer_cast<RegistryKey>(shared_from_this());
    children_.push_back(node);
    return true;
}

void RegistryKey::removeChild(const std::shared_ptr<RegistryNode>& node)
{
    const auto found = std::find(children_.begin(), children_.end(), node);
    if (found != children_.end())
        children_.erase(found);
}

void RegistryKey::clearChildren()
{
    // The default value is not among the children and stays.
    children_.clear();
}

std::shared_ptr<RegistryNode> RegistryKey::childAt(int index) const
{
    // Tested while the index is still signed; converted first, -1 would become a huge position.
    if (index < 0 || index >= childCount())
        throw std::exception();
    return children_[static_cast<size_t>(index)];
}

std::shared_ptr<RegistryNode> RegistryKey::clone(bool deep) const
{
    // The copy takes over the flags and the default value but is not added to this key's parent;
    // without deep it gets no children.
    std::shared_ptr<RegistryKey> copy = create(getName(), flags_);
    if (defaultValue_)
        copy->setDefaultValue(defaultValue_->getData());
    if (deep) {
        for (const std::shared_ptr<RegistryNode>& child : children_)
            copy->addChild(child->clone(true));
    }
    return copy;
}

void RegistryKey::setDefaultValue(const CString& text)
{
    if (!defaultValue_) {
        defaultValue_ = RegistryValue::create(u"(Default)", RegistryFormat::String);
        defaultValue_->parent_ = std::static_pointer_cast<RegistryKey>(shared_from_this());
    }
    defaultValue_->setData(text);
}

CString RegistryKey::getPath() const
{
    CString path;
    bool first = true;
    // The topmost key has no parent and is left out. For Demo under Software under the root, the
    // path is first "Demo", then "Software\Demo"; the root itself gives an empty text.
    for (std::shared_ptr<const RegistryKey> key = std::static_pointer_cast<const RegistryKey>(shared_from_this());
         key && key->getParent(); key = key->getParent()) {
        path = first ? key->getName() : key->getName() + u"\\" + path;
        first = false;
    }
    return path;
}
