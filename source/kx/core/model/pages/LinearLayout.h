// A layout of a custom page: its components one below the other, in order.
#pragma once

#include <vector>

#include "source/kx/core/model/pages/LayoutComponent.h"

class LinearLayout : public LayoutComponent {
public:
    std::shared_ptr<LayoutComponent> clone(bool deep) const override;
    LayoutComponentKind getKind() const override { return LayoutComponentKind::LinearLayout; }

    int getChildCount() const { return static_cast<int>(children_.size()); }
    const std::shared_ptr<LayoutComponent>& getChild(int index) const
    {
        return children_.at(static_cast<size_t>(index));
    }
    // False, the list unchanged, for a null child, an empty id or an id a child has (without
    // regard to case).
    bool addChild(const std::shared_ptr<LayoutComponent>& child);
    // Removes that very object; false when it is no child.
    bool removeChild(const std::shared_ptr<LayoutComponent>& child);
    // The child of that id without regard to case; empty when none.
    std::shared_ptr<LayoutComponent> findChild(const CString& id) const;
    void clear() { children_.clear(); }

    // Every layout the system makes is vertical.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical) { vertical_ = vertical; }

private:
    std::vector<std::shared_ptr<LayoutComponent>> children_;
    bool vertical_ = true;
};
