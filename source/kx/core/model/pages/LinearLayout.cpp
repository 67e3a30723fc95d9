/*
 * Copies, extends and searches the ordered child list of a layout, whose components are held by
 * shared pointers.
 */
#include "source/kx/core/model/pages/LinearLayout.h"

#include <algorithm>

std::shared_ptr<LayoutComponent> LinearLayout::clone(bool deep) const
{
    auto copy = std::make_shared<LinearLayout>(*this);
    // The copy constructor has copied the child pointers, so both layouts would share the same
    // objects. A shallow copy therefore ends up without children.
    copy->children_.clear();
    if (deep) {
        for (const std::shared_ptr<LayoutComponent>& child : children_)
            copy->children_.push_back(child->clone(true));
    }
    return copy;
}

bool LinearLayout::addChild(const std::shared_ptr<LayoutComponent>& child)
{
    // The null test must come first, because the other two use the child.
    if (!child || child->getId().IsEmpty() || findChild(child->getId()))
        return false;
    children_.push_back(child);
    return true;
}

bool LinearLayout::removeChild(const std::shared_ptr<LayoutComponent>& child)
{
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end())
        return false;
    children_.erase(found);
    return true;
}

// Looks at direct children only, not inside nested layouts.
std::shared_ptr<LayoutComponent> LinearLayout::findChild(const CString& id) const
{
    for (const std::shared_ptr<LayoutComponent>& child : children_) {
        if (child->getId().CompareNoCase(id) == 0)
            return child;
    }
    return nullptr;
}
