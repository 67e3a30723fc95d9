// The custom pages' control container over real page layouts, in a dialog of the window layer:
// the windows and ids it makes, what it answers for ids and names, laying a page out again, a page
// that goes before its container, Enter in its text fields, and a page of a thousand controls.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "platform/base/Utf8.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/installer/CCustomPageEdit.h"
#include "source/kx/installer/CustomPageControls.h"
#include "source/kx/instlogic/pages/CustomPageLayout.h"

namespace custompagetest {

// Where the page dialog lies on the screen: controls are placed in its client coordinates.
constexpr POINT kPageOrigin {10, 30};

std::shared_ptr<TextView> textView(const CString& id, const char16_t* text)
{
    auto view = std::make_shared<TextView>();
    view->setId(id);
    view->setText(text);
    return view;
}

std::shared_ptr<EditBox> editBox(const char16_t* id, const char16_t* variable, bool path)
{
    auto edit = std::make_shared<EditBox>();
    edit->setId(id);
    edit->setText(u"Label");
    edit->setVariable(variable);
    edit->setIsAPath(path);
    return edit;
}

void addVariable(InstallData& project, const char16_t* name, bool persistent, const char16_t* value)
{
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(name);
    variable->setPersistent(persistent);
    variable->setValue(PLATFORM_ALL, false, u"everywhere");
    variable->setValue(PLATFORM_WIN32, false, value);
    project.add(variable);
}

// Delivers what is queued as the page's modal loop does: each message through the windows'
// pre-translation first.
void pumpPage()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// A shown page dialog on a device with a Win32 project holding the persistent "DataDir", the
// passing "Note", and a custom page whose root layout the test fills.
class PageScreen {
public:
    PageScreen()
    {
        addVariable(*controller->getInstallData(), u"DataDir", true, u"\\Data");
        addVariable(*controller->getInstallData(), u"Note", false, u"keep");
        root->setId(u"root");
        page->setName(u"Data");
        page->setLayout(root);
        platform::ui::DialogDescription description;
        description.style = WS_POPUP | WS_VISIBLE;
        description.cx = 200;
        description.cy = 200;
        bytes_ = platform::ui::writeDialogTemplate(description);
        dialog = std::make_unique<CDialog>();
        EXPECT_TRUE(dialog->CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data())));
        dialog->MoveWindow(kPageOrigin.x, kPageOrigin.y, 460, 600);
        ::SetForegroundWindow(dialog->m_hWnd);
        uitest::pump();
    }
    ~PageScreen()
    {
        dialog.reset();
        uitest::pump();
    }
    PageScreen(const PageScreen&) = delete;
    PageScreen& operator=(const PageScreen&) = delete;

    // Lays the page out in the screen area and has the container make its controls.
    int layOut(CustomPageControls& controls, RECT area)
    {
        layout = std::make_unique<CustomPageLayout>(*controller, page);
        layout->setArea(area, 2, 2);
        EXPECT_TRUE(layout->layoutRoot());
        return controls.createControls(*layout, PLATFORM_WIN32);
    }

    ControllerDevice device;
    std::unique_ptr<InstallerController> controller = device.makeController();
    std::shared_ptr<LinearLayout> root = std::make_shared<LinearLayout>();
    std::shared_ptr<CustomPage> page = std::make_shared<CustomPage>();
    std::unique_ptr<CustomPageLayout> layout;
    std::unique_ptr<CDialog> dialog;

private:
    std::vector<BYTE> bytes_;
};

std::string className(HWND window)
{
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    return platform::utf16ToUtf8Lossy(name);
}

std::string windowText(HWND window)
{
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return platform::utf16ToUtf8Lossy(text);
}

// Ids from 9000 in the name order of the controls; an edit only for a persistent variable, showing
// its value on the target; every window where its record says, on the screen, shown.
TEST(CustomPageControls, MakesTheRecordsWindowsWithIdsInNameOrder)
{
    PageScreen screen;
    screen.root->addChild(textView(u"intro", u"Where shall the data go?"));
    screen.root->addChild(editBox(u"dir", u"DataDir", true));
    screen.root->addChild(editBox(u"note", u"Note", false));
    screen.root->addChild(editBox(u"lost", u"Missing", false));
    CustomPageControls controls;
    controls.setParent(screen.dialog.get());
    ASSERT_EQ(screen.layOut(controls, {20, 40, 420, 600}), 1);

    struct Expected {
        const char16_t* name;
        int id;
        const char* windowClass;
        const char* text;
        DWORD style;
        DWORD exStyle;
    } expected[] = {
            {u"dir.button", 9000, "Button", "...", WS_CHILD | WS_TABSTOP | 0x0F00, WS_EX_NOPARENTNOTIFY},
            {u"dir.edit", 9001, "Edit", "\\Data", 0x40810080, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY},
            {u"dir.static", 9002, "Static", "Label", WS_CHILD, WS_EX_NOPARENTNOTIFY},
            {u"intro.static", 9003, "Static", "Where shall the data go?", WS_CHILD, WS_EX_NOPARENTNOTIFY},
            {u"lost.static", 9004, "Static", "Label", WS_CHILD, WS_EX_NOPARENTNOTIFY},
            {u"note.static", 9005, "Static", "Label", WS_CHILD, WS_EX_NOPARENTNOTIFY},
    };
    EXPECT_EQ(controls.getControlCount(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(e.name));
        EXPECT_EQ(controls.findControlName(e.id), CString(e.name));
        CWnd* window = controls.findControlWindow(e.name);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDlgCtrlID(), e.id);
        EXPECT_EQ(className(window->m_hWnd), e.windowClass);
        EXPECT_EQ(windowText(window->m_hWnd), e.text);
        EXPECT_EQ(window->GetStyle() & e.style, e.style);
        EXPECT_EQ(window->GetExStyle() & e.exStyle, e.exStyle);
        EXPECT_TRUE(window->IsWindowVisible());
        const std::shared_ptr<ControlRecord> record = screen.layout->findControl(e.name);
        RECT placed {};
        window->GetWindowRect(&placed);
        EXPECT_EQ(placed.left, record->left);
        EXPECT_EQ(placed.top, record->top);
        EXPECT_EQ(placed.right, record->right);
        EXPECT_EQ(placed.bottom, record->bottom);
    }
    EXPECT_TRUE(controls.isOwnControl(9000));
    EXPECT_FALSE(controls.isOwnControl(8999));
    EXPECT_EQ(controls.findControlName(8999), CString());
    EXPECT_EQ(controls.findControlName(9006), CString());
    EXPECT_EQ(controls.findControlWindow(u""), nullptr);
    EXPECT_EQ(controls.findControlWindow(u"note.edit"), nullptr) << "a passing variable gets no field";
    EXPECT_EQ(controls.findControlWindow(u"lost.edit"), nullptr) << "a missing variable gets no field";
}

// Without its page the container makes nothing and finds nothing.
TEST(CustomPageControls, MakesNothingBeforeItHasAPage)
{
    PageScreen screen;
    screen.root->addChild(textView(u"intro", u"Text"));
    CustomPageControls controls;
    EXPECT_EQ(screen.layOut(controls, {20, 40, 420, 600}), 0);
    EXPECT_EQ(controls.getControlCount(), 0u);
    EXPECT_EQ(controls.findControlWindow(u"intro.static"), nullptr);
    EXPECT_EQ(controls.findControlName(9000), CString());
}

// Laying the page out again destroys the first windows and numbers the new ones from 9000; ids and
// names answer for the controls of the last run only, also when that run holds fewer controls.
TEST(CustomPageControls, LayingOutAgainRenumbersTheControls)
{
    PageScreen screen;
    screen.root->addChild(textView(u"top", u"First"));
    screen.root->addChild(editBox(u"dir", u"DataDir", true));
    CustomPageControls controls;
    controls.setParent(screen.dialog.get());
    ASSERT_EQ(screen.layOut(controls, {20, 40, 420, 600}), 1);
    ASSERT_EQ(controls.getControlCount(), 4u);
    const HWND firstTop = controls.findControlWindow(u"top.static")->m_hWnd;
    EXPECT_EQ(controls.findControlName(9003), CString(u"top.static"));

    // Room for the text alone.
    ASSERT_EQ(screen.layOut(controls, {20, 40, 420, 60}), 1);
    EXPECT_FALSE(IsWindow(firstTop));
    EXPECT_EQ(controls.getControlCount(), 1u);
    EXPECT_EQ(controls.findControlName(9000), CString(u"top.static"));
    EXPECT_EQ(controls.findControlName(9003), CString());
    EXPECT_EQ(controls.findControlWindow(u"dir.button"), nullptr);
    EXPECT_EQ(controls.findControlWindow(u"top.static")->GetDlgCtrlID(), 9000);
}

// A page that goes first takes the controls' windows with it; the container then leaves them be.
TEST(CustomPageControls, APageThatGoesFirstTakesItsControls)
{
    PageScreen screen;
    screen.root->addChild(editBox(u"dir", u"DataDir", true));
    auto controls = std::make_unique<CustomPageControls>();
    controls->setParent(screen.dialog.get());
    ASSERT_EQ(screen.layOut(*controls, {20, 40, 420, 600}), 1);
    const HWND field = controls->findControlWindow(u"dir.edit")->m_hWnd;
    screen.dialog->DestroyWindow();
    EXPECT_FALSE(IsWindow(field));
    EXPECT_EQ(controls->findControlWindow(u"dir.edit"), nullptr);
    EXPECT_EQ(screen.layOut(*controls, {20, 40, 420, 600}), 0);
    controls.reset();
}

// Enter in a single-line custom field moves the focus on as Tab does; in a multi-line one it
// breaks the line.
TEST(CustomPageControls, EnterMovesOnFromASingleLineField)
{
    PageScreen screen;
    addVariable(*screen.controller->getInstallData(), u"Owner", true, u"Ann");
    screen.root->addChild(editBox(u"a", u"DataDir", false));
    screen.root->addChild(editBox(u"b", u"Owner", false));
    CustomPageControls controls;
    controls.setParent(screen.dialog.get());
    ASSERT_EQ(screen.layOut(controls, {20, 40, 420, 600}), 1);
    CWnd* first = controls.findControlWindow(u"a.edit");
    CWnd* second = controls.findControlWindow(u"b.edit");
    ASSERT_TRUE(first && second);
    first->SetFocus();
    pumpPage();
    platform::ui::pressKey(VK_RETURN);
    pumpPage();
    EXPECT_EQ(GetFocus(), second->m_hWnd);
    EXPECT_EQ(windowText(first->m_hWnd), "\\Data");

    CCustomPageEdit lines;
    ASSERT_TRUE(lines.CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"one",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, RECT {20, 300, 300, 380},
                               screen.dialog.get(), 100));
    lines.SetFocus();
    ::SendMessageW(lines.m_hWnd, EM_SETSEL, 3, 3);
    pumpPage();
    platform::ui::pressKey(VK_RETURN);
    pumpPage();
    EXPECT_EQ(GetFocus(), lines.m_hWnd);
    EXPECT_EQ(windowText(lines.m_hWnd), "one\r\n");
}

// A page of a thousand texts laid out far below the screen, far to its left and a hundred
// thousand pixels wide: every one becomes a window with its own id, each kept within the page, so
// no window is larger than the page.
TEST(CustomPageControls, AThousandControlsOffThePageAreClippedToIt)
{
    PageScreen screen;
    for (int i = 0; i < 1000; ++i) {
        char id[8] = {};
        std::snprintf(id, sizeof id, "t%04d", i);
        auto text = textView(CString(id), u"Far away");
        text->setMarginLeft(i % 2 ? -25000 : 0);
        text->setMarginRight(i % 3 ? -25000 : 0);
        text->setMarginTop(i % 5 == 0 ? -3000 : 0);
        screen.root->addChild(text);
    }
    CustomPageControls controls;
    controls.setParent(screen.dialog.get());
    ASSERT_EQ(screen.layOut(controls, {-9000, 5000, 400, 5000 + 1000 * 24}), 1);
    ASSERT_EQ(controls.getControlCount(), 1000u);
    EXPECT_EQ(controls.findControlName(9999), CString(u"t0999.static"));
    CWnd* last = controls.findControlWindow(u"t0999.static");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetDlgCtrlID(), 9999);
    RECT page {};
    screen.dialog->GetClientRect(&page);
    screen.dialog->ClientToScreen(&page);
    for (int id = 9000; id < 10000; ++id) {
        RECT placed {};
        screen.dialog->GetDlgItem(id)->GetWindowRect(&placed);
        ASSERT_TRUE(placed.left >= page.left && placed.right <= page.right && placed.top >= page.top &&
                    placed.bottom <= page.bottom && placed.left <= placed.right && placed.top <= placed.bottom)
                << id << ": " << placed.left << "," << placed.top << " " << placed.right << "," << placed.bottom;
    }
}

}  // namespace custompagetest

namespace custompagetest {

// A page with more controls than a page gets makes those it may, leaves them hidden and ends with
// 0: the ids stay within the 16 bits of a command, where none can take another control's id.
TEST(CustomPageControls, StopsAtTheMostControlsAPageGets)
{
    PageScreen screen;
    constexpr int kCount = static_cast<int>(kMaxCustomControls) + 1;
    for (int i = 0; i < kCount; ++i) {
        char id[8] = {};
        std::snprintf(id, sizeof id, "t%05d", i);
        screen.root->addChild(textView(CString(id), u"Far away"));
    }
    CustomPageControls controls;
    controls.setParent(screen.dialog.get());
    EXPECT_EQ(screen.layOut(controls, {0, 5000, 400, 5000 + kCount * 24}), 0);
    EXPECT_EQ(controls.getControlCount(), static_cast<size_t>(kCount - 1));
    EXPECT_EQ(controls.findControlName(kFirstCustomControlId + kCount - 2), CString(u"t04095.static"));
    EXPECT_FALSE(controls.findControlWindow(u"t04095.static")->IsWindowVisible());
    EXPECT_EQ(controls.findControlWindow(u"t04096.static"), nullptr);
}

}  // namespace custompagetest
