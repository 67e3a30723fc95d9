// The adaptation of a toolkit dialog's layout: themed controls bound to its children by kind, the
// stretching to an odd screen, the copy of positions from the template of the current screen type
// and list columns kept in proportion, on the four screens the devices have.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CStatic.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "source_vk/vkUiUtils/controls/AutoDeleting.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"
#include "source_vk/vkUiUtils/controls/ZelTextStatic.h"
#include "source_vk/vkUiUtils/layout/ChildSubclassing.h"
#include "source_vk/vkUiUtils/layout/DialogScaling.h"
#include "source_vk/vkUiUtils/layout/ListColumnKeeper.h"
#include "source_vk/vkUiUtils/layout/TemplateLayout.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

constexpr UINT kQvgaLayout = 5110;
constexpr UINT kPpcLayout = 5111;
constexpr UINT kPpcWideLayout = 5112;

int fittedMessages = 0;  // kDialogFittedMessage seen by layoutDialogProc

INT_PTR layoutDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == kDialogFittedMessage)
        ++fittedMessages;
    return FALSE;
}

// A hidden dialog of the layout tests; the combo box 104, where there is one, gets three items.
class LayoutDialog {
public:
    explicit LayoutDialog(UINT id)
    {
        uitest::registerTestClass(u"WCE_CZelToolbar");
        dialog_ = CreateDialogParamW(kxToolkitTestResources(), MAKEINTRESOURCE(id), nullptr, layoutDialogProc, 0);
        if (getWindowKind(GetDlgItem(dialog_, 104)) != WK_COMBO_BOX)
            return;
        for (const WCHAR* item : {u"One", u"Two", u"Three"})
            SendDlgItemMessageW(dialog_, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    ~LayoutDialog()
    {
        if (IsWindow(dialog_))
            DestroyWindow(dialog_);
    }
    LayoutDialog(const LayoutDialog&) = delete;
    LayoutDialog& operator=(const LayoutDialog&) = delete;
    HWND get() const { return dialog_; }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

private:
    HWND dialog_ = nullptr;
};

// The template of the current screen type, as a dialog base picks it.
UINT currentLayout()
{
    return getScreenTemplateId(makeDialogTemplateIds(kPpcLayout, kPpcWideLayout, kQvgaLayout, 0));
}

// Each child's control id and rectangle in its dialog's client area, in window order.
std::string childRects(HWND dialog)
{
    std::ostringstream out;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r {};
        // A combo box's window is its field; the height it was given is its field and dropped list.
        COMBOBOXINFO combo {};
        combo.cbSize = sizeof combo;
        if (GetComboBoxInfo(child, &combo))
            SendMessageW(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        else
            GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
        out << GetDlgCtrlID(child) << ":" << r.left << "," << r.top << "," << r.right << "," << r.bottom << " ";
    }
    return out.str();
}

struct LayoutScreen {
    int width, height;
};

}  // namespace

// Texts set by the program (wParam 0) mark the static; translated texts (wParam 1) do not.
TEST(ZelTextStatic, RemembersTextsTheProgramSet)
{
    uitest::UiDevice device(320, 240);
    struct Case {
        const char* name;
        std::vector<WPARAM> sent;
        LRESULT flag;
    } cases[] = {
            {"none", {}, 0},
            {"translated", {1}, 0},
            {"by the program", {0}, 1},
            {"translated after the program", {0, 1}, 1},
    };
    LayoutDialog dialog(kQvgaLayout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZelTextStatic text;  // the program's own: it outlives its window
        ASSERT_TRUE(text.Create(u"", WS_CHILD | SS_LEFT, RECT {0, 0, 50, 10}, CWnd::FromHandle(dialog.get())));
        for (WPARAM wParam : c.sent)
            SendMessageW(text.m_hWnd, WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(u"Shown"));
        EXPECT_EQ(SendMessageW(text.m_hWnd, ZTS_IS_TEXT_SET_BY_PROGRAM, 0, 0), c.flag);
        EXPECT_EQ(text.isTextSetByProgram(), c.flag != 0);
        CString shown;
        text.GetWindowText(shown);
        EXPECT_TRUE(shown == (c.sent.empty() ? u"" : u"Shown"));
        text.DestroyWindow();
        EXPECT_EQ(text.m_hWnd, nullptr);
        EXPECT_EQ(text.isTextSetByProgram(), c.flag != 0);
    }
}

namespace {

int deletedTexts = 0;

class CountedTextStatic : public CZelTextStatic {
public:
    ~CountedTextStatic() override { ++deletedTexts; }
};

}  // namespace

TEST(ZelTextStatic, AutomaticOneGoesWithItsWindow)
{
    uitest::UiDevice device(320, 240);
    LayoutDialog dialog(kQvgaLayout);
    deletedTexts = 0;
    auto text = std::make_unique<AutoDeleting<CountedTextStatic>>();
    ASSERT_TRUE(text->SubclassWindow(dialog.item(101)));
    text.release();  // the window owns it now
    DestroyWindow(dialog.item(101));
    EXPECT_EQ(deletedTexts, 1);
}

namespace {

enum class Themed { None, Text, Picture, CheckRadio, GroupBox, Edit };

Themed themeOf(CWnd* object)
{
    if (!object)
        return Themed::None;
    if (dynamic_cast<CZelTextStatic*>(object))
        return Themed::Text;
    if (dynamic_cast<CZelBitmapStatic*>(object))
        return Themed::Picture;
    if (dynamic_cast<CZelCheckRadioButton*>(object))
        return Themed::CheckRadio;
    if (dynamic_cast<CZelGroupBox*>(object))
        return Themed::GroupBox;
    if (dynamic_cast<CZelEdit*>(object))
        return Themed::Edit;
    return Themed::None;
}

}  // namespace

TEST(ChildSubclassing, ThemesEachChildByItsKind)
{
    uitest::UiDevice device(320, 240);
    uitest::SavedTheme saved;
    constexpr UINT kThemedChildren = 5113;
    LayoutDialog dialog(kThemedChildren);
    ASSERT_NE(dialog.get(), nullptr);
    struct Case {
        int id;
        Themed theme;
    } cases[] = {
            {101, Themed::Text},       {102, Themed::Picture},    {103, Themed::Picture},
            {104, Themed::GroupBox},   {105, Themed::CheckRadio}, {106, Themed::CheckRadio},
            {107, Themed::CheckRadio}, {108, Themed::None},  // push buttons are themed on their own
            {109, Themed::Edit},       {110, Themed::None},       {111, Themed::None},
            {0xFFFF, Themed::Text},
    };
    subclassChildControls(dialog.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CWnd* bound = CWnd::FromHandlePermanent(dialog.item(c.id));
        EXPECT_EQ(themeOf(bound), c.theme);
        EXPECT_EQ(subclassChildControl(dialog.get(), dialog.item(c.id)), bound);  // a second call keeps it
    }
    // Destroying the dialog deletes every object made here (the sanitizer build sees a leak).
}

TEST(ChildSubclassing, ChildWithAnObjectKeepsIt)
{
    uitest::UiDevice device(320, 240);
    uitest::SavedTheme saved;
    LayoutDialog dialog(5113);
    CButton plain;  // the program's object on a check box
    ASSERT_TRUE(plain.SubclassWindow(dialog.item(105)));
    CZelTextStatic mine;
    ASSERT_TRUE(mine.SubclassWindow(dialog.item(101)));
    EXPECT_EQ(subclassChildControl(dialog.get(), dialog.item(105)), &plain);
    EXPECT_EQ(subclassChildControl(dialog.get(), dialog.item(101)), &mine);
    plain.UnsubclassWindow();
    mine.UnsubclassWindow();
}

// A window whose procedure is already the framework's but whose object was taken away cannot be
// subclassed again: reported, and the child stays as it was.
TEST(ChildSubclassing, FailedAttachLeavesTheChildUnthemed)
{
    uitest::UiDevice device(320, 240);
    uitest::SavedTheme saved;
    LayoutDialog dialog(5113);
    HWND child = dialog.item(101);
    {
        CStatic taken;
        ASSERT_TRUE(taken.SubclassWindow(child));
        taken.Detach();
    }
    const size_t reports = uitest::loggedFaultReports();
    EXPECT_EQ(subclassChildControl(dialog.get(), child), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 1);
}

namespace {

// The dialog of the current screen type's template, stretched from its design size to the screen.
struct ScreenRecords {
    LayoutScreen screen;
    const char* scaled;  // scaleChildren from the template's size to the screen's
    const char* copied;  // copyLayoutFromTemplate into the QVGA dialog
};

const ScreenRecords kRecords[] = {
        {{320, 240},
         // design 280 x 210: the combo box without items reaches down by the dialog's height only
         "101:8,8,128,29 102:141,8,173,40 103:181,8,213,40 104:8,48,149,113 105:160,48,301,258 106:8,80,149,141 "
         "107:160,80,301,101 108:0,208,280,236 109:8,149,208,201 50:221,149,301,169 1000:221,173,301,193 "
         "65535:221,120,301,141 ",
         "101:7,7,112,25 102:123,7,151,35 103:158,7,186,35 104:7,42,130,240 105:140,42,263,240 106:7,70,130,123 "
         "107:140,70,263,91 108:0,182,280,210 109:7,130,182,176 50:193,130,263,148 1000:193,151,263,169 "
         "65535:193,105,263,123 "},
        {{480, 640},
         "101:14,14,364,49 102:14,63,98,147 103:140,63,224,147 104:14,168,462,280 105:14,224,462,459 "
         "106:14,280,462,419 107:14,433,462,475 108:0,584,480,640 109:14,489,462,573 ",
         "101:14,14,364,49 102:14,63,70,119 103:140,63,224,147 104:14,168,462,640 105:14,224,462,640 "
         "106:14,280,462,420 107:14,434,462,476 108:0,585,480,641 109:14,490,462,574 50:385,259,525,294 "
         "1000:385,301,525,336 65535:385,210,525,245 "},
        {{640, 480},
         "101:14,14,363,49 102:384,14,468,98 103:489,14,573,98 104:14,112,308,224 105:328,112,622,347 "
         "106:14,175,308,350 107:328,175,622,217 108:0,424,641,480 109:328,238,622,406 ",
         "101:14,14,364,49 102:385,14,441,70 103:490,14,574,98 104:14,112,308,480 105:329,112,623,480 "
         "106:14,175,308,350 107:329,175,623,217 108:0,424,641,480 109:329,238,623,406 50:385,259,525,294 "
         "1000:385,301,525,336 65535:385,210,525,245 "},
        {{800, 480},
         "101:17,14,454,49 102:480,14,585,98 103:612,14,716,98 104:17,112,384,224 105:411,112,778,347 "
         "106:17,175,384,350 107:411,175,778,217 108:0,424,641,480 109:411,238,778,406 ",
         "101:14,14,364,49 102:385,14,441,70 103:490,14,574,98 104:14,112,308,480 105:329,112,623,480 "
         "106:14,175,308,350 107:329,175,623,217 108:0,424,641,480 109:329,238,623,406 50:385,259,525,294 "
         "1000:385,301,525,336 65535:385,210,525,245 "},
};

}  // namespace

// Each child scaled, except a single-line edit's height, a toolbar's size and a combo box's field,
// below which its list is added (200 pixels without items, else the items), within the dialog.
TEST(DialogLayout, ScaleChildrenOnEachScreen)
{
    for (const ScreenRecords& r : kRecords) {
        SCOPED_TRACE(testing::Message() << r.screen.width << "x" << r.screen.height);
        uitest::UiDevice device(r.screen.width, r.screen.height);
        LayoutDialog dialog(currentLayout());
        const SIZE design = getTemplatePixelSize(kxToolkitTestResources(), currentLayout(), dialog.get());
        scaleChildren(dialog.get(), design, SIZE {r.screen.width, r.screen.height});
        EXPECT_EQ(childRects(dialog.get()), r.scaled);
    }
}

// Children take the places of the template of the screen type; combo boxes reach the bottom of
// the screen, a picture without an edge keeps its size, controls the template lacks stay.
TEST(DialogLayout, CopyLayoutFromTemplateOnEachScreen)
{
    for (const ScreenRecords& r : kRecords) {
        SCOPED_TRACE(testing::Message() << r.screen.width << "x" << r.screen.height);
        uitest::UiDevice device(r.screen.width, r.screen.height);
        LayoutDialog live(kQvgaLayout);
        LayoutDialog layout(currentLayout());
        copyLayoutFromTemplate(live.get(), layout.get(), nullptr, false);
        EXPECT_EQ(childRects(live.get()), r.copied);
    }
}

namespace {

std::string loggedText()
{
    LogFlush();
    std::filesystem::path host;
    if (!platform::mapDevicePath(getLogFilePath().GetString(), host))
        return {};
    return TempDeviceRoot::readHost(host);
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// Only controls with ids above 99 are reported missing, and only when asked; a control without an
// id is always reported and stays; the title bar's own buttons are passed over.
TEST(DialogLayout, CopyLayoutReportsWhatTheTemplateLacks)
{
    uitest::UiDevice device(640, 480);
    struct Case {
        const char* name;
        bool report;
        CommandSlotQuery isCommandSlot;
        size_t missing1000, unnamed;
        bool nameMoved;
    } cases[] = {
            {"reports on", true, nullptr, 1, 1, true},
            {"reports off", false, nullptr, 0, 1, true},
            {"title bar slots", true, [](int id) { return id == 101 || id == 1000; }, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDialog live(kQvgaLayout);
        LayoutDialog layout(kPpcWideLayout);
        RECT before {};
        GetWindowRect(live.item(101), &before);
        const std::string logBefore = loggedText();
        copyLayoutFromTemplate(live.get(), layout.get(), c.isCommandSlot, c.report);
        const std::string log = loggedText().substr(logBefore.size());
        EXPECT_EQ(countOf(log, "VGA and VGA Wide resources mismatch. Control 1000 is missed."), c.missing1000);
        EXPECT_EQ(countOf(log, "Control 50 "), 0u);
        EXPECT_EQ(countOf(log, "Control ID is IDC_STATIC."), c.unnamed);
        EXPECT_EQ(countOf(log, "DBGCHK"), c.missing1000 + c.unnamed);
        RECT after {};
        GetWindowRect(live.item(101), &after);
        EXPECT_EQ(after.right - after.left != before.right - before.left, c.nameMoved);
    }
}

// A disabled combo box loses its edit selection; an enabled one keeps it.
TEST(DialogLayout, CopyLayoutClearsTheSelectionOfDisabledComboBoxes)
{
    uitest::UiDevice device(480, 640);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        LayoutDialog live(kQvgaLayout);
        LayoutDialog layout(kPpcLayout);
        HWND combo = live.item(105);
        SetWindowTextW(combo, u"Proxy");
        SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        EnableWindow(combo, enabled);
        copyLayoutFromTemplate(live.get(), layout.get(), nullptr, false);
        DWORD start = 0, end = 0;
        SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start != end, enabled);
    }
}

namespace {

struct FitTarget {
    const char* name;
    bool design;       // the target is the design size
    bool emptyDesign;  // the template gave no size
};

// In a child process: fits the dialog of the screen type to the target; 0 when the children and
// the dialog end as expected, else 1 with what they were on the error output.
int fitOnScreen(const ScreenRecords& r, const FitTarget& t)
{
    uitest::UiDevice device(r.screen.width, r.screen.height);
    LayoutDialog dialog(currentLayout());
    const SIZE design = getTemplatePixelSize(kxToolkitTestResources(), currentLayout(), dialog.get());
    const std::string before = childRects(dialog.get());
    const RECT target = t.design ? RECT {0, 0, design.cx, design.cy} : RECT {0, 0, r.screen.width, r.screen.height};
    fittedMessages = 0;
    fitDialogToRect(dialog.get(), target, t.emptyDesign ? SIZE {0, 0} : design);
    RECT window {};
    GetWindowRect(dialog.get(), &window);
    const bool fitted = window.right - window.left == r.screen.width && window.bottom - window.top == r.screen.height &&
                        fittedMessages == 1;
    const bool stretches = r.screen.width == 800 && !t.design && !t.emptyDesign;
    const std::string after = childRects(dialog.get());
    const std::string expected = stretches ? r.scaled : before;
    if (after == expected && fitted == stretches)
        return 0;
    std::fprintf(stderr, "children %s, expected %s; fitted %d\n", after.c_str(), expected.c_str(), fitted ? 1 : 0);
    return 1;
}

}  // namespace

// Whether a screen is standard is decided once per process, so each screen runs in a child of
// its own. Only the odd 800 x 480 screen stretches its dialogs; a target of the design size, or no
// design size at all, leaves the dialog as it was.
TEST(DialogLayout, FitDialogToRectOnEachScreen)
{
    ScopedDeathTestStyle style("threadsafe");
    const FitTarget targets[] = {
            {"screen", false, false}, {"design size", true, false}, {"no design size", false, true}};
    for (const ScreenRecords& r : kRecords) {
        for (const FitTarget& t : targets) {
            SCOPED_TRACE(testing::Message() << r.screen.width << "x" << r.screen.height << " " << t.name);
            EXPECT_EXIT(std::exit(fitOnScreen(r, t)), testing::ExitedWithCode(0), "");
        }
    }
}

// Columns are kept as whole percentages of the list's client width.
TEST(ListColumnKeeper, ColumnsFollowTheNewWidth)
{
    uitest::UiDevice device(480, 640);
    struct Case {
        const char* name;
        int widthBefore;
        std::vector<int> columns;
        int widthAfter;
        std::vector<int> expected;
    } cases[] = {
            {"halves", 200, {100, 100}, 300, {150, 150}},
            {"a third", 300, {100}, 300, {99}},
            {"shrunk", 400, {100, 300}, 200, {50, 150}},
            {"no client area", 0, {40, 60}, 300, {0, 0}},
            {"no columns", 200, {}, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDialog dialog(kPpcLayout);
        HWND list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                    c.widthBefore, 100, dialog.get(), nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        for (size_t i = 0; i < c.columns.size(); ++i) {
            LVCOLUMNW column {};
            column.mask = LVCF_WIDTH;
            column.cx = c.columns[i];
            SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
        {
            ListColumnKeeper keeper(dialog.get());
            MoveWindow(list, 0, 0, c.widthAfter, 100, FALSE);
        }
        std::vector<int> widths;
        for (size_t i = 0; i < c.columns.size(); ++i)
            widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0)));
        EXPECT_EQ(widths, c.expected);
    }
}

// A list view destroyed during the relayout is passed over: nothing is asked of its handle any
// more, and the other lists, before and after it, still follow their new widths.
TEST(ListColumnKeeper, DestroyedListIsPassedOver)
{
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first list destroyed" : "the last list destroyed");
        uitest::UiDevice device(480, 640);
        LayoutDialog dialog(kPpcLayout);
        for (int i = 0; i < 2; ++i)
            CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100,
                            dialog.get(), nullptr, nullptr, nullptr);
        std::vector<HWND> lists;  // in the order the keeper takes them
        for (HWND child = GetWindow(dialog.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (getWindowKind(child) != WK_LIST_VIEW)
                continue;
            lists.push_back(child);
            MoveWindow(child, 0, 0, 200, 100, FALSE);
            LVCOLUMNW column {};
            column.mask = LVCF_WIDTH;
            column.cx = 50;
            SendMessageW(child, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        }
        ASSERT_GE(lists.size(), 3u);
        const auto clientWidth = [](HWND list) {
            RECT client {};
            GetClientRect(list, &client);
            return static_cast<int>(client.right - client.left);
        };
        const HWND destroyed = first ? lists.front() : lists.back();
        std::vector<HWND> kept;
        std::vector<int> expected;
        {
            ListColumnKeeper keeper(dialog.get());
            DestroyWindow(destroyed);
            for (HWND list : lists) {
                if (list == destroyed)
                    continue;
                const int percent = 50 * 100 / clientWidth(list);
                MoveWindow(list, 0, 0, 400, 100, FALSE);
                kept.push_back(list);
                expected.push_back(clientWidth(list) * percent / 100);
            }
            SetLastError(ERROR_SUCCESS);
        }
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE))
                << "a call on the destroyed list's handle";
        std::vector<int> widths;
        for (HWND list : kept)
            widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)));
        EXPECT_EQ(widths, expected);
    }
}
