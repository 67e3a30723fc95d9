// The toolkit's text field in a plain dialog: blank and required state with its border, the
// show-password button, the context menu, the paste that leaves line breaks out, focus reports and
// the input kind the soft keyboards ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/system/VirtualClock.h"
#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/WindowText.h"
#include "vkuiutils/ToolkitTestSupport.h"

// A namespace of its own, tests included: the test programs are built in batches of files.
namespace zeledit {

constexpr COLORREF kRequiredBorder = 0x0A92DF;
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// What the dialog heard from its fields.
std::vector<std::string> parentSaw;
DlgPainter* dialogPainter = nullptr;

INT_PTR editDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && dialogPainter)
        return reinterpret_cast<INT_PTR>(dialogPainter->getControlColors(
                dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    if (message == kEditFocusMessage)
        parentSaw.push_back("focus " + std::to_string(wParam) + (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == 100 ? " field" : " other"));
    else if (message == WM_NEXTDLGCTL)
        parentSaw.push_back("next control");
    else if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
        parentSaw.push_back("change");
    return FALSE;
}

// A plain dialog of the layer with themed colours, whose framework object passes its fields'
// notices back to them; its fields have ids from 100 on.
class EditDialog {
public:
    EditDialog() : window(CreateDialogParamW(nullptr, MAKEINTRESOURCE(13636), nullptr, editDialogProc, 0))
    {
        object_.SubclassWindow(window);
        dialogPainter = &painter_;
        ShowWindow(window, SW_SHOW);
        uitest::pump();
        parentSaw.clear();
    }
    ~EditDialog()
    {
        DestroyWindow(window);
        dialogPainter = nullptr;
        uitest::pump();
    }
    EditDialog(const EditDialog&) = delete;
    EditDialog& operator=(const EditDialog&) = delete;

    HWND addField(DWORD extraStyle, const WCHAR* text, int width = 160, int height = 26)
    {
        const int id = 100 + nextId_++;
        return CreateWindowExW(0, u"Edit", text, kFieldStyle | extraStyle, 10, 10 + 34 * (id - 100), width, height,
                               window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    CWnd* object() { return &object_; }

    HWND window;

private:
    CWnd object_;
    DlgPainter painter_;
    int nextId_ = 0;
};

COLORREF windowPixel(HWND window, int x, int y)
{
    HDC dc = GetWindowDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

// The outer and inner pixel of the left border, half way down, after a full repaint.
std::pair<COLORREF, COLORREF> leftBorder(HWND edit)
{
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    uitest::pump();
    RECT r {};
    GetWindowRect(edit, &r);
    const int middle = (r.bottom - r.top) / 2;
    return {windowPixel(edit, 0, middle), windowPixel(edit, 1, middle)};
}

std::pair<int, int> selection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

std::u16string clipboardText()
{
    std::u16string text;
    platform::ui::readClipboardText(nullptr, text);
    return text;
}

std::u16string fieldText(HWND edit)
{
    return std::u16string(getWindowTextCopy(edit).GetString());
}

TEST(ZelEdit, BlankAndRequiredStateWithItsBorder)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    const std::pair<COLORREF, COLORREF> plain {getThemeColor(29), getThemeColor(28)};
    const std::pair<COLORREF, COLORREF> flagged {kRequiredBorder, kRequiredBorder};
    struct Case {
        const char* name;
        const WCHAR* text;
        DWORD style;
        bool required;
        std::function<void(HWND)> then;
        bool blank;
        std::pair<COLORREF, COLORREF> border;
    } cases[] = {
            {"empty, not required", u"", 0, false, nullptr, true, plain},
            {"empty, required", u"", 0, true, nullptr, true, flagged},
            {"spaces, required", u" \t ", 0, true, nullptr, true, flagged},
            {"spaces, required, disabled", u"  ", 0, true, [](HWND e) { EnableWindow(e, FALSE); }, true, plain},
            {"text, required", u" a ", 0, true, nullptr, false, plain},
            {"read-only and blank, required", u" ", ES_READONLY, true, nullptr, true, flagged},
            {"text set to spaces", u"abc", 0, true, [](HWND e) { SetWindowTextW(e, u"   "); }, true, flagged},
            {"typed into a required field", u"", 0, true,
             [](HWND e) {
                 SetFocus(e);
                 platform::ui::typeText(u"x");
                 uitest::pump();
             },
             false, plain},
            {"text cut away by the user", u"ab", 0, true,
             [](HWND e) {
                 SendMessageW(e, EM_SETSEL, 0, -1);
                 SendMessageW(e, WM_CLEAR, 0, 0);
             },
             true, flagged},
            {"enabled again with spaces", u" ", WS_DISABLED, true, [](HWND e) { EnableWindow(e, TRUE); }, true,
             flagged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = dialog.addField(c.style, c.text);
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        edit.setInputKind(3, 0, 0, c.required);
        if (c.then)
            c.then(window);
        EXPECT_EQ(edit.isBlank(), c.blank);
        EXPECT_EQ(leftBorder(window), c.border);
    }
}

TEST(ZelEdit, InputKindFocusReportsAndChangeNotices)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(dialog.addField(0, u"")));
    HWND other = dialog.addField(0, u"");

    EXPECT_EQ(edit.getInputKind(), 1);
    EXPECT_FALSE(edit.isRequired());
    EXPECT_EQ(SendMessageW(edit, kEditSetInputKindMessage, 7, MAKELPARAM(2, 9)), 1);
    EXPECT_EQ(edit.getInputKind(), 7);
    EXPECT_TRUE(edit.isRequired());
    EXPECT_EQ(SendMessageW(edit, kEditGetInputKindMessage, 0, 0), 7);
    KeyboardTarget& target = edit;
    target.setInputKind(4, 1, 1, false);
    EXPECT_EQ(target.getInputKind(), 4);
    EXPECT_FALSE(edit.isRequired());

    SetFocus(edit);
    uitest::pump();
    platform::ui::typeText(u"a");
    uitest::pump();
    SetFocus(other);
    uitest::pump();
    // The field keeps its own change notice and the dialog still hears it.
    EXPECT_EQ(parentSaw, (std::vector<std::string> {"focus 1 field", "change", "focus 0 field"}));
    EXPECT_FALSE(edit.isBlank());
}

// A field scrolled to its end, the caret put near its left edge by a tap: typing there shows the
// text from its start again, as the caret still fits.
TEST(ZelEdit, TypingShowsTheTextAsFarLeftAsItCan)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    HWND window = dialog.addField(0, u"", 100);
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(window));
    SetFocus(window);
    platform::ui::typeText(u"abcdefghijkl");
    uitest::pump();
    const auto firstX = [&] { return GET_X_LPARAM(SendMessageW(window, EM_POSFROMCHAR, 0, 0)); };
    ASSERT_LT(firstX(), 0);
    POINT nearLeft {4, 10};
    ClientToScreen(window, &nearLeft);
    platform::ui::tap(nearLeft);
    uitest::pump();
    ASSERT_LT(firstX(), 0);  // the caret is in view: nothing moved
    platform::ui::typeText(u"-");
    uitest::pump();
    EXPECT_GE(firstX(), 0);
    EXPECT_NE(fieldText(window).find(u'-'), std::u16string::npos);
}

// A clipboard block of the units given, as they are (no terminating zero added).
template <typename Unit>
HANDLE clipboardBlock(const std::basic_string<Unit>& units)
{
    HGLOBAL block = GlobalAlloc(GHND, (units.size() + 1) * sizeof(Unit));
    std::memcpy(GlobalLock(block), units.data(), units.size() * sizeof(Unit));
    GlobalUnlock(block);
    return block;
}

constexpr UINT kPrivateFormat = 0xC123;

void fillClipboard(HWND owner, const std::u16string* unicode, const std::string* narrow, bool privateData)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    if (unicode)
        SetClipboardData(CF_UNICODETEXT, clipboardBlock(*unicode));
    if (narrow)
        SetClipboardData(CF_TEXT, clipboardBlock(*narrow));
    if (privateData)
        SetClipboardData(kPrivateFormat, clipboardBlock(std::string("data")));
    CloseClipboard();
}

std::u16string longTextWithBreaks(size_t units)
{
    std::u16string text;
    text.reserve(units);
    while (text.size() < units)
        text += (text.size() / 2) % 64 == 0 ? u"\r\n" : u"xy";
    return text;
}

// The clipboard keeps what was pasted without its line breaks; a clipboard without text is left
// alone. The field takes what fits.
TEST(ZelEdit, PasteLeavesLineBreaksOut)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    const std::u16string huge = longTextWithBreaks(1u << 20);
    std::u16string hugeFiltered = huge;
    std::erase(hugeFiltered, u'\r');
    std::erase(hugeFiltered, u'\n');
    const std::u16string surrogates {u'\xD800', u'a', u'\r', u'\n', u'\xDC00'};
    const std::u16string withNul {u'a', u'b', u'\0', u'c', u'\r', u'\n', u'd'};
    struct Case {
        const char* name;
        std::optional<std::u16string> unicode;
        std::optional<std::string> narrow;
        bool privateData;
        std::u16string field;
        std::optional<std::u16string> clipboard;  // none: the clipboard holds no text
        bool privateKept;
    } cases[] = {
            {"every kind of line break", u"a\r\nb\rc\nd", std::nullopt, false, u"<abcd>", u"abcd", false},
            {"only line breaks", u"\r\n\n\r", std::nullopt, false, u"<>", u"", false},
            {"narrow text", std::nullopt, "p\r\nq", false, u"<pq>", u"pq", false},
            {"lone surrogates", surrogates, std::nullopt, false, u"<\xD800" u"a\xDC00>", u"\xD800" u"a\xDC00", false},
            {"embedded zero", withNul, std::nullopt, false, u"<ab>", u"ab", false},
            {"1 MiB with breaks", huge, std::nullopt, false, u"<" + hugeFiltered.substr(0, 29998) + u">", hugeFiltered,
             false},
            {"text beside other data", u"k\nl", std::nullopt, true, u"<kl>", u"kl", false},
            {"no text, other data", std::nullopt, std::nullopt, true, u"<>", std::nullopt, true},
            {"empty clipboard", std::nullopt, std::nullopt, false, u"<>", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = dialog.addField(0, u"<>");
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        fillClipboard(dialog.window, c.unicode ? &*c.unicode : nullptr, c.narrow ? &*c.narrow : nullptr,
                      c.privateData);
        edit.SetSel(1, 1);
        edit.Paste();
        EXPECT_TRUE(fieldText(window) == c.field) << "field of " << fieldText(window).size() << " units";
        EXPECT_EQ(IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE, c.clipboard.has_value());
        if (c.clipboard) {
            EXPECT_TRUE(clipboardText() == *c.clipboard) << "clipboard of " << clipboardText().size() << " units";
        }
        EXPECT_EQ(IsClipboardFormatAvailable(kPrivateFormat) != FALSE, c.privateKept);
        DestroyWindow(window);
    }
}

// A typed Ctrl+V pastes through the field's own paste, so the filter applies to it too; Ctrl+X
// cuts through the field's own cut.
TEST(ZelEdit, TypedClipboardKeysGoThroughTheFieldsOwnMessages)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    HWND window = dialog.addField(0, u"<>");
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(window));
    const std::u16string text = u"x\r\ny";
    fillClipboard(dialog.window, &text, nullptr, false);
    edit.SetSel(1, 1);
    SendMessageW(window, WM_CHAR, 0x16, 0);
    EXPECT_TRUE(fieldText(window) == u"<xy>");
    EXPECT_TRUE(clipboardText() == u"xy");
    edit.SetSel(0, 2);
    SendMessageW(window, WM_CHAR, 0x18, 0);
    EXPECT_TRUE(fieldText(window) == u"y>");
    EXPECT_TRUE(clipboardText() == u"<x");
    DestroyWindow(window);
}

std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Where the child lies in its parent's client area.
std::string childRect(HWND child)
{
    RECT r {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return rectText(r);
}

void tapCentre(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    platform::ui::tap(POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    uitest::pump();
}

// The button sits at the right edge over the full height, the text stops short of it, and a tap
// shows or hides the text.
TEST(ZelEdit, PasswordButtonShowsAndHidesTheText)
{
    const struct {
        int width, height;
        int pictureWidth;
    } screens[] = {{320, 240, 16}, {480, 640, 32}, {640, 480, 32}};
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        uitest::UiDevice device(s.width, s.height);
        uitest::SavedTheme theme;
        EditDialog dialog;
        HWND window = dialog.addField(ES_PASSWORD, u"secret");
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        ASSERT_NE(edit.passwordButton(), nullptr);
        HWND button = edit.passwordButton()->GetSafeHwnd();
        EXPECT_EQ(GetParent(button), window);
        EXPECT_EQ(GetDlgCtrlID(button), static_cast<int>(kPasswordButtonId));
        EXPECT_TRUE(IsWindowVisible(button));
        EXPECT_TRUE(edit.GetStyle() & WS_CLIPCHILDREN);
        RECT client {};
        GetClientRect(window, &client);
        const RECT expected {client.right - s.pictureWidth - 8, 0, client.right, client.bottom};
        EXPECT_EQ(childRect(button), rectText(expected));
        EXPECT_EQ(HIWORD(edit.GetMargins()), s.pictureWidth + 12);
        // It follows the field's size.
        SetWindowPos(window, nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(window, &client);
        const RECT resized {client.right - s.pictureWidth - 8, 0, client.right, client.bottom};
        EXPECT_EQ(childRect(button), rectText(resized));

        tapCentre(button);
        EXPECT_EQ(edit.GetPasswordChar(), 0);
        EXPECT_FALSE(edit.GetStyle() & ES_PASSWORD);
        tapCentre(button);
        EXPECT_EQ(edit.GetPasswordChar(), u'*');
        EXPECT_EQ(fieldText(window), u"secret");
    }
}

TEST(ZelEdit, PasswordButtonOnlyWhereItsPictureLoads)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    HWND plain = dialog.addField(0, u"");
    HWND disabled = dialog.addField(ES_PASSWORD | WS_DISABLED, u"");
    HWND unpictured = dialog.addField(ES_PASSWORD, u"");
    CZelEdit plainEdit;
    ASSERT_TRUE(plainEdit.subclassEdit(plain));
    plainEdit.ensurePasswordButton();
    EXPECT_EQ(plainEdit.passwordButton(), nullptr);

    CZelEdit disabledEdit;
    ASSERT_TRUE(disabledEdit.subclassEdit(disabled));
    ASSERT_NE(disabledEdit.passwordButton(), nullptr);
    EXPECT_FALSE(IsWindowVisible(disabledEdit.passwordButton()->GetSafeHwnd()));
    EnableWindow(disabled, TRUE);
    EXPECT_TRUE(IsWindowVisible(disabledEdit.passwordButton()->GetSafeHwnd()));
    EnableWindow(disabled, FALSE);
    EXPECT_FALSE(IsWindowVisible(disabledEdit.passwordButton()->GetSafeHwnd()));

    // A module without the pictures: no button, however the field is moved, until the keyboard
    // asks again with the pictures there.
    HINSTANCE empty = platform::ui::registerResourceModule(std::make_shared<platform::ui::ResourceModule>());
    HINSTANCE toolkit = platform::ui::setCurrentResourceModule(empty);
    const LRESULT margins = SendMessageW(unpictured, EM_GETMARGINS, 0, 0);
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(unpictured));
    SetWindowPos(unpictured, nullptr, 5, 5, 150, 30, SWP_NOZORDER);
    EXPECT_EQ(edit.passwordButton(), nullptr);
    EXPECT_EQ(SendMessageW(unpictured, EM_GETMARGINS, 0, 0), margins);
    platform::ui::setCurrentResourceModule(toolkit);
    platform::ui::unregisterResourceModule(empty);
    edit.ensurePasswordButton();
    EXPECT_NE(edit.passwordButton(), nullptr);

    // A field the dialog makes itself.
    CZelEdit made;
    ASSERT_TRUE(made.Create(kFieldStyle | ES_PASSWORD, CRect(10, 150, 170, 176), dialog.object(), 120));
    EXPECT_NE(made.passwordButton(), nullptr);
    EXPECT_TRUE(made.isBlank());
}

// Showing a field's text keeps its password character for all fields at once: the field hidden
// again takes the character that the last field shown had.
TEST(ZelEdit, OnePasswordCharacterKeptForAllFields)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    CZelEdit first;
    CZelEdit second;
    ASSERT_TRUE(first.subclassEdit(dialog.addField(ES_PASSWORD, u"one")));
    ASSERT_TRUE(second.subclassEdit(dialog.addField(ES_PASSWORD, u"two")));
    first.SetPasswordChar(u'#');
    const auto toggle = [](CZelEdit& edit) {
        edit.SendMessage(WM_COMMAND, MAKEWPARAM(kPasswordButtonId, BN_CLICKED),
                         reinterpret_cast<LPARAM>(edit.passwordButton()->GetSafeHwnd()));
    };
    toggle(first);
    EXPECT_EQ(CZelEdit::savedPasswordChar(), u'#');
    toggle(second);
    EXPECT_EQ(CZelEdit::savedPasswordChar(), u'*');
    toggle(first);
    EXPECT_EQ(first.GetPasswordChar(), u'*');
    toggle(second);
    EXPECT_EQ(second.GetPasswordChar(), u'*');
}

// Where the picture `id` of the toolkit differs from what the button shows centred in it, over
// `background` where the picture is transparent; empty when it shows the picture exactly.
std::string pictureDifference(HWND button, UINT id, COLORREF background)
{
    HBITMAP picture = LoadBitmapW(kxToolkitTestResources(), MAKEINTRESOURCE(id));
    if (!picture)
        return "picture " + std::to_string(id) + " does not load";
    BITMAP info {};
    GetObjectW(picture, sizeof(info), &info);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, picture);
    const COLORREF key = GetPixel(memory, 0, 0);
    RECT client {};
    GetClientRect(button, &client);
    const int left = (client.right - info.bmWidth) / 2;
    const int top = (client.bottom - info.bmHeight) / 2;
    HDC dc = GetWindowDC(button);
    std::string difference;
    for (int y = 0; y < info.bmHeight && difference.empty(); ++y) {
        for (int x = 0; x < info.bmWidth && difference.empty(); ++x) {
            const COLORREF drawn = GetPixel(memory, x, y);
            const COLORREF expected = drawn == key ? background : drawn;
            if (GetPixel(dc, left + x, top + y) != expected)
                difference = "picture " + std::to_string(id) + " differs at " + std::to_string(x) + "," +
                             std::to_string(y);
        }
    }
    ReleaseDC(button, dc);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(picture);
    return difference;
}

// Scheme 0 shows the open eye while the text is hidden, every other scheme the struck-out eye,
// and a tap shows the other one, on the button's solid fill.
TEST(ZelEdit, PasswordButtonPictureByStateAndScheme)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    const struct {
        int scheme;
        UINT hidden, shown;
    } cases[] = {{0, 15757, 15760}, {3, 15760, 15757}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        switchColorScheme(c.scheme);
        EditDialog dialog;
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(dialog.addField(ES_PASSWORD, u"secret")));
        ASSERT_NE(edit.passwordButton(), nullptr);
        HWND button = edit.passwordButton()->GetSafeHwnd();
        uitest::pump();
        EXPECT_EQ(pictureDifference(button, c.hidden, getThemeColor(2)), "");
        tapCentre(button);
        EXPECT_EQ(pictureDifference(button, c.shown, getThemeColor(2)), "");
        tapCentre(button);
        EXPECT_EQ(pictureDifference(button, c.hidden, getThemeColor(2)), "");
        // The dialog painted anew over its fields: the field's own paint leaves the button out.
        InvalidateRect(dialog.window, nullptr, TRUE);
        uitest::pump();
        EXPECT_EQ(pictureDifference(button, c.hidden, getThemeColor(2)), "");
    }
}

// The context menu as the field's window saw it: whether it was measured (opened), and its
// items as drawn.
bool menuOpened = false;
std::map<UINT, bool> menuItemsGrayed;
WNDPROC fieldProcedure = nullptr;

LRESULT watchMenus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_MENU)
        menuOpened = true;
    if (message == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU) {
        const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        menuItemsGrayed[item->itemID] = (item->itemState & ODS_GRAYED) != 0;
    }
    return CallWindowProcW(fieldProcedure, window, message, wParam, lParam);
}

void watchMenusOf(HWND field)
{
    fieldProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchMenus)));
}

// "cut copy paste delete all", a dash for each item drawn grayed, "?" for one not drawn.
std::string menuItemsSeen()
{
    const std::pair<UINT, const char*> items[] = {{kEditMenuCut, "cut"},
                                                  {kEditMenuCopy, "copy"},
                                                  {kEditMenuPaste, "paste"},
                                                  {kEditMenuDelete, "delete"},
                                                  {kEditMenuSelectAll, "all"}};
    std::string seen;
    for (const auto& [id, name] : items) {
        auto it = menuItemsGrayed.find(id);
        seen += (seen.empty() ? "" : " ") + std::string(it == menuItemsGrayed.end() ? "?" : it->second ? "-" : name);
    }
    return seen;
}

void openMenu(HWND field)
{
    menuOpened = false;
    menuItemsGrayed.clear();
    RECT r {};
    GetWindowRect(field, &r);
    SendMessageW(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field), MAKELPARAM(r.left + 5, r.bottom));
    uitest::pump();
}

// Keys posted before the menu opens reach it before it is drawn.
void openMenuWithKeys(HWND field, int downs, int lastKey)
{
    for (int i = 0; i < downs; ++i)
        PostMessageW(field, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(field, WM_KEYDOWN, static_cast<WPARAM>(lastKey), 0);
    openMenu(field);
}

// The escape key comes from a timer, after the menu is drawn.
void openMenuAndLookAtIt(HWND field)
{
    SetTimer(field, 77, 1, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    openMenu(field);
}

TEST(ZelEdit, ContextMenuItemsFollowTheFieldAndTheClipboard)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    const std::u16string text = u"text";
    struct Case {
        const char* name;
        const WCHAR* text;
        DWORD style;
        std::pair<int, int> selection;
        bool clipboardText;
        const char* items;
    } cases[] = {
            {"selection, text to paste", u"hello", 0, {1, 3}, true, "cut copy paste delete all"},
            {"no selection", u"hello", 0, {2, 2}, true, "- - paste - all"},
            {"selection dropped", u"hello", 0, {-1, 0}, false, "- - - - all"},
            {"read-only", u"hello", ES_READONLY, {0, 5}, true, "- copy - - all"},
            {"empty", u"", 0, {0, 0}, false, "- - - - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = dialog.addField(c.style, c.text);
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        fillClipboard(dialog.window, c.clipboardText ? &text : nullptr, nullptr, !c.clipboardText);
        SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(c.selection.first), c.selection.second);
        watchMenusOf(window);
        parentSaw.clear();
        openMenuAndLookAtIt(window);
        EXPECT_EQ(menuItemsSeen(), c.items);
        // The dialog is asked to move the focus to the field.
        EXPECT_NE(std::find(parentSaw.begin(), parentSaw.end(), "next control"), parentSaw.end());
        EXPECT_EQ(GetFocus(), window);
        DestroyWindow(window);
    }
}

// Each command chosen from the menu, in a field with a selection and text on the clipboard.
TEST(ZelEdit, ContextMenuCommands)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    const std::u16string lines = u"A\r\nB";
    struct Case {
        const char* name;
        int downs;
        int key;
        std::u16string field;
        std::u16string clipboard;
        std::pair<int, int> selection;
    } cases[] = {
            {"cut", 1, VK_RETURN, u" world", u"hello", {0, 0}},
            {"copy", 2, VK_RETURN, u"hello world", u"hello", {0, 5}},
            {"paste", 3, VK_RETURN, u"AB world", u"AB", {2, 2}},
            {"delete", 4, VK_RETURN, u" world", lines, {0, 0}},
            {"select all", 5, VK_RETURN, u"hello world", lines, {0, 11}},
            {"nothing chosen", 2, VK_ESCAPE, u"hello world", lines, {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = dialog.addField(0, u"hello world");
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        fillClipboard(dialog.window, &lines, nullptr, false);
        edit.SetSel(0, 5);
        openMenuWithKeys(window, c.downs, c.key);
        EXPECT_EQ(fieldText(window), c.field);
        EXPECT_EQ(clipboardText(), c.clipboard);
        EXPECT_EQ(selection(window), c.selection);
        DestroyWindow(window);
    }
}

// Holding the pen on the field opens the menu there and the press does not move the caret; a tap
// does.
TEST(ZelEdit, TapAndHoldOpensTheContextMenu)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    platform::ui::resetShellForTests();
    platform::VirtualClock::enable(1000);
    EditDialog dialog;
    HWND window = dialog.addField(0, u"hello world");
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(window));
    SetFocus(window);
    uitest::pump();
    watchMenusOf(window);
    const struct {
        const char* name;
        DWORD heldMs;
        bool menu;
        std::pair<int, int> selection;
    } cases[] = {{"held", 800, true, {0, 0}}, {"tapped", 0, false, {11, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menuOpened = false;
        edit.SetSel(0, 0);
        RECT r {};
        GetWindowRect(window, &r);
        const POINT nearEnd {r.right - 6, (r.top + r.bottom) / 2};
        platform::ui::pressAndHold(nearEnd, c.heldMs);
        platform::ui::pressKey(VK_ESCAPE);  // after the pen: closes the menu; the field ignores it
        uitest::pump();
        EXPECT_EQ(menuOpened, c.menu);
        EXPECT_EQ(selection(window), c.selection);
    }
    platform::VirtualClock::disable();
}

}  // namespace zeledit
