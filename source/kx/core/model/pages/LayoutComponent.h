// A component of a custom page's layout tree: an id unique within its layout (compared without
// regard to case) and four margins. The kinds are a linear layout, a text view and an edit box.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

enum class LayoutComponentKind : std::int32_t { LinearLayout = 0, TextView = 1, EditBox = 2 };

class LayoutComponent : public std::enable_shared_from_this<LayoutComponent> {
public:
    virtual ~LayoutComponent();
    // A copy; a layout copies its children when `deep` is set.
    virtual std::shared_ptr<LayoutComponent> clone(bool deep) const = 0;
    virtual LayoutComponentKind getKind() const = 0;

    const CString& getId() const { return id_; }
    void setId(const CString& id) { id_ = id; }
    std::int32_t getMarginTop() const { return marginTop_; }
    void setMarginTop(std::int32_t margin) { marginTop_ = margin; }
    std::int32_t getMarginLeft() const { return marginLeft_; }
    void setMarginLeft(std::int32_t margin) { marginLeft_ = margin; }
    std::int32_t getMarginBottom() const { return marginBottom_; }
    void setMarginBottom(std::int32_t margin) { marginBottom_ = margin; }
    std::int32_t getMarginRight() const { return marginRight_; }
    void setMarginRight(std::int32_t margin) { marginRight_ = margin; }

protected:
    LayoutComponent() = default;
    LayoutComponent(const LayoutComponent&) = default;
    LayoutComponent& operator=(const LayoutComponent&) = default;

private:
    CString id_;
    std::int32_t marginTop_ = 0;
    std::int32_t marginLeft_ = 0;
    std::int32_t marginBottom_ = 0;
    std::int32_t marginRight_ = 0;
};
