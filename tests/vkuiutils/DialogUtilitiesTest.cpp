// The dialog services the toolkit's dialogs share: template sizes and the size check, the shared
// fonts, the list of open dialogs and the owner of messages, and the window-thread helpers.
#include <gtest/gtest.h>

#include <future>

#include "common/DeathTestStyle.h"
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// Answering FALSE to every message leaves all handling to the dialog manager, so a dialog made
// with this procedure keeps the size and font its template gives it.
INT_PTR quietDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A plain top-level window, destroyed with the object.
class TestWindow {
public:
    // Without a class name the window is of the recording test class. That also covers a null
    // result of tabControlClass, so the window is still made when that class could not be
    // registered.
    explicit TestWindow(DWORD style = WS_POPUP, HWND parent = nullptr, const WCHAR* cls = nullptr)
        : window_(CreateWindowExW(0, cls ? cls : uitest::recordingClass(), u"", style, 0, 0, 100, 60, parent, nullptr,
                                  nullptr, nullptr))
    {
    }
    ~TestWindow()
    {
        // A child window goes with its parent, so the handle may already be dead here: in
        // ApplyOnCe5AndCe4 the dialog is destroyed before the label, tab and nested objects in it.
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    // A copy would hold the same handle, and each of the two would try to destroy it.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_;
};

// A module holding a template of the given bytes as id 1.
class OneTemplateModule {
public:
    explicit OneTemplateModule(std::vector<BYTE> bytes) : bytes_(std::move(bytes))
    {
        auto module = std::make_shared<platform::ui::ResourceModule>();
        // The resource is given a pointer into the member, not into the constructor's argument.
        // The bytes therefore stay in place until the destructor has unregistered the module,
        // since members are destroyed after its body.
        module->add(platform::ui::Resource {kResourceDialog, 1, u"", bytes_.data(), bytes_.size()});
        handle_ = platform::ui::registerResourceModule(module);
    }
    ~OneTemplateModule() { platform::ui::unregisterResourceModule(handle_); }
    HINSTANCE get() const { return handle_; }

private:
    std::vector<BYTE> bytes_;
    HINSTANCE handle_ = nullptr;
};

// Lays the words out low byte first, as a template holds them in memory: 0x8000 becomes 00 80, and
// 120 becomes 78 00. The result is always twice as many bytes as there are values.
std::vector<BYTE> words(std::initializer_list<WORD> values)
{
    std::vector<BYTE> bytes;
    for (WORD w : values) {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    return bytes;
}

HFONT fontOf(HWND window)
{
    return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

LOGFONTW describe(HFONT font)
{
    // Zeroed first, so a handle that cannot be read yields height 0, weight 0 and an empty face
    // name, not leftover stack contents.
    LOGFONTW description {};
    GetObjectW(font, sizeof(description), &description);
    return description;
}

const WCHAR* tabControlClass()
{
    // The static makes the registration run once per process, because registering the same class
    // name a second time would fail. A failed first attempt is remembered too, and every later
    // call then returns null.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"SysTabControl32";
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? u"SysTabControl32" : nullptr;
}

}  // namespace

TEST(DialogTemplates, SizesOfTheProbeTemplates)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme saved;
    struct Case {
        // Width and height are in dialog units. The last id has no template, and its size is
        // expected to be 0 x 0, not an error.
        UINT id;
        LONG width, height;
    } cases[] = {{13638, 137, 183}, {13636, 183, 137}, {29004, 183, 137}, {13640, 315, 166}, {4242, 0, 0}};
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCE(13636), nullptr, quietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SIZE units = getTemplateDialogUnits(kxToolkitTestResources(), c.id);
        EXPECT_EQ(units.cx, c.width);
        EXPECT_EQ(units.cy, c.height);
        // MapDialogRect converts with the font of this dialog, and the same dialog is handed to
        // getTemplatePixelSize, so both sides use the same base units. As the rectangle starts at
        // 0,0, its right and bottom are the size itself.
        RECT mapped {0, 0, c.width, c.height};
        MapDialogRect(dialog, &mapped);
        const SIZE pixels = getTemplatePixelSize(nullptr, c.id, dialog);  // the current module
        EXPECT_EQ(pixels.cx, mapped.right);
        EXPECT_EQ(pixels.cy, mapped.bottom);
    }
    DestroyWindow(dialog);
}

// Templates are built word by word, so that both header layouts and truncated ones can be read
// without a dialog. Position 1,2 differs from every size used, so reading the wrong words shows. A
// template cut after its width must give 0 x 0 and not a half-read 120 x 0; one of two bytes ends
// before a signature could follow.
TEST(DialogTemplates, ExtendedAndDamagedTemplates)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        LONG width, height;
    } cases[] = {
            // style, extended style, count, x, y, cx, cy
            {"plain", words({0, 0x8000, 0, 0, 0, 1, 2, 120, 90, 0, 0, 0}), 120, 90},
            // version 1, signature, help id, extended style, style, count, x, y, cx, cy
            {"extended", words({1, 0xFFFF, 0, 0, 0, 0, 0, 0x8000, 0, 1, 2, 200, 150, 0, 0, 0}), 200, 150},
            {"plain cut before its size", words({0, 0x8000, 0, 0, 0, 1, 2, 120}), 0, 0},
            {"extended cut before its size", words({1, 0xFFFF, 0, 0, 0, 0, 0, 0x8000, 0, 1, 2, 200}), 0, 0},
            {"two bytes", words({1}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneTemplateModule module(c.bytes);
        const SIZE units = getTemplateDialogUnits(module.get(), 1);
        EXPECT_EQ(units.cx, c.width);
        EXPECT_EQ(units.cy, c.height);
    }
}

TEST(DialogTemplates, SizeCheckReportsEveryMismatch)
{
    uitest::UiDevice device(640, 480);
    uitest::SavedTheme saved;
    // Each capture has to be ended by GetCapturedStderr before the next begins. The first covers a
    // matching size, which must print no report; the second swaps width and height; the third
    // names a template that does not exist.
    testing::internal::CaptureStderr();
    checkTemplateSize(nullptr, 29004, 183, 137);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Incorrect dialog size"), std::string::npos);
    testing::internal::CaptureStderr();
    checkTemplateSize(nullptr, 29004, 137, 183);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Incorrect dialog size 183 x 137\nRequired size 137 x 183\nDialog id = 29004\n"
                         "Screen type: PPC Wide\n\n"),
              std::string::npos)
            << shown;
    testing::internal::CaptureStderr();
    checkTemplateSize(nullptr, 4242, 183, 137);  // a missing template is 0 x 0
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Incorrect dialog size 0 x 0"), std::string::npos);
}

TEST(DialogFonts, SharedFontsAreTheProbeFontNormalAndBold)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme saved;
    const LOGFONTW normal = describe(getNormalDialogFont());
    const LOGFONTW bold = describe(getBoldDialogFont());
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(normal.lfFaceName), u"Tahoma");
    EXPECT_EQ(std::u16string(bold.lfFaceName), u"Tahoma");
    EXPECT_EQ(normal.lfHeight, bold.lfHeight);
    EXPECT_EQ(getNormalDialogFont(), getNormalDialogFont());  // made once
    // The bold setting is shared by the whole process, so it is put back at the end for the tests
    // that follow.
    const bool before = getBoldDialogFonts();
    setBoldDialogFonts(true);
    EXPECT_EQ(getDialogFont(), getBoldDialogFont());
    setBoldDialogFonts(false);
    EXPECT_EQ(getDialogFont(), getNormalDialogFont());
    setBoldDialogFonts(before);
}

// Each screen type has its shared fonts, of its own probe dialog's size, made once: a change of
// screen type does not leave the fonts of the last one in use.
TEST(DialogFonts, EachScreenTypeHasItsOwnSharedFonts)
{
    uitest::SavedTheme saved;
    const struct {
        int width, height;
        int probe;
    } screens[] = {{320, 240, 13638}, {480, 640, 13636}};
    HFONT normal[2] = {}, bold[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(screens[i].width);
        uitest::UiDevice device(screens[i].width, screens[i].height);
        HWND probe = CreateDialogParamW(nullptr, MAKEINTRESOURCE(screens[i].probe), nullptr, quietDialog, 0);
        ASSERT_NE(probe, nullptr);
        // The height is read before the probe is destroyed, because the font belongs to the dialog
        // and may go with it.
        const LONG probeHeight = describe(fontOf(probe)).lfHeight;
        DestroyWindow(probe);
        normal[i] = getNormalDialogFont();
        bold[i] = getBoldDialogFont();
        EXPECT_EQ(describe(normal[i]).lfHeight, probeHeight);
        EXPECT_EQ(describe(bold[i]).lfHeight, probeHeight);
    }
    // Guards the test itself: were the two heights equal, the checks above could not tell a font
    // of the right screen type from one kept from the other.
    EXPECT_NE(describe(normal[0]).lfHeight, describe(normal[1]).lfHeight);
    // Returning to the first screen must give the very handles made there, so the fonts of the
    // second screen were added beside them and did not replace them.
    uitest::UiDevice back(320, 240);
    EXPECT_EQ(getNormalDialogFont(), normal[0]);
    EXPECT_EQ(getBoldDialogFont(), bold[0]);
}

// Fonts asked for while the probe dialog cannot be made (its template is not in the current
// module) are stand-ins: once the probe can be read the shared fonts are its font, and the
// stand-ins stay usable for the windows that were given them.
TEST(DialogFonts, StandInsWhileTheProbeCannotBeMade)
{
    ScopedDeathTestStyle style("threadsafe");
    const auto inFreshProcess = [] {
        uitest::UiDevice device(480, 640);
        // The module's only entry is id 1 with two bytes of data, so a lookup of the probe's id in
        // it finds nothing.
        OneTemplateModule lacking(words({0}));
        platform::ui::setCurrentResourceModule(lacking.get());
        const HFONT standIn = getNormalDialogFont();
        const bool standInMadeOnce = getNormalDialogFont() == standIn;
        platform::ui::setCurrentResourceModule(kxToolkitTestResources());
        const HFONT normal = getNormalDialogFont();
        const bool ok = standInMadeOnce && normal != standIn &&
                        std::u16string(describe(normal).lfFaceName) == u"Tahoma" &&
                        std::u16string(describe(getBoldDialogFont()).lfFaceName) == u"Tahoma" &&
                        GetObjectW(standIn, sizeof(LOGFONTW), nullptr) != 0 && getNormalDialogFont() == normal;
        // The exit code carries the verdict, as a failed expectation in the child would not be
        // counted by the parent process.
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(inFreshProcess(), testing::ExitedWithCode(0), "");
}

// From the same dialog, versions 5 and 6 give the tab control a font of its own with the shared
// font's weight, while version 4 gives it the shared font itself. The bold flag varies as well, so
// both shared fonts are applied.
TEST(DialogFonts, ApplyOnCe5AndCe4)
{
    uitest::SavedTheme saved;
    const bool before = getBoldDialogFonts();
    struct Case {
        int major;
        bool bold;
        bool ownTabFont;
    } cases[] = {{5, false, true}, {6, true, true}, {4, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        uitest::UiDevice device(480, 640);
        device.profile("[Screen]\nWidth=480\nHeight=640\n[Version]\nMajor=" + std::to_string(c.major) + "\n");
        HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCE(13636), nullptr, quietDialog, 0);
        ASSERT_NE(dialog, nullptr);
        TestWindow label(WS_CHILD, dialog, u"Static");
        TestWindow tab(WS_CHILD, dialog, tabControlClass());
        TestWindow nested(WS_CHILD, dialog, u"Dialog");
        // The nested dialog's font has the same description as the shared normal font but is a
        // separate object. Handles are compared below, so replacing it is noticed even in the case
        // that applies the normal font.
        const LOGFONTW nestedDescription = describe(getNormalDialogFont());
        HFONT nestedFont = CreateFontIndirectW(&nestedDescription);
        SendMessageW(nested.get(), WM_SETFONT, reinterpret_cast<WPARAM>(nestedFont), FALSE);

        applyDialogFonts(dialog, c.bold);
        const HFONT shared = c.bold ? getBoldDialogFont() : getNormalDialogFont();
        EXPECT_EQ(fontOf(dialog), shared);
        EXPECT_EQ(fontOf(label.get()), shared);
        EXPECT_EQ(fontOf(nested.get()), nestedFont);  // a nested dialog keeps its own
        EXPECT_EQ(getBoldDialogFonts(), c.bold);
        const HFONT tabFont = fontOf(tab.get());
        if (!c.ownTabFont) {
            EXPECT_EQ(tabFont, shared);
        } else {
            ASSERT_NE(tabFont, shared);
            EXPECT_EQ(describe(tabFont).lfWeight, describe(shared).lfWeight);
            // Applying again replaces the tab control's font, and the old one is gone.
            applyDialogFonts(dialog, c.bold);
            // GetObjectW returns 0 for a handle that no longer names an object, which is how the
            // test sees that a font was deleted.
            EXPECT_EQ(GetObjectW(tabFont, sizeof(LOGFONTW), nullptr), 0);
            const HFONT second = fontOf(tab.get());
            EXPECT_NE(GetObjectW(second, sizeof(LOGFONTW), nullptr), 0);
            // The font goes with the dialog.
            DestroyWindow(dialog);
            // The dialog is already destroyed, so its handle serves only to identify which font to
            // release, and no tab control is still using that font.
            releaseDialogFonts(dialog);
            EXPECT_EQ(GetObjectW(second, sizeof(LOGFONTW), nullptr), 0);
        }
        // Still true only in the version 4 case; the others destroyed the dialog above.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        // The test made this font and must delete it, which it does only after the nested dialog
        // that used it is gone.
        DeleteObject(nestedFont);
    }
    // applyDialogFonts changes the process-wide bold setting, as checked in the loop, so the
    // earlier value is restored.
    setBoldDialogFonts(before);
}

TEST(DialogStack, PushRemoveAndTop)
{
    uitest::UiDevice device;
    TestWindow a, b, c;
    DialogStack::push(a.get());
    DialogStack::push(b.get());
    DialogStack::push(b.get());  // already on top: no second entry
    DialogStack::push(c.get());
    DialogStack::push(a.get());  // further down: moves to the top
    // From bottom to top the list was a; a b; a b c; and is now b c a. Taking off a, then c, then
    // b leaves it empty, which would fail if the repeated push of b had added an entry.
    EXPECT_EQ(DialogStack::top(), a.get());
    DialogStack::remove(a.get());
    EXPECT_EQ(DialogStack::top(), c.get());
    DialogStack::remove(c.get());
    EXPECT_EQ(DialogStack::top(), b.get());
    DialogStack::remove(b.get());
    EXPECT_EQ(DialogStack::top(), nullptr);  // b was there once
    DialogStack::remove(b.get());            // not there: nothing happens
}

TEST(DialogStack, OwnerFallsBackPastDestroyedDialogs)
{
    uitest::UiDevice device;
    const HWND parentBefore = getMessageParentWindow();
    TestWindow parent;
    {
        // These two are destroyed without being removed, so their dead handles stay in the list.
        // The owner is then sought past them: first the message parent, and the desktop when there
        // is none.
        TestWindow gone1, gone2;
        DialogStack::push(gone1.get());
        DialogStack::push(gone2.get());
    }
    setMessageParentWindow(nullptr);
    EXPECT_EQ(getMessageOwnerWindow(), GetDesktopWindow());
    setMessageParentWindow(parent.get());
    EXPECT_EQ(getMessageOwnerWindow(), parent.get());
    TestWindow open;
    DialogStack::push(open.get());
    EXPECT_EQ(getMessageOwnerWindow(), open.get());
    DialogStack::remove(open.get());
    setMessageParentWindow(parentBefore);
}

// The user-interface thread opens and closes dialogs while a worker asks for the owner of its
// message: every answer is a window that was there to answer.
TEST(DialogStack, OwnerAskedFromAnotherThread)
{
    uitest::UiDevice device;
    TestWindow parent;
    const HWND parentBefore = getMessageParentWindow();
    setMessageParentWindow(parent.get());
    std::vector<std::unique_ptr<TestWindow>> dialogs;
    // Filled before the worker starts and only read afterwards, so it needs no lock. The desktop
    // is left out on purpose: with a parent set, falling back to it would count as a stranger.
    std::set<HWND> known {parent.get()};
    for (int i = 0; i < 4; ++i) {
        dialogs.push_back(std::make_unique<TestWindow>());
        known.insert(dialogs.back()->get());
    }
    std::atomic<bool> done {false};
    std::atomic<int> strangers {0};
    std::atomic<int> asked {0};
    std::thread worker([&] {
        while (!done) {
            if (!known.count(getMessageOwnerWindow()))
                ++strangers;
            ++asked;
        }
    });
    // Two rounds in three leave their window in the list, so the worker meets it growing,
    // shrinking and being reordered. Round 0 pushes and removes the first window, rounds 1 and 2
    // leave the second and third, and round 3 pushes and removes the fourth. No window is
    // destroyed meanwhile.
    for (int round = 0; round < 2000; ++round) {
        HWND window = dialogs[static_cast<size_t>(round % 4)]->get();
        DialogStack::push(window);
        if (round % 3 == 0)
            DialogStack::remove(window);
    }
    // The rounds may be over before the worker has run at all, so the test waits for at least 100
    // answers before it stops.
    while (asked < 100)
        std::this_thread::yield();
    for (auto& dialog : dialogs)
        DialogStack::remove(dialog->get());
    done = true;
    // The worker uses locals of this test by reference, so it must have ended before they are read
    // for the result or destroyed.
    worker.join();
    EXPECT_EQ(strangers, 0);
    EXPECT_EQ(getMessageOwnerWindow(), parent.get());
    setMessageParentWindow(parentBefore);
}

TEST(OpenDialogCount, CountsAndKeepsANegativeCount)
{
    // The count belongs to the process, and dialogs of other tests may have changed it, so it is
    // taken in a fresh one where it starts at 0.
    ScopedDeathTestStyle style("threadsafe");
    const auto countInFreshProcess = [] {
        uitest::UiDevice device;  // the report of the negative count goes to its log
        const int opened = updateOpenDialogCount(true);
        const int closed = updateOpenDialogCount(false);
        // One close too many gives -1, and the count is not clamped: the next opening brings it to
        // 0, not to 1.
        const int negative = updateOpenDialogCount(false);
        const int back = updateOpenDialogCount(true);
        std::exit(opened == 1 && closed == 0 && negative == -1 && back == 0 ? 0 : 1);
    };
    EXPECT_EXIT(countInFreshProcess(), testing::ExitedWithCode(0), "");
}

TEST(WindowThreads, SameThreadOnlyForWindowsOfOneThread)
{
    uitest::UiDevice device;
    TestWindow a, b;
    std::promise<HWND> made;
    std::promise<void> checked;
    std::thread other([&] {
        TestWindow theirs;
        made.set_value(theirs.get());
        // Keeps the thread, and with it the window, alive until the checks are made. The window is
        // then destroyed on the thread that created it, the only one allowed to do so.
        checked.get_future().wait();
    });
    const HWND theirs = made.get_future().get();
    EXPECT_TRUE(isSameThreadWindow(a.get(), b.get()));
    EXPECT_FALSE(isSameThreadWindow(a.get(), theirs));
    checked.set_value();
    other.join();
    HWND gone = nullptr;
    {
        TestWindow destroyed;
        gone = destroyed.get();
    }
    EXPECT_FALSE(isSameThreadWindow(gone, gone));  // no window has no thread
    EXPECT_FALSE(isSameThreadWindow(nullptr, nullptr));
    // This thread owns windows a and b at this point, so owning windows is not enough to count as
    // the user-interface thread.
    EXPECT_FALSE(isUserInterfaceThread());
}

// The helper needs both conditions at once: the focus on a combo box and its list dropped. Each is
// withheld in turn before the case that succeeds.
TEST(WindowThreads, EnterClosesOnlyADroppedCombo)
{
    uitest::UiDevice device;
    TestWindow host(WS_POPUP | WS_VISIBLE);
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 80, 100,
                                 host.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
    TestWindow other(WS_CHILD | WS_VISIBLE, host.get());
    SetFocus(combo);
    EXPECT_FALSE(closeDroppedComboWithEnter());  // not dropped
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_NE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    SetFocus(other.get());
    EXPECT_FALSE(closeDroppedComboWithEnter());  // the focus is elsewhere
    SetFocus(combo);
    // Dropped again because a combo box rolls its list up when it loses the focus, as it did just
    // above.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(closeDroppedComboWithEnter());
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST(WindowThreads, MeasuresInTheContextsFont)
{
    uitest::UiDevice device;
    LOGFONTW description {};
    description.lfHeight = -12;
    description.lfWidth = 7;
    // Copies the face name without its terminator; the zeroed structure supplies it.
    std::char_traits<WCHAR>::copy(description.lfFaceName, kTestFontFace,
                                  std::char_traits<WCHAR>::length(kTestFontFace));
    HFONT font = CreateFontIndirectW(&description);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    // Only the first 4 of the 13 characters are to be measured: 4 x 7 = 28 wide, where the whole
    // text would be 91. The height of 12 comes from lfHeight, whose negative sign asks for
    // character height.
    const SIZE size = measureText(dc, u"WMWM and more", 4);
    EXPECT_EQ(size.cx, 28);
    EXPECT_EQ(size.cy, 12);
    // The font must be out of the context before it is deleted, since an object still selected
    // into one cannot be deleted properly.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
}
