/*
 * Runs a modal popup of letter buttons over part of the keyboard and reports the tapped one.
 * OnInitDialog sizes the window and counts its buttons, then layoutKeys places and labels them;
 * that order matters because the layout uses both the window rectangle and the count. Taps are
 * caught in PreTranslateMessage before the buttons get them, and the choice travels to the
 * keyboard as a message, not as the dialog's result. The pressed_ flag ties the mouse handlers
 * together: until a touch has begun inside the popup, releases are ignored.
 */
#include "source_vk/vkUiUtils/keyboard/KeySetADlg.h"

#include <algorithm>

#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kPatternOpacity = 80;
constexpr unsigned kKeysPerRow = 4;
constexpr LRESULT kPopupToolkitAnswer = 7;

// The popup's templates by set; the last row serves any value outside 1 to 13 too.
DialogTemplateIds popupTemplates(int set)
{
    // Three of the ids run on with the set, while these follow no step and need a table. Set 3
    // gives index 2 and so 178, 191, 204 and 152; set 0 falls to index 12 and gets 188, 201, 214
    // and 172.
    static const DWORD kIcIds[kAccentLetterSets] = {127, 136, 152, 132, 133, 140, 164, 144, 160, 156, 148, 168, 172};
    const int index = set >= 1 && set <= kAccentLetterSets ? set - 1 : kAccentLetterSets - 1;
    const DWORD offset = static_cast<DWORD>(index);
    return makeDialogTemplateIds(176 + offset, 189 + offset, 202 + offset, kIcIds[index]);
}

}  // namespace

BEGIN_MESSAGE_MAP(KeySetADlg, CDlgBase)
    ON_MESSAGE(WM_ERASEBKGND, onErasePattern)
    ON_MESSAGE(WM_LBUTTONDOWN, onButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, onButtonUp)
    ON_MESSAGE(kCheckScreenTypeMessage, onScreenTypeChanged)
END_MESSAGE_MAP()

KeySetADlg::KeySetADlg(CWnd* keyboard, int set, const RECT& keyRect, const RECT& areaRect, bool lowerCase)
    : CDlgBase(popupTemplates(set), keyboard, false), keyboard_(keyboard), keyRect_(keyRect), areaRect_(areaRect),
      set_(set), lowerCase_(lowerCase)
{
    setFullScreen(false);
    clearTitleCancel();
    clearTitleClose();
    clearTitleCaption();
    clearTitleCommand();
}

KeySetADlg::~KeySetADlg() = default;

// Before OnInitDialog has counted the buttons keyCount_ is 0, and no id matches.
bool KeySetADlg::isSetKey(UINT controlId) const
{
    const AccentLetter* letters = accentLetters(set_, lowerCase_);
    if (!letters)
        return false;
    // A template with more buttons than the set has letters must not take us past the set.
    const unsigned compared = std::min(keyCount_, accentLetterCount(set_));
    return std::any_of(letters, letters + compared, [controlId](const AccentLetter& letter) {
        return letter.keyId == controlId;
    });
}

BOOL KeySetADlg::OnInitDialog()
{
    // Replaces the dialog base's initialisation: the popup has no title bar and sits over the
    // keyboard where the keyboard puts it.
    gap_ = getScreenType() == SCREEN_IC ? 6 : 3;
    SetWindowPos(nullptr, areaRect_.left, areaRect_.top, areaRect_.right - areaRect_.left,
                 areaRect_.bottom - areaRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Every direct child counts as a letter button, so any other control in a template would take
    // a place in the rows.
    keyCount_ = 0;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ++keyCount_;
    if (keyCount_ == 0)
        DBGCHK("");
    layoutKeys();
    return TRUE;
}

void KeySetADlg::layoutKeys()
{
    RECT window {};
    GetWindowRect(&window);
    const int width = keyRect_.right - keyRect_.left;
    const int height = keyRect_.bottom - keyRect_.top;
    // Rounds up: 6 buttons make (6 + 3) / 4 = 2 rows, 4 to a row. With keys of 40 by 50 and a gap
    // of 3, the first button then moves (1 - 4) * 43 * 0.5, cut to 64 left, and 2 * 53 = 106 up
    // from the pressed key.
    const int rows = static_cast<int>((keyCount_ + kKeysPerRow - 1) / kKeysPerRow);
    const int perRow = static_cast<int>(std::min(keyCount_, kKeysPerRow));

    // The pressed key comes in screen coordinates; the buttons are placed relative to the popup's
    // corner.
    RECT key {keyRect_.left - window.left, keyRect_.top - window.top, 0, 0};
    key.right = key.left + width;
    key.bottom = key.top + height;
    // Rows above the key, the first centred on it.
    ::OffsetRect(&key, static_cast<int>((1.0 - perRow) * (width + gap_) * 0.5), -rows * (height + gap_));
    if (key.left < 0)
        ::OffsetRect(&key, -key.left, 0);
    const int popupWidth = window.right - window.left;
    // Includes the gap after the last button, so a shifted row keeps that distance from the edge.
    // In a popup 240 wide, four 40-wide keys with gap 3 starting at 90 reach 262 and move 22 left.
    const int rowRight = key.left + perRow * (width + gap_);
    if (rowRight > popupWidth)
        ::OffsetRect(&key, popupWidth - rowRight, 0);
    // A key close to the popup's top pushes the rows down, where they may cover the key itself.
    if (key.top < 0)
        ::OffsetRect(&key, 0, -key.top);

    // Kept as the anchor for the row change: the fifth button sits half a key right of the first
    // and one row below it.
    const RECT first = key;
    const HFONT font = getDialogFont();
    unsigned placed = 0;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::MoveWindow(child, key.left, key.top, width, height, FALSE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        // The letter is found by control id and the place by window order, so reordering a
        // template's buttons moves letters without changing what they send.
        if (isSetKey(id)) {
            if (const AccentLetter* letter = findAccentLetter(set_, lowerCase_, id))
                ::SetWindowTextW(child, letter->letter);
        } else {
            DBGCHK("");
        }
        ++placed;
        if (placed % kKeysPerRow == 0) {
            key = first;
            ::OffsetRect(&key, width / 2, height + gap_);
        } else {
            ::OffsetRect(&key, width + gap_, 0);
        }
    }
    if (placed != keyCount_)
        DBGCHK("");
}

BOOL KeySetADlg::PreTranslateMessage(MSG* message)
{
    // The release of the opening long press arrives with pressed_ still false and chooses nothing.
    // SendMessage returns after the keyboard has inserted the letter, and only then does the popup
    // end. IDCANCEL is harmless since the keyboard does not read the result.
    if (message->message == WM_LBUTTONUP && pressed_) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(message->hwnd));
        if (isSetKey(id)) {
            keyboard_->SendMessage(kAccentLetterChosenMessage, static_cast<WPARAM>(set_), static_cast<LPARAM>(id));
            EndDialog(IDCANCEL);
        }
    }
    // Touches on a button go to the button's window and never reach onButtonDown, so they are
    // noted here.
    if (message->message == WM_LBUTTONDOWN)
        pressed_ = true;
    return CDlgBase::PreTranslateMessage(message);
}

LRESULT KeySetADlg::answerToolkitQuery(WPARAM, LPARAM)
{
    return kPopupToolkitAnswer;
}

LRESULT KeySetADlg::onErasePattern(WPARAM wParam, LPARAM)
{
    // For this message wParam is the device context. TRUE tells Windows that the background is
    // done, so the default erase does not paint over the pattern.
    const HDC dc = reinterpret_cast<HDC>(wParam);
    if (!m_hWnd || !dc) {
        DBGCHK("");
        return TRUE;
    }
    RECT client {};
    GetClientRect(&client);
    fillWithPattern(dc, client, kPatternOpacity);
    return TRUE;
}

LRESULT KeySetADlg::onButtonDown(WPARAM, LPARAM)
{
    pressed_ = true;
    return Default();
}

LRESULT KeySetADlg::onButtonUp(WPARAM, LPARAM)
{
    // A release on the popup's own surface, not on a button, ends up here and closes it without a
    // letter.
    const LRESULT result = Default();
    // The release of the long press that opened the popup does not count.
    if (pressed_)
        EndDialog(IDCANCEL);
    return result;
}

LRESULT KeySetADlg::onScreenTypeChanged(WPARAM, LPARAM)
{
    // The rectangles were measured for the old screen, so the popup closes instead of laying
    // itself out again.
    EndDialog(IDCANCEL);
    return 0;
}
