// An edit box of a custom page that edits an installer variable, optionally as a path.
#pragma once

#include "source/kx/core/model/pages/LayoutComponent.h"

class EditBox : public LayoutComponent {
public:
    std::shared_ptr<LayoutComponent> clone(bool) const override { return std::make_shared<EditBox>(*this); }
    LayoutComponentKind getKind() const override { return LayoutComponentKind::EditBox; }

    const CString& getText() const { return text_; }
    void setText(const CString& text) { text_ = text; }
    // Name of the installer variable the box edits.
    const CString& getVariable() const { return variable_; }
    void setVariable(const CString& variable) { variable_ = variable; }
    bool isAPath() const { return isAPath_; }
    void setIsAPath(bool path) { isAPath_ = path; }

private:
    CString text_;
    CString variable_;
    bool isAPath_ = false;
};
