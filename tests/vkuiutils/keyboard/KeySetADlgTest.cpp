// The accented-letter popup: where its buttons go above the pressed key, which letters they show,
// and what a tap on them, on the background or the release of the long press does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/keyboard/KeySetADlg.h"
#include "vkuiutils/DlgBaseTestSupport.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "vkuiutils/keyboard/ModalSteps.h"

namespace {

// The keyboard under the popup: records the letters chosen.
struct ChosenLetter {
    WPARAM set;
    LPARAM keyId;
};
std::vector<ChosenLetter> chosen;

LRESULT keyboardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kAccentLetterChosenMessage)
        chosen.push_back({wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// The popup covers the keyboard's lower part; keys are 40 pixels square, their tops at 500.
constexpr RECT kArea {0, 300, 480, 640};
constexpr int kKeyTop = 500;
constexpr int kKeySize = 40;

RECT keyAt(int left, int top = kKeyTop)
{
    return RECT {left, top, left + kKeySize, top + kKeySize};
}

class KeySetADlgTest : public ::testing::Test {
protected:
    KeySetADlgTest()
    {
        chosen.clear();
        EXPECT_TRUE(uitest::registerTestClass(u"KeySetTestKeyboard", keyboardProc));
        keyboardWindow_ = CreateWindowExW(0, u"KeySetTestKeyboard", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                                          nullptr, nullptr, nullptr, nullptr);
        keyboard_.Attach(keyboardWindow_);
    }
    ~KeySetADlgTest() override
    {
        keyboard_.Detach();
        DestroyWindow(keyboardWindow_);
    }

    // The popup made without running it, with its buttons laid out.
    std::unique_ptr<KeySetADlg> openModeless(int set, const RECT& key, bool lowerCase, UINT templateId)
    {
        auto popup = std::make_unique<KeySetADlg>(&keyboard_, set, key, kArea, lowerCase);
        EXPECT_TRUE(popup->Create(templateId, &keyboard_));
        return popup;
    }

    // "x,y text" of each button in popup coordinates, in child order.
    static std::vector<std::string> buttons(const KeySetADlg& popup)
    {
        RECT window {};
        popup.GetWindowRect(&window);
        std::vector<std::string> out;
        for (HWND child = GetWindow(popup.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r {};
            GetWindowRect(child, &r);
            EXPECT_EQ(r.right - r.left, kKeySize);
            EXPECT_EQ(r.bottom - r.top, kKeySize);
            CString text;
            CWnd::FromHandle(child)->GetWindowText(text);
            out.push_back(std::to_string(r.left - window.left) + "," + std::to_string(r.top - window.top) + " " +
                          platform::utf16ToUtf8Lossy(text.str()));
        }
        return out;
    }

    uitest::UiDevice device_;
    uitest::SavedTheme theme_;
    HWND keyboardWindow_ = nullptr;
    CWnd keyboard_;
};

}  // namespace

TEST_F(KeySetADlgTest, RowsOfFourAboveTheKeyKeptInsideThePopup)
{
    // The key's top is 200 in the popup; with the gap of 3 a row is 43 pixels high and a button
    // 43 pixels on from the one before.
    struct Case {
        const char* name;
        int set;
        bool lowerCase;
        RECT key;
        std::vector<std::string> buttons;
    } cases[] = {
            {"e, centred", 4, true, keyAt(200), {"136,157 è", "179,157 é", "222,157 ê", "265,157 ë"}},
            {"e at the left edge", 4, true, keyAt(10), {"0,157 è", "43,157 é", "86,157 ê", "129,157 ë"}},
            {"E at the right edge", 4, false, keyAt(440), {"308,157 È", "351,157 É", "394,157 Ê", "437,157 Ë"}},
            {"a, two rows",
             1,
             true,
             keyAt(200),
             {"136,114 à", "179,114 á", "222,114 â", "265,114 ã", "156,157 ä", "199,157 å", "242,157 æ"}},
            {"A at the left edge",
             1,
             false,
             keyAt(10),
             {"0,114 À", "43,114 Á", "86,114 Â", "129,114 Ã", "20,157 Ä", "63,157 Å", "106,157 Æ"}},
            {"a at the right edge",
             1,
             true,
             keyAt(440),
             {"308,114 à", "351,114 á", "394,114 â", "437,114 ã", "328,157 ä", "371,157 å", "414,157 æ"}},
            {"a near the top", 1, true, keyAt(200, 320),
             {"136,0 à", "179,0 á", "222,0 â", "265,0 ã", "156,43 ä", "199,43 å", "242,43 æ"}},
            {"s, one button over the key", 9, false, keyAt(120), {"120,157 ẞ"}},
            {"y", 12, false, keyAt(120), {"99,157 Ý", "142,157 Ÿ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT templateId = 176 + static_cast<UINT>(c.set) - 1;  // PPC
        auto popup = openModeless(c.set, c.key, c.lowerCase, templateId);
        EXPECT_EQ(popup->keyCount(), accentLetterCount(c.set));
        EXPECT_EQ(buttons(*popup), c.buttons);
        popup->DestroyWindow();
    }
}


TEST_F(KeySetADlgTest, EveryTemplateHoldsOneButtonPerLetterOfItsSet)
{
    const UINT icIds[] = {127, 136, 152, 132, 133, 140, 164, 144, 160, 156, 148, 168, 172};
    for (int set = 1; set <= kAccentLetterSets; ++set) {
        std::vector<int> expected;
        for (unsigned i = 0; i < accentLetterCount(set); ++i)
            expected.push_back(static_cast<int>(accentLetters(set, true)[i].keyId));
        const UINT offset = static_cast<UINT>(set) - 1;
        for (UINT templateId : {176 + offset, 189 + offset, 202 + offset, icIds[offset]}) {
            SCOPED_TRACE("set " + std::to_string(set) + ", template " + std::to_string(templateId));
            auto popup = openModeless(set, keyAt(200), true, templateId);
            std::vector<int> ids;
            for (HWND child = GetWindow(popup->m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                ids.push_back(GetDlgCtrlID(child));
            EXPECT_EQ(ids, expected);
            popup->DestroyWindow();
        }
    }
}

TEST_F(KeySetADlgTest, ButtonsBeyondTheSetAreNeitherKeysNorGivenALetter)
{
    const size_t reports = uitest::loggedFaultReports();
    // A set outside 1 to 13 takes the last set's templates and has no keys at all.
    auto unknown = openModeless(14, keyAt(200), true, 188);
    EXPECT_EQ(unknown->keyCount(), 4u);
    EXPECT_FALSE(unknown->isSetKey(5164));
    EXPECT_EQ(buttons(*unknown), (std::vector<std::string> {"136,157 ", "179,157 ", "222,157 ", "265,157 "}));
    unknown->DestroyWindow();

    // The "c" popup's template with buttons of other sets besides its own: the set has one letter,
    // which is all that may be read of it.
    dlgtest::TestTemplates templates(R"(
DIALOG 177 0 0 80 40
STYLE WS_POPUP | DS_SETFONT
FONT 8, "Tahoma"
CONTROL "", 5143, Button, BS_PUSHBUTTON, 2, 2, 17, 17
CONTROL "", 5144, Button, BS_PUSHBUTTON, 21, 2, 17, 17
CONTROL "", 5139, Button, BS_PUSHBUTTON, 40, 2, 17, 17
END
)");
    auto popup = openModeless(2, keyAt(200), true, 177);
    EXPECT_EQ(popup->keyCount(), 3u);
    EXPECT_TRUE(popup->isSetKey(5143));
    EXPECT_FALSE(popup->isSetKey(5144));
    EXPECT_FALSE(popup->isSetKey(5139));
    EXPECT_EQ(buttons(*popup), (std::vector<std::string> {"157,157 ç", "200,157 ", "243,157 "}));
    popup->DestroyWindow();
    EXPECT_GT(uitest::loggedFaultReports(), reports);
}

TEST_F(KeySetADlgTest, TapsChooseALetterOrCloseWithoutOne)
{
    struct Case {
        const char* name;
        int set;
        std::vector<POINT> taps;  // screen points, after the release of the long press
        std::vector<std::string> sent;
    } cases[] = {
            // é is the second button: popup (179,157) is screen (179,457).
            {"é", 4, {{199, 477}}, {"4:5140"}},
            {"the background", 4, {{20, 320}}, {}},
            {"a button that is no key of the set, then the background", 14, {{156, 477}, {20, 320}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        const RECT key = keyAt(200);
        const POINT keyCentre {key.left + 20, key.top + 20};
        KeySetADlg popup(&keyboard_, c.set, key, kArea, true);
        bool openAfterRelease = false;
        std::vector<keysettest::ModalSteps::Step> steps {
                [&] {
                    platform::ui::pointerUp(keyCentre);
                    return true;
                },
                [&] {
                    openAfterRelease = popup.IsWindowVisible() != FALSE;
                    return true;
                },
        };
        for (const POINT& p : c.taps) {
            steps.push_back([p] {
                platform::ui::tap(p);
                return true;
            });
        }
        keysettest::ModalSteps script(std::move(steps));
        platform::ui::pointerDown(keyCentre);  // the long press that opened it
        EXPECT_EQ(popup.DoModal(), IDCANCEL);
        EXPECT_TRUE(openAfterRelease);
        std::vector<std::string> sent;
        for (const ChosenLetter& letter : chosen)
            sent.push_back(std::to_string(letter.set) + ":" + std::to_string(letter.keyId));
        EXPECT_EQ(sent, c.sent);
    }
}
