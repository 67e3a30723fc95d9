// The toolkit's combo box in a plain dialog: its keys open and closed, the choice kept or restored,
// its drop button, the list's item height, width and place on the screen, the edit part's word
// source, and a combo taken down while its list is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"
#include "source_vk/vkUiUtils/controls/CZelComboEdit.h"
#include "vkuiutils/ButtonTestSupport.h"

using uitest::ButtonDialog;

namespace {

constexpr int kComboTestId = 20;
constexpr int kComboVScrollMetric = 2;
constexpr int kComboBorderMetric = 5;

// Every combo here starts with 12-pixel items, so whichever opens first sets the base height.
constexpr int kStartItemHeight = 12;

// Delivers queued messages as a toolkit dialog's loop does: the objects' key handling first, then
// the dialog's navigation.
void comboDialogPump(HWND dialog)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(dialog, &msg) || IsDialogMessageW(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct ComboFixture {
    explicit ComboFixture(DWORD type = CBS_DROPDOWNLIST, int items = 5, RECT place = {10, 60, 150, 84})
    {
        HWND window = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, place.left,
                                      place.top, place.right - place.left, place.bottom - place.top, dialog.window(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboTestId)), nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        combo = std::make_unique<CZelComboBox>();
        EXPECT_TRUE(combo->SubclassWindow(window));
        for (int i = 0; i < items; ++i)
            {
            std::u16string text = u"Item ";
            for (char digit : std::to_string(i))
                text += static_cast<char16_t>(digit);
            combo->AddString(text.c_str());
        }
        combo->SetItemHeight(0, kStartItemHeight);
        combo->SetCurSel(1);
        combo->SetFocus();
        pump();
        dialog.take();
    }
    void pump() { comboDialogPump(dialog.window()); }
    void key(int virtualKey)
    {
        platform::ui::pressKey(virtualKey);
        pump();
    }
    bool open() const { return combo->GetDroppedState() != FALSE; }
    RECT listRect() const
    {
        COMBOBOXINFO info {};
        info.cbSize = sizeof(info);
        combo->GetComboBoxInfo(&info);
        RECT r {};
        GetWindowRect(info.hwndList, &r);
        return r;
    }

    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ButtonDialog dialog;
    std::unique_ptr<CZelComboBox> combo;
};

bool comboHeard(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

TEST(ZelComboBox, KeysOpenAndClosed)
{
    struct Case {
        bool startOpen;
        int key;
        bool openAfter;
        bool selEndOk;
        bool dialogCancel;
    };
    const Case cases[] = {
            {false, VK_RETURN, true, false, false},  // opens instead of pressing the default button
            {true, VK_RETURN, false, true, false},
            {false, VK_ESCAPE, false, false, true},  // reaches the dialog
            {true, VK_ESCAPE, false, false, false},
            {false, VK_DOWN, true, false, false},
            {false, VK_UP, true, false, false},
            {true, VK_DOWN, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.startOpen ? " open" : " closed"));
        ComboFixture f;
        if (c.startOpen) {
            f.key(VK_RETURN);
            ASSERT_TRUE(f.open());
            EXPECT_TRUE(isComboListOpen());
            f.dialog.take();
        }
        f.key(c.key);
        EXPECT_EQ(f.open(), c.openAfter);
        EXPECT_EQ(isComboListOpen(), c.openAfter);
        const auto events = f.dialog.take();
        EXPECT_EQ(comboHeard(events, "command " + std::to_string(kComboTestId) + " 9"), c.selEndOk);
        EXPECT_EQ(comboHeard(events, "command 2 0"), c.dialogCancel);
        EXPECT_FALSE(comboHeard(events, "command 1 0")) << "Enter never reaches the default button";
    }
}

TEST(ZelComboBox, EscapeAndTheDropButtonRestoreTheChoiceShownAtOpening)
{
    ComboFixture f;
    f.key(VK_RETURN);
    f.key(VK_DOWN);
    f.key(VK_DOWN);
    EXPECT_EQ(f.combo->GetCurSel(), 3);
    f.key(VK_ESCAPE);
    EXPECT_EQ(f.combo->GetCurSel(), 1);

    RECT button {};
    GetWindowRect(f.combo->dropButton()->m_hWnd, &button);
    const POINT middle {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    platform::ui::tap(middle);
    f.pump();
    ASSERT_TRUE(f.open());
    f.key(VK_DOWN);
    platform::ui::tap(middle);
    f.pump();
    EXPECT_FALSE(f.open());
    EXPECT_EQ(f.combo->GetCurSel(), 1);

    f.key(VK_RETURN);
    f.key(VK_DOWN);
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetCurSel(), 2) << "Enter keeps the new choice";
}

TEST(ZelComboBox, ListItemsAreFiveThirdsOfTheFirstHeightSeen)
{
    ComboFixture f;
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetItemHeight(0), 20);
    f.key(VK_ESCAPE);
    f.combo->SetItemHeight(0, 30);
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetItemHeight(0), 20) << "the base is taken once";
}

TEST(ZelComboBox, ListWidthFollowsOnlyTheFirstHundredItems)
{
    ComboFixture f(CBS_DROPDOWNLIST, 150);
    const CString longText(u"A very long item text that is much wider than the field");
    f.combo->DeleteString(120);
    f.combo->InsertString(120, longText);
    f.key(VK_RETURN);
    const int shortWidth = f.combo->GetDroppedWidth();
    f.key(VK_ESCAPE);
    f.combo->DeleteString(50);
    f.combo->InsertString(50, longText);
    f.key(VK_RETURN);
    const int longWidth = f.combo->GetDroppedWidth();
    EXPECT_GT(longWidth, shortWidth);
    HDC dc = GetDC(f.combo->m_hWnd);
    HGDIOBJ old = SelectObject(dc, getDialogFont());
    SIZE size {};
    GetTextExtentPoint32W(dc, longText.GetString(), longText.GetLength(), &size);
    SelectObject(dc, old);
    ReleaseDC(f.combo->m_hWnd, dc);
    EXPECT_EQ(longWidth, size.cx + 3 * GetSystemMetrics(kComboVScrollMetric) / 2);
}

TEST(ZelComboBox, ListPlacedBelowAboveOrFromTheTop)
{
    struct Case {
        int comboTop;
        int items;
        const char* where;
    };
    const int screenHeight = 640;
    const Case cases[] = {
            {60, 5, "below"},
            {screenHeight - 60, 5, "above"},
            {200, 40, "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ComboFixture f(CBS_DROPDOWNLIST, c.items);
        MoveWindow(f.dialog.window(), 0, 0, 480, screenHeight, TRUE);
        f.combo->MoveWindow(10, c.comboTop, 140, 24, TRUE);
        f.pump();
        f.key(VK_RETURN);
        ASSERT_TRUE(f.open());
        RECT field {};
        f.combo->GetWindowRect(&field);
        const RECT list = f.listRect();
        const int needed = std::min(20 * c.items + 2 * GetSystemMetrics(kComboBorderMetric), screenHeight - 10 - 16);
        EXPECT_EQ(list.bottom - list.top, needed);
        if (std::string(c.where) == "below")
            EXPECT_EQ(list.top, field.bottom);
        else if (std::string(c.where) == "above")
            EXPECT_EQ(list.bottom, field.top);
        else
            EXPECT_EQ(list.top, 16);
    }
}

TEST(ZelComboBox, EditPartAnswersItsWordSourceAndEndsAtTheDropButton)
{
    ComboFixture f(CBS_DROPDOWN);
    CZelComboEdit* edit = f.combo->editPart();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->m_hWnd, GetDlgItem(f.combo->m_hWnd, kComboEditId));
    const auto* source = reinterpret_cast<SuggestionSource*>(SendMessageW(edit->m_hWnd, kSuggestionSourceMessage, 0, 0));
    EXPECT_EQ(source, static_cast<SuggestionSource*>(edit));
    RECT e {};
    RECT b {};
    edit->GetWindowRect(&e);
    f.combo->dropButton()->GetWindowRect(&b);
    EXPECT_EQ(e.right, b.left);

    edit->addWord(u"Main Street");
    edit->SetFocus();
    platform::ui::typeText(u"Ma");
    f.pump();
    CString typed;
    edit->GetWindowText(typed);
    EXPECT_EQ(typed, CString(u"Ma"));
    std::vector<CString> found;
    ASSERT_EQ(source->query(typed, found, 5), 1u);
    EXPECT_EQ(found[0], CString(u"Main Street"));

    ComboFixture plain;
    EXPECT_EQ(plain.combo->editPart(), nullptr) << "a drop-down list has no edit field";
}

TEST(ZelComboBox, TakenDownWhileItsListIsOpen)
{
    ComboFixture f;
    register3DViewHandleForTests(f.dialog.window());
    f.key(VK_RETURN);
    ASSERT_TRUE(isComboListOpen());
    EXPECT_EQ(getPauseCount(), 1);
    f.combo->DestroyWindow();
    f.pump();
    EXPECT_FALSE(isComboListOpen());
    EXPECT_EQ(getPauseCount(), 0);
    register3DViewHandleForTests(nullptr);
}
