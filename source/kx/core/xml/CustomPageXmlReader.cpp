/*
 * Builds a custom page from a stream of element events and writes such a page out again. startPage
 * opens a page, then component events fill it: a layout goes on the openLayouts_ stack at its
 * start, leaves are added to the layout on top, and a layout is attached to its parent, or to the
 * page as root, when its end arrives. endPage gives the page to the caller and leaves the reader
 * ready for another one. Writing walks the finished tree recursively, from the root layout down.
 */
#include "source/kx/core/xml/CustomPageXmlReader.h"

#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// Shared by the three component kinds. It has to run before a component is offered to a layout,
// because addChild judges the id that is set here.
void readCommon(std::span<const XmlAttribute> attributes, LayoutComponent& component)
{
    component.setId(xmlAttributeText(attributes, "Id"));
    component.setMarginTop(xmlDecimal(xmlAttributeText(attributes, "MarginTop")));
    component.setMarginLeft(xmlDecimal(xmlAttributeText(attributes, "MarginLeft")));
    component.setMarginBottom(xmlDecimal(xmlAttributeText(attributes, "MarginBottom")));
    component.setMarginRight(xmlDecimal(xmlAttributeText(attributes, "MarginRight")));
}

void writeCommon(XmlWriter& writer, const LayoutComponent& component)
{
    writer.addAttribute("Id", component.getId().GetString());
    writer.addAttribute("MarginTop", intToString(component.getMarginTop()).GetString());
    writer.addAttribute("MarginLeft", intToString(component.getMarginLeft()).GetString());
    writer.addAttribute("MarginBottom", intToString(component.getMarginBottom()).GetString());
    writer.addAttribute("MarginRight", intToString(component.getMarginRight()).GetString());
}

// Picks the concrete class from getKind, so the casts hold only while each class reports its own
// kind. A new kind needs a case here, or nothing is written for it. Each nested layout costs one
// level of recursion.
void writeComponent(XmlWriter& writer, const LayoutComponent& component)
{
    switch (component.getKind()) {
    case LayoutComponentKind::LinearLayout: {
        const auto& layout = static_cast<const LinearLayout&>(component);
        writer.startElement("LinearLayout");
        writeCommon(writer, layout);
        writer.addNarrowAttribute("IsVertical", layout.isVertical() ? "yes" : "no");
        // The children get an element of their own. When the page is read back, startElement
        // accepts this name without acting on it, so it does not count as a level of nesting.
        writer.startElement("Components");
        for (int i = 0; i < layout.getChildCount(); ++i)
            writeComponent(writer, *layout.getChild(i));
        writer.endElement("Components");
        writer.endElement("LinearLayout");
        return;
    }
    case LayoutComponentKind::TextView:
        writer.startElement("TextView");
        writeCommon(writer, component);
        writer.addAttribute("Text", static_cast<const TextView&>(component).getText().GetString());
        writer.endElement("TextView");
        return;
    case LayoutComponentKind::EditBox: {
        const auto& box = static_cast<const EditBox&>(component);
        writer.startElement("EditBox");
        writeCommon(writer, box);
        writer.addAttribute("Text", box.getText().GetString());
        writer.addAttribute("Variable", box.getVariable().GetString());
        writer.addNarrowAttribute("IsAPath", box.isAPath() ? "yes" : "no");
        writer.endElement("EditBox");
        return;
    }
    }
}

// A text view or edit box; empty with the reason logged when it is refused.
std::shared_ptr<LayoutComponent> readLeaf(std::string_view name, std::span<const XmlAttribute> attributes)
{
    // Whatever is not a "TextView" is taken for an "EditBox", so the caller must let only these
    // two names through, as startElement does.
    if (xmlNameEquals(name, "TextView")) {
        auto view = std::make_shared<TextView>();
        readCommon(attributes, *view);
        view->setText(xmlAttributeText(attributes, "Text"));
        return view;
    }
    auto box = std::make_shared<EditBox>();
    readCommon(attributes, *box);
    box->setText(xmlAttributeText(attributes, "Text"));
    box->setVariable(xmlAttributeText(attributes, "Variable"));
    box->setIsAPath(xmlTextIs(xmlAttributeText(attributes, "IsAPath"), u"yes"));
    // Tested after the attributes are read, so that the log can name the box by its id.
    if (box->getVariable().IsEmpty()) {
        LogPrintf(u"EditBox \"%s\" without a variable", box->getId().GetString());
        return nullptr;
    }
    return box;
}

}  // namespace

bool CustomPageXmlReader::startPage(std::span<const XmlAttribute> attributes)
{
    CString name = xmlAttributeText(attributes, "Name");
    // Both checks come before any change, so a refused start leaves a page that is already open as
    // it was.
    if (page_ || name.IsEmpty()) {
        LogPrintf(u"CustomPage %hs", page_ ? "inside another page" : "without a name");
        return false;
    }
    page_ = std::make_shared<CustomPage>();
    const CString* mask = findXmlAttribute(attributes, "TargetPlatMask");
    const CString* modes = findXmlAttribute(attributes, "SupportedModes");
    page_->setName(name);
    page_->setTitle(xmlAttributeText(attributes, "Title"));
    // The pointer is tested, not the text: only a missing attribute gives the default, while one
    // that is present is converted whatever it holds. Without "SupportedModes" the value is 255,
    // the low eight bits set.
    page_->setTargetPlatMask(mask ? platformMaskFromNames(*mask) : PLATFORM_MASK_ALL);
    page_->setSupportedModes(modes ? static_cast<std::uint32_t>(xmlDecimal(*modes)) : 255U);
    page_->setOnActivationScript(xmlAttributeText(attributes, "OnActivationScript"));
    page_->setOnBackScript(xmlAttributeText(attributes, "OnBackScript"));
    page_->setOnNextScript(xmlAttributeText(attributes, "OnNextScript"));
    // A layout left on the stack would become the parent of this page's first layout, which then
    // would not be set as the root.
    openLayouts_.clear();
    return true;
}

std::shared_ptr<CustomPage> CustomPageXmlReader::endPage()
{
    // Layouts still open are dropped without being attached to the page.
    openLayouts_.clear();
    // Moving the pointer out leaves page_ empty, which lets the next startPage succeed and makes a
    // second call here return nothing.
    return std::move(page_);
}

bool CustomPageXmlReader::startElement(std::string_view name, std::span<const XmlAttribute> attributes)
{
    if (xmlNameEquals(name, "LinearLayout")) {
        const CString* vertical = findXmlAttribute(attributes, "IsVertical");
        // A missing "IsVertical" passes, but one that is present must say "yes". The depth is
        // compared before the push: with 999 layouts open one more is accepted, with 1000 open the
        // next is refused.
        if (!page_ || (vertical && !xmlTextIs(*vertical, u"yes")) ||
            openLayouts_.size() >= CUSTOM_PAGE_MAX_LAYOUT_DEPTH) {
            LogPrintf(u"LinearLayout %hs", !page_ ? "outside a page"
                                           : openLayouts_.size() >= CUSTOM_PAGE_MAX_LAYOUT_DEPTH
                                                   ? "nested too deeply"
                                                   : "that is not vertical");
            return false;
        }
        auto layout = std::make_shared<LinearLayout>();
        readCommon(attributes, *layout);
        // Not attached to its parent yet; endElement does that once the children are in.
        openLayouts_.push_back(layout);
        return true;
    }
    // Other names count as success, so a caller can offer elements this reader does not know.
    if (!xmlNameEquals(name, "TextView") && !xmlNameEquals(name, "EditBox"))
        return true;
    if (openLayouts_.empty()) {
        LogPrintf(u"%hs outside a layout", xmlNameText(name).c_str());
        return false;
    }
    std::shared_ptr<LayoutComponent> component = readLeaf(name, attributes);
    if (!component)
        return false;
    // A leaf has no children to wait for, so it is attached at its start, and its end needs no
    // work.
    if (!openLayouts_.back()->addChild(component)) {
        LogPrintf(u"%hs with an empty or repeated id \"%s\"", xmlNameText(name).c_str(),
                  component->getId().GetString());
        return false;
    }
    return true;
}

bool CustomPageXmlReader::endElement(std::string_view name)
{
    if (!xmlNameEquals(name, "LinearLayout"))
        return true;
    if (openLayouts_.empty() || !page_) {
        LogPrintf(u"End of a LinearLayout that was not open");
        return false;
    }
    // Taken off the stack first, so that back() below is the parent. For B inside A, the end of B
    // adds B to A; the end of A empties the stack and makes A the page's layout.
    std::shared_ptr<LinearLayout> layout = std::move(openLayouts_.back());
    openLayouts_.pop_back();
    if (openLayouts_.empty()) {
        page_->setLayout(layout);
        return true;
    }
    if (!openLayouts_.back()->addChild(layout)) {
        LogPrintf(u"LinearLayout with an empty or repeated id \"%s\"", layout->getId().GetString());
        return false;
    }
    return true;
}

void writeCustomPage(XmlWriter& writer, const CustomPage& page)
{
    writer.startElement("CustomPage");
    writer.addAttribute("Name", page.getName().GetString());
    writer.addAttribute("Title", page.getTitle().GetString());
    // The platform mask goes out as names and the modes as an unsigned decimal, the two forms that
    // startPage converts back.
    writer.addAttribute("TargetPlatMask", platformMaskToNames(page.getTargetPlatMask()).GetString());
    writer.addAttribute("SupportedModes", uintToString(page.getSupportedModes()).GetString());
    writer.addAttribute("OnActivationScript", page.getOnActivationScript().GetString());
    writer.addAttribute("OnBackScript", page.getOnBackScript().GetString());
    writer.addAttribute("OnNextScript", page.getOnNextScript().GetString());
    if (page.getLayout())
        writeComponent(writer, *page.getLayout());
    writer.endElement("CustomPage");
}
