// Custom page layouts: where each component's controls land for given unit sizes, that children
// always stack from top to bottom, the order the controls are handed out in, and layouts a damaged
// or hostile project could describe (no room, huge margins, deep or self-containing trees).
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/instlogic/pages/ControlIterator.h"
#include "source/kx/instlogic/pages/CustomPageLayout.h"

namespace {

struct Margins {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

template <class Component> std::shared_ptr<Component> layoutPart(const char16_t* id, Margins margins = {})
{
    auto made = std::make_shared<Component>();
    made->setId(id);
    made->setMarginTop(margins.top);
    made->setMarginLeft(margins.left);
    made->setMarginBottom(margins.bottom);
    made->setMarginRight(margins.right);
    return made;
}

std::shared_ptr<TextView> textView(const char16_t* id, const char16_t* text, Margins margins = {})
{
    auto view = layoutPart<TextView>(id, margins);
    view->setText(text);
    return view;
}

std::shared_ptr<EditBox> editBox(const char16_t* id, const char16_t* variable, bool path, Margins margins = {})
{
    auto edit = layoutPart<EditBox>(id, margins);
    edit->setText(u"Label");
    edit->setVariable(variable);
    edit->setIsAPath(path);
    return edit;
}

std::shared_ptr<CustomPage> pageWith(const std::shared_ptr<LinearLayout>& root)
{
    auto page = std::make_shared<CustomPage>();
    page->setName(u"Page");
    page->setLayout(root);
    return page;
}

// "name kind left,top,right,bottom text -> link" for every control, in the iterator's order.
std::vector<std::string> describeControls(const CustomPageLayout& layout)
{
    std::vector<std::string> lines;
    ControlIterator it(layout);
    CString name;
    std::shared_ptr<ControlRecord> record;
    while (it.next(name, record)) {
        lines.push_back(scriptNarrow(name) + " " + std::to_string(record->kind) + " " + std::to_string(record->left) +
                        "," + std::to_string(record->top) + "," + std::to_string(record->right) + "," +
                        std::to_string(record->bottom) + " " + scriptNarrow(record->text) + " -> " +
                        scriptNarrow(record->link));
    }
    return lines;
}

std::vector<std::string> layOut(InstallerController& controller, const std::shared_ptr<CustomPage>& page, RECT area,
                                int unitX, int unitY, bool expectLaidOut = true)
{
    CustomPageLayout layout(controller, page);
    layout.setArea(area, unitX, unitY);
    EXPECT_EQ(layout.layoutRoot(), expectLaidOut);
    return describeControls(layout);
}

}  // namespace

TEST(CustomPageLayout, ControlsStackFromTopToBottomInLayoutUnits)
{
    ControllerDevice device;
    auto controller = device.makeController();
    using Lines = std::vector<std::string>;

    // An edit box with margins 1, unit sizes 2 and 3, in a page 200 pixels wide.
    auto root = layoutPart<LinearLayout>(u"root");
    root->addChild(editBox(u"path", u"DataDir", true, {1, 1, 1, 1}));
    EXPECT_EQ(layOut(*controller, pageWith(root), {0, 0, 200, 300}, 2, 3),
              (Lines {"path.button 3 110,81,198,129 ... -> path.edit", "path.edit 2 2,39,198,75  -> DataDir",
                      "path.static 1 2,3,198,33 Label -> "}));

    // A layout that calls itself horizontal still stacks; margins of layouts and components add
    // up; a component without room takes no place and makes nothing.
    auto horizontal = layoutPart<LinearLayout>(u"row", {2, 5, 0, 0});
    horizontal->setVertical(false);
    horizontal->addChild(textView(u"first", u"One"));
    horizontal->addChild(textView(u"squeezed", u"None", {0, 60, 0, 60}));
    horizontal->addChild(editBox(u"second", u"Name", false, {1, 0, 0, 4}));
    auto outer = layoutPart<LinearLayout>(u"outer", {1, 0, 0, 0});
    outer->addChild(horizontal);
    outer->addChild(textView(u"after", u"Two"));
    EXPECT_EQ(layOut(*controller, pageWith(outer), {10, 20, 110, 400}, 1, 2),
              (Lines {"after.static 1 10,96,110,116 Two -> ", "first.static 1 15,26,110,46 One -> ",
                      "second.edit 2 15,72,106,96  -> Name", "second.static 1 15,48,106,68 Label -> "}));

    // The page ends where the area does: what follows finds no room.
    auto crowded = layoutPart<LinearLayout>(u"crowded");
    crowded->addChild(textView(u"fits", u"A"));
    crowded->addChild(textView(u"below", u"B"));
    EXPECT_EQ(layOut(*controller, pageWith(crowded), {0, 0, 50, 10}, 1, 1), (Lines {"fits.static 1 0,0,50,10 A -> "}));

    // Components of one id in different layouts: the later one wins.
    auto twice = layoutPart<LinearLayout>(u"twice");
    auto left = layoutPart<LinearLayout>(u"left");
    left->addChild(textView(u"same", u"Earlier"));
    auto right = layoutPart<LinearLayout>(u"right");
    right->addChild(textView(u"same", u"Later"));
    twice->addChild(left);
    twice->addChild(right);
    EXPECT_EQ(layOut(*controller, pageWith(twice), {0, 0, 50, 100}, 1, 1),
              (Lines {"same.static 1 0,10,50,20 Later -> "}));
}

TEST(CustomPageLayout, HostileLayoutsLayOutWhatFitsWithoutHarm)
{
    ControllerDevice device;
    auto controller = device.makeController();
    using Lines = std::vector<std::string>;

    // Margins at the ends of their range do not overflow: huge ones leave no room, negative ones
    // reach past the area and the controls' rectangles stop at the ends of their range.
    auto huge = layoutPart<LinearLayout>(u"huge");
    huge->addChild(textView(u"wide", u"W", {0, INT_MAX, 0, INT_MAX}));
    huge->addChild(textView(u"tall", u"T", {INT_MAX, 0, INT_MAX, 0}));
    huge->addChild(textView(u"inverted", u"I", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}));
    const std::string edges = std::to_string(INT_MIN) + "," + std::to_string(INT_MIN) + "," + std::to_string(INT_MAX) +
                              "," + std::to_string(INT_MIN);
    EXPECT_EQ(layOut(*controller, pageWith(huge), {0, 0, 100, 100}, INT_MAX, INT_MAX),
              (Lines {"inverted.static 1 " + edges + " I -> "}));

    // No page, or a page without a layout, lays nothing out.
    EXPECT_TRUE(layOut(*controller, nullptr, {0, 0, 100, 100}, 1, 1, false).empty());
    EXPECT_TRUE(layOut(*controller, pageWith(nullptr), {0, 0, 100, 100}, 1, 1, false).empty());
    // An empty area holds nothing.
    auto single = layoutPart<LinearLayout>(u"single");
    single->addChild(textView(u"text", u"T"));
    EXPECT_TRUE(layOut(*controller, pageWith(single), {50, 50, 50, 80}, 1, 1).empty());

    // Trees made in memory may nest without end: the walk stops at the depth a project file may
    // have and the page still lays out.
    auto deep = layoutPart<LinearLayout>(u"level0");
    auto level = deep;
    for (int i = 1; i < 1100; ++i) {
        CString id;
        id.Format(u"level%d", i);
        auto next = layoutPart<LinearLayout>(id);
        level->addChild(next);
        level = next;
    }
    level->addChild(textView(u"bottom", u"B"));
    auto top = layoutPart<LinearLayout>(u"top");
    top->addChild(textView(u"shallow", u"S"));
    top->addChild(deep);
    EXPECT_EQ(layOut(*controller, pageWith(top), {0, 0, 100, 100}, 1, 1),
              (Lines {"shallow.static 1 0,0,100,10 S -> "}));

    // A layout that holds itself, with rows of no height, never runs out of room on its own.
    auto self = layoutPart<LinearLayout>(u"self");
    self->addChild(textView(u"own", u"O"));
    ASSERT_TRUE(self->addChild(self));
    EXPECT_EQ(layOut(*controller, pageWith(self), {0, 0, 100, 100}, 1, 0), (Lines {"own.static 1 0,0,100,0 O -> "}));
    self->clear();  // the page no longer holds itself

    // Two layouts that each hold the other twice over would be walked an exponential number of
    // times; the walk gives up after a bounded number of layouts.
    auto ping = layoutPart<LinearLayout>(u"ping");
    auto pong = layoutPart<LinearLayout>(u"pong");
    ping->addChild(textView(u"text", u"T"));
    ping->addChild(pong);
    ping->addChild(layoutPart<LinearLayout>(u"pongAgain"));
    pong->addChild(ping);
    pong->addChild(layoutPart<LinearLayout>(u"pingAgain"));
    std::static_pointer_cast<LinearLayout>(ping->getChild(2))->addChild(pong);
    std::static_pointer_cast<LinearLayout>(pong->getChild(1))->addChild(ping);
    EXPECT_EQ(layOut(*controller, pageWith(ping), {0, 0, 100, 100}, 1, 0), (Lines {"text.static 1 0,0,100,0 T -> "}));
    ping->clear();
    pong->clear();
}
