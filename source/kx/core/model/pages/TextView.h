// A text shown on a custom page.
#pragma once

#include "source/kx/core/model/pages/LayoutComponent.h"

// Holds a text beside the id and margins of its base. Cloning ignores the depth flag, since there
// are no children to copy.
class TextView : public LayoutComponent {
public:
    std::shared_ptr<LayoutComponent> clone(bool) const override { return std::make_shared<TextView>(*this); }
    LayoutComponentKind getKind() const override { return LayoutComponentKind::TextView; }

    const CString& getText() const { return text_; }
    void setText(const CString& text) { text_ = text; }

private:
    CString text_;
};
