/*
 * Walks a page's layout tree depth first and turns text and edit components into pixel rectangles,
 * kept in a map by control name. setArea() has to come before layoutRoot(), because nothing fits
 * into the initial empty area. Each child gets the box its earlier siblings left over and returns
 * the height it took, which moves the top down for the next one. Coordinates stay 64 bits wide
 * until addControl() narrows them.
 */
#include "source/kx/instlogic/pages/CustomPageLayout.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/xml/CustomPageXmlReader.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Heights of the rows, in layout units.
constexpr std::int64_t kTextHeight = 10;
constexpr std::int64_t kEditHeight = 12;
constexpr std::int64_t kGap = 2;
constexpr std::int64_t kButtonWidth = 44;
constexpr std::int64_t kButtonHeight = 16;

// Pixel values of a project's margins are kept within this, so that no sum of them overflows.
constexpr std::int64_t kPixelLimit = std::int64_t(1) << 40;

// Layouts laid out for one page at the most.
constexpr size_t kMaxLayoutVisits = 100000;

// Rows are not cut off at the bottom of the area, so a long page can pass the range of int; such a
// value is pinned to the nearest limit instead of wrapping.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(
            std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

CustomPageLayout::CustomPageLayout(InstallerController& controller, std::shared_ptr<CustomPage> page)
    : controller_(controller), page_(std::move(page))
{
}

CustomPageLayout::~CustomPageLayout() = default;

void CustomPageLayout::setArea(const RECT& area, int unitX, int unitY)
{
    area_ = area;
    unitX_ = unitX;
    unitY_ = unitY;
    controls_.clear();
}

bool CustomPageLayout::layoutRoot()
{
    // Cleared before the check below, so a page without a layout ends up with no controls rather
    // than those of an earlier walk.
    controls_.clear();
    // The visit count and the flag belong to one walk; without the reset, repeated layouts would
    // add up to the limit.
    layoutVisits_ = 0;
    walkCut_ = false;
    if (!page_ || !page_->getLayout())
        return false;
    const Box area {area_.left, area_.top, area_.right, area_.bottom};
    layoutLinear(*page_->getLayout(), area, 0);
    return true;
}

std::shared_ptr<ControlRecord> CustomPageLayout::findControl(const CString& name) const
{
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

std::shared_ptr<InstallerVariable> CustomPageLayout::getBoundVariable(const CString& name) const
{
    const auto record = findControl(name);
    const auto& project = controller_.getInstallData();
    // The kind has to be tested because a browse button's link holds the name of its edit control,
    // which must not be looked up as a variable.
    if (!record || record->kind != ControlRecord::kEdit || !project)
        return nullptr;
    return project->findVariable(record->link);
}

std::int64_t CustomPageLayout::pixelsX(std::int64_t units) const
{
    // With 2 pixels to a unit, 44 units give 88. As a result stays within 2^40 either way, it
    // would take about 2^23 of them to overflow a 64-bit sum.
    return std::clamp(units * unitX_, -kPixelLimit, kPixelLimit);
}

std::int64_t CustomPageLayout::pixelsY(std::int64_t units) const
{
    return std::clamp(units * unitY_, -kPixelLimit, kPixelLimit);
}

bool CustomPageLayout::applyMargins(const LayoutComponent& component, const Box& outer, Box& inner,
                                    Extent& extent) const
{
    const std::int64_t left = pixelsX(component.getMarginLeft());
    const std::int64_t right = pixelsX(component.getMarginRight());
    const std::int64_t top = pixelsY(component.getMarginTop());
    const std::int64_t bottom = pixelsY(component.getMarginBottom());
    // An outer box of 0, 0, 200, 100 with margins of 10 pixels on each side gives an inner box of
    // 10, 10, 190, 90 and an extent of 20 by 20.
    inner = {outer.left + left, outer.top + top, outer.right - right, outer.bottom - bottom};
    const auto empty = [](const Box& box) { return box.right <= box.left || box.bottom <= box.top; };
    // The outer box is tested too, since negative margins could widen an empty one into a usable
    // inner box. The zero extent makes a component without room take no space from its siblings.
    if (empty(outer) || empty(inner)) {
        extent = {};
        return false;
    }
    extent = {left + right, top + bottom};
    return true;
}

CustomPageLayout::Extent CustomPageLayout::layoutComponent(const LayoutComponent& component, const Box& outer,
                                                           size_t depth)
{
    switch (component.getKind()) {
    case LayoutComponentKind::LinearLayout:
        // The kind and the real type must agree. A mismatch leaves the switch, is logged below and
        // takes no space.
        if (const auto* layout = dynamic_cast<const LinearLayout*>(&component))
            return layoutLinear(*layout, outer, depth);
        break;
    case LayoutComponentKind::TextView:
        if (const auto* text = dynamic_cast<const TextView*>(&component))
            return layoutText(*text, outer);
        break;
    case LayoutComponentKind::EditBox:
        if (const auto* edit = dynamic_cast<const EditBox*>(&component))
            return layoutEdit(*edit, outer);
        break;
    }
    LogPrintf(u"Custom page component %s of an unknown kind is left out", component.getId().GetString());
    return {};
}

CustomPageLayout::Extent CustomPageLayout::layoutLinear(const LinearLayout& layout, const Box& outer, size_t depth)
{
    // A layout tree made in memory may nest deeper than a project file can, or hold one layout in
    // several places, even within itself: the walk stops at the file's depth and visit count.
    if (depth >= CUSTOM_PAGE_MAX_LAYOUT_DEPTH || ++layoutVisits_ > kMaxLayoutVisits) {
        if (!walkCut_)
            LogPrintf(u"Custom page layout %s is nested too deeply and is left out", layout.getId().GetString());
        // Only this layout is given up; its parents go on with their next children. Once the visit
        // limit is passed, further layouts end here as well, without another log line.
        walkCut_ = true;
        return {};
    }
    Box inner;
    Extent extent;
    if (!applyMargins(layout, outer, inner, extent))
        return extent;
    // The children always stack from top to bottom, whatever the layout's orientation says.
    for (int i = 0; i < layout.getChildCount(); ++i) {
        const auto& child = layout.getChild(i);
        if (!child)
            continue;
        const Extent taken = layoutComponent(*child, inner, depth + 1);
        // The height starts with the margins: 8 pixels of them and children of 20 and 44 make 72.
        extent.height += taken.height;
        inner.top += taken.height;
    }
    // Replaces the sum of the side margins with the full width. The stacking above reads only
    // heights.
    extent.width = outer.right - outer.left;
    return extent;
}

CustomPageLayout::Extent CustomPageLayout::layoutRows(const LayoutComponent& component, const Box& outer,
                                                      const std::function<void(Box& inner)>& addRows)
{
    Box inner;
    Extent extent;
    if (!applyMargins(component, outer, inner, extent))
        return extent;
    // Side margins plus inner width give the outer width again.
    extent.width += inner.right - inner.left;
    // The rows move inner.top down as they are added, so its distance from this saved value is
    // their height.
    const std::int64_t top = inner.top;
    addRows(inner);
    extent.height += inner.top - top;
    return extent;
}

CustomPageLayout::Extent CustomPageLayout::layoutText(const TextView& text, const Box& outer)
{
    return layoutRows(text, outer, [&](Box& inner) {
        addRow(text.getId() + u".static", ControlRecord::kStatic, text.getText(), CString(), inner, kTextHeight);
    });
}

CustomPageLayout::Extent CustomPageLayout::layoutEdit(const EditBox& edit, const Box& outer)
{
    // With 2 pixels to a unit and a top of 0, the text takes 0 to 20, the edit 24 to 48 and a
    // path's button 52 to 84. Without the button the height is 48.
    return layoutRows(edit, outer, [&](Box& inner) {
        const CString editName = edit.getId() + u".edit";
        addRow(edit.getId() + u".static", ControlRecord::kStatic, edit.getText(), CString(), inner, kTextHeight);
        inner.top += pixelsY(kGap);
        addRow(editName, ControlRecord::kEdit, CString(), edit.getVariable(), inner, kEditHeight);
        if (!edit.isAPath())
            return;
        inner.top += pixelsY(kGap);
        // The button is aligned to the right: with a right edge of 200 and 2 pixels to a unit it
        // starts at 112.
        const Box button {inner.right - pixelsX(kButtonWidth), inner.top, inner.right,
                          inner.top + pixelsY(kButtonHeight)};
        addControl(edit.getId() + u".button", ControlRecord::kBrowseButton, u"...", editName, button);
        inner.top = button.bottom;
    });
}

void CustomPageLayout::addRow(const CString& name, int kind, const CString& text, const CString& link, Box& inner,
                              std::int64_t height)
{
    const Box row {inner.left, inner.top, inner.right, inner.top + pixelsY(height)};
    addControl(name, kind, text, link, row);
    inner.top = row.bottom;
}

void CustomPageLayout::addControl(const CString& name, int kind, const CString& text, const CString& link,
                                  const Box& box)
{
    auto record = std::make_shared<ControlRecord>();
    record->kind = kind;
    record->text = text;
    record->link = link;
    record->left = clampToInt(box.left);
    record->top = clampToInt(box.top);
    record->right = clampToInt(box.right);
    record->bottom = clampToInt(box.bottom);
    // A repeated name replaces the earlier record, while the space that one took stays reserved.
    controls_[name] = std::move(record);
}
