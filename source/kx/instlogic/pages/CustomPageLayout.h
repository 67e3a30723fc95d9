// The controls of a custom page laid out from its description: every component of the page's
// layout tree, stacked from top to bottom inside the page's area, becomes named control records
// (the component's id followed by ".static", ".edit" or ".button"). Layout units become pixels
// through the page's unit sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/instlogic/pages/ControlRecord.h"

class CustomPage;
class EditBox;
class InstallerController;
class InstallerVariable;
class LayoutComponent;
class LinearLayout;
class TextView;

class CustomPageLayout {
public:
    using ControlMap = std::map<CString, std::shared_ptr<ControlRecord>>;

    // The controller is not owned and outlives the layout; the page may be empty.
    CustomPageLayout(InstallerController& controller, std::shared_ptr<CustomPage> page);
    virtual ~CustomPageLayout();
    CustomPageLayout(const CustomPageLayout&) = delete;
    CustomPageLayout& operator=(const CustomPageLayout&) = delete;

    // The area in page pixels and the pixels of one layout unit; forgets the controls.
    void setArea(const RECT& area, int unitX, int unitY);
    // Lays the page's root layout out in the area; false when the page has none.
    bool layoutRoot();

    // The control of that name (compared exactly); empty when there is none.
    std::shared_ptr<ControlRecord> findControl(const CString& name) const;
    // The project's installer variable an edit control shows; empty for any other control.
    std::shared_ptr<InstallerVariable> getBoundVariable(const CString& name) const;
    const ControlMap& getControls() const { return controls_; }

private:
    // A rectangle in pixels, wide enough that no margin overflows it.
    struct Box {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t right = 0;
        std::int64_t bottom = 0;
    };
    // What a component takes up.
    struct Extent {
        std::int64_t width = 0;
        std::int64_t height = 0;
    };

    bool applyMargins(const LayoutComponent& component, const Box& outer, Box& inner, Extent& extent) const;
    Extent layoutComponent(const LayoutComponent& component, const Box& outer, size_t depth);
    Extent layoutLinear(const LinearLayout& layout, const Box& outer, size_t depth);
    // Applies the margins, then lets `addRows` place the component's rows from the inner top down.
    Extent layoutRows(const LayoutComponent& component, const Box& outer,
                      const std::function<void(Box& inner)>& addRows);
    Extent layoutText(const TextView& text, const Box& outer);
    Extent layoutEdit(const EditBox& edit, const Box& outer);
    // Adds a control of `height` units across the inner box at its top, and moves the top below it.
    void addRow(const CString& name, int kind, const CString& text, const CString& link, Box& inner,
                std::int64_t height);
    void addControl(const CString& name, int kind, const CString& text, const CString& link, const Box& box);
    std::int64_t pixelsX(std::int64_t units) const;
    std::int64_t pixelsY(std::int64_t units) const;

    InstallerController& controller_;
    std::shared_ptr<CustomPage> page_;
    RECT area_ {};
    int unitX_ = 0;
    int unitY_ = 0;
    ControlMap controls_;
    size_t layoutVisits_ = 0;
    bool walkCut_ = false;  // reported once a walk
};
