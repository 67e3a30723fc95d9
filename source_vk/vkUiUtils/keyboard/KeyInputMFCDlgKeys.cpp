// The keyboard's keys at work: touches and hardware keys, what each key does, the long press that
// opens the accented letters, and the word suggestions.
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"

#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkUiUtils/controls/WindowText.h"
#include "source_vk/vkUiUtils/keyboard/AccentLetters.h"
#include "source_vk/vkUiUtils/keyboard/KeySetADlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkutils/SuggestionSource.h"
#include "zellibs/zelutils/log/Log.h"

namespace keyinput_keys {

// Suggestion buttons have consecutive ids from KEY_SUGGESTION_FIRST, so this also bounds the ids
// that updateSuggestions looks up.
constexpr int kMaxSuggestions = 4;
// Counts UTF-16 units: keyAction types no more than this much of a button's caption.
constexpr int kMaxCaptionUnits = 14;

// Set number 0 stands for a key without accented forms; such a key never starts the long-press
// timer.
bool isLongPressKey(int keyId)
{
    return accentSetOfKey(keyId) != 0;
}

}  // namespace keyinput_keys

using namespace keyinput_keys;

// Touch and keys.

BOOL KeyInputMFCDlg::PreTranslateMessage(MSG* message)
{
    // The accented-letter popup's messages pass through here on their way up; they are its own.
    if (!m_hWnd || (message->hwnd != m_hWnd && !::IsChild(m_hWnd, message->hwnd)))
        return CDlgBase::PreTranslateMessage(message);
    // A key that would act on a field already gone closes the keyboard instead.
    if (closeForLostTarget())
        return TRUE;
    switch (message->message) {
    // Enter and Escape act on release, and the release of every hardware key is swallowed here, so
    // neither the edit box nor the dialog base sees one.
    case WM_KEYUP:
        if (message->wParam == VK_RETURN)
            finish();
        else if (message->wParam == VK_ESCAPE)
            close();
        return TRUE;
    case WM_KEYDOWN:
        // The hardware arrows take the same path as the on-screen ones, so they collapse a
        // selection and beep at the ends in the same way. Up and down are dropped below.
        if (message->wParam == VK_LEFT || message->wParam == VK_RIGHT) {
            moveCaret(message->wParam == VK_LEFT ? -1 : 1);
            return TRUE;
        }
        if (message->wParam == VK_UP || message->wParam == VK_DOWN)
            return TRUE;
        break;
    case WM_LBUTTONDOWN:
        // A new touch starts clean: the flag may still be set from a long press whose release went
        // to the popup and not to a key.
        longPressEnded_ = false;
        // Only direct children count as keys; a window nested deeper could carry an id that
        // happens to equal a key's.
        if (::GetParent(message->hwnd) == m_hWnd) {
            const int id = ::GetDlgCtrlID(message->hwnd);
            if (findKey(id))
                keyDown(id);
        }
        break;
    case WM_LBUTTONUP:
        if (::GetParent(message->hwnd) == m_hWnd) {
            const int id = ::GetDlgCtrlID(message->hwnd);
            // A suggestion replaces the whole text, not just the word at the caret, and ends the
            // keyboard. The message goes no further because finish() is already ending the dialog.
            if (id >= KEY_SUGGESTION_FIRST && id <= KEY_SUGGESTION_LAST) {
                edit_.SetWindowText(getWindowTextCopy(message->hwnd));
                finish();
                return TRUE;
            }
            if (findKey(id)) {
                // A release before the 1500 ms are up cancels the long press, and the key then
                // types its plain letter through keyAction.
                KillTimer(kLongPressTimer);
                longPressedKey_ = 0;
                // The release that ends a long press types nothing: the popup made the choice.
                if (!longPressEnded_)
                    keyAction(id);
                longPressEnded_ = false;
            }
        }
        break;
    default:
        break;
    }
    // Key touches and releases still go on to the button itself, which needs them for its own
    // pressed and latched look.
    return CDlgBase::PreTranslateMessage(message);
}

void KeyInputMFCDlg::keyDown(int keyId)
{
    // Keys with accented forms only start the timer here and type on release. Shift and Caps act
    // on touch instead, which is why keyAction ignores them; handling them there too would undo
    // each toggle.
    if (isLongPressKey(keyId)) {
        longPressedKey_ = keyId;
        SetTimer(kLongPressTimer, kLongPressMs);
    } else if (keyId == KEY_SHIFT) {
        toggleShift();
    } else if (keyId == KEY_CAPS) {
        toggleCaps();
    }
}

void KeyInputMFCDlg::keyAction(int keyId)
{
    switch (keyId) {
    case KEY_LEFT:
        moveCaret(-1);
        break;
    case KEY_RIGHT:
        moveCaret(1);
        break;
    case KEY_BACK:
        // With shift on, the back key deletes forward, matching the picture toggleShift puts on
        // it.
        if (shift_)
            deleteForward();
        else
            backspace();
        break;
    case KEY_DELETE:
        deleteForward();
        break;
    case KEY_ENTER:
    case KEY_ENTER_2:
        finish();
        break;
    case KEY_CAL:
        close();
        break;
    case KEY_HOME:
        edit_.SetSel(0, 0);
        focusEdit();
        break;
    case KEY_END: {
        const int end = edit_.GetWindowTextLength();
        edit_.SetSel(end, end);
        focusEdit();
        break;
    }
    case KEY_CLEAR:
        edit_.SetSel(0, -1);
        edit_.ReplaceSel(u"");
        focusEdit();
        break;
    case KEY_SIGN:
        changeSign();
        break;
    case KEY_SHIFT:
    case KEY_CAPS:
        break;
    default:
        // An ordinary key types whatever caption it shows, so refreshKeys decides the typed text
        // as well as the look. Two captions differ from their text: a space key labelled with a
        // word types one space, and "&&", the button notation for a visible ampersand, types "&".
        if (CWnd* button = keyButton(keyId)) {
            CString caption = getWindowTextCopy(button->GetSafeHwnd()).Left(kMaxCaptionUnits);
            if (keyId == KEY_SPACE && caption.GetLength() > 1)
                caption = u" ";
            else if (caption == u"&&")
                caption = u"&";
            insertText(caption);
        }
        break;
    }
}

void KeyInputMFCDlg::insertText(const CString& text)
{
    edit_.ReplaceSel(text);
    afterInsert();
}

// Outside the alphabetical variant shift lasts for one insertion: toggleShift drops it, restores
// the normal keys and returns the focus to the edit box. In the alphabetical variant it stays on
// until pressed again.
void KeyInputMFCDlg::afterInsert()
{
    if (variant_ != KEYBOARD_VARIANT_ALPHABETICAL && shift_)
        toggleShift();
    else
        focusEdit();
}

// Moves from the end of the selection and collapses it: with 2 to 5 selected, a step of -1 puts
// the caret at 4. At either end of the text the caret stays there and the keyboard beeps.
void KeyInputMFCDlg::moveCaret(int step)
{
    int start = 0;
    int end = 0;
    edit_.GetSel(start, end);
    const int length = edit_.GetWindowTextLength();
    int to = end + step;
    if (step < 0 && end <= 0) {
        to = 0;
        beep();
    } else if (step > 0 && end >= length) {
        to = length;
        beep();
    }
    edit_.SetSel(to, to);
    focusEdit();
}

void KeyInputMFCDlg::backspace()
{
    int start = 0;
    int end = 0;
    edit_.GetSel(start, end);
    // Without a selection the unit before the caret is selected first, so one ReplaceSel serves
    // both cases: a caret at 3 selects 2 to 3. An existing selection is deleted alone.
    if (start == end) {
        if (start <= 0) {
            beep();
            focusEdit();
            return;
        }
        edit_.SetSel(start - 1, start);
    }
    edit_.ReplaceSel(u"");
    focusEdit();
}

void KeyInputMFCDlg::deleteForward()
{
    int start = 0;
    int end = 0;
    edit_.GetSel(start, end);
    if (start == end) {
        if (start < 0) {
            beep();
            focusEdit();
            return;
        }
        // A caret at 2 selects 2 to 3, so the unit after it goes and the caret stays at 2.
        edit_.SetSel(start, start + 1);
    }
    edit_.ReplaceSel(u"");
    focusEdit();
}

void KeyInputMFCDlg::changeSign()
{
    CString text = getWindowTextCopy(edit_.GetSafeHwnd());
    if (!text.IsEmpty()) {
        // "5" becomes "-5", "-5" becomes "5" and "+5" becomes "-5"; an empty text stays empty. The
        // whole text is set anew, which loses the caret, so it is put at the end.
        if (text[0] == u'-') {
            text.Delete(0);
        } else {
            if (text[0] == u'+')
                text.Delete(0);
            text.Insert(0, u'-');
        }
        edit_.SetWindowText(text);
        edit_.SetSel(text.GetLength(), text.GetLength());
    }
    focusEdit();
}

void KeyInputMFCDlg::toggleShift()
{
    // Must stay 0 or 1, since it also indexes backBitmaps_. The key table is switched before
    // refreshKeys, which reads it through currentKeys_.
    shift_ ^= 1;
    if (backKey_.GetSafeHwnd())
        backKey_.loadBitmap(backBitmaps_[shift_]);
    currentKeys_ = shift_ ? &shiftedKeys_ : &normalKeys_;
    refreshKeys();
    if (shiftKey_.GetSafeHwnd())
        shiftKey_.setLatched(shift_ != 0);
    focusEdit();
}

void KeyInputMFCDlg::toggleCaps()
{
    // Unlike shift, caps leaves currentKeys_ alone, and typing does not end it.
    caps_ ^= 1;
    if (capsKey_.GetSafeHwnd())
        capsKey_.setLatched(caps_ != 0);
    refreshKeys();
    focusEdit();
}

// A latching key flips itself when released; it shows the keyboard's state instead.
LRESULT KeyInputMFCDlg::onLatchChanged(WPARAM wParam, LPARAM lParam)
{
    // Example: touching Shift sets shift_ to 1 and latches the button; the release flips the
    // button to 0, and this sets it back to 1.
    const bool latched = lParam != 0;
    if (wParam == KEY_SHIFT && shiftKey_.GetSafeHwnd() && latched != (shift_ != 0))
        shiftKey_.setLatched(shift_ != 0);
    else if (wParam == KEY_CAPS && capsKey_.GetSafeHwnd() && latched != (caps_ != 0))
        capsKey_.setLatched(caps_ != 0);
    return 0;
}

void KeyInputMFCDlg::focusEdit()
{
    // Touching a button can take the focus, so the key actions end here to keep the caret in the
    // edit box.
    if (edit_.GetSafeHwnd())
        edit_.SetFocus();
}

void KeyInputMFCDlg::beep()
{
    MessageBeep(0);
}

// Long press and accented letters.

LRESULT KeyInputMFCDlg::onTimerMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kLongPressTimer)
        return onTimer(wParam, lParam);
    // A window timer repeats until killed. It has to stop before the popup's modal loop starts,
    // which would otherwise deliver it again.
    KillTimer(kLongPressTimer);
    openAccentPopup();
    return 0;
}

void KeyInputMFCDlg::openAccentPopup()
{
    const int keyId = longPressedKey_;
    HWND key = keyId ? ::GetDlgItem(m_hWnd, keyId) : nullptr;
    if (!key) {
        DBGCHK("long press without a key");
        longPressedKey_ = 0;
        return;
    }
    RECT keyRect {};
    ::GetWindowRect(key, &keyRect);
    // The finger is still down on the key: its release belongs to the popup.
    if (::GetCapture() == key)
        ::ReleaseCapture();
    // Set before DoModal, so that a release of the key seen while the popup runs or afterwards
    // types nothing.
    longPressEnded_ = true;
    KeySetADlg popup(this, accentSetOfKey(keyId), keyRect, accentPopupArea(), !shift_ && !caps_);
    popup.DoModal();
    longPressedKey_ = 0;
}

RECT KeyInputMFCDlg::accentPopupArea() const
{
    RECT area {};
    GetWindowRect(&area);
    HWND above = ::GetDlgItem(m_hWnd, KEY_CLEAR);
    if (!above)
        above = ::GetDlgItem(m_hWnd, KEY_EDIT);
    if (above) {
        RECT r {};
        ::GetWindowRect(above, &r);
        area.top = r.bottom;
    } else {
        DBGCHK("keyboard without Clear key and edit box");
    }
    return area;
}

LRESULT KeyInputMFCDlg::onAccentLetter(WPARAM wParam, LPARAM lParam)
{
    const int set = static_cast<int>(wParam);
    if (set < 1 || set > kAccentLetterSets) {
        DBGCHK("accented letter of an unknown set");
        return 0;
    }
    // The popup sends its choice before it closes, so shift and caps are as they were when it
    // opened and the id is looked up in the same case. An id without a letter types nothing.
    const AccentLetter* letter = findAccentLetter(set, !shift_ && !caps_, static_cast<std::uint32_t>(lParam));
    if (!letter)
        return 0;
    edit_.ReplaceSel(letter->letter);
    afterInsert();
    return 0;
}

// Suggestions.

void KeyInputMFCDlg::onEditChange()
{
    // Notices that leave the text as it was are ignored, which spares a needless query. text_ must
    // be updated first because updateSuggestions queries with it.
    const CString now = getWindowTextCopy(edit_.GetSafeHwnd());
    if (now == text_)
        return;
    text_ = now;
    updateSuggestions();
}

void KeyInputMFCDlg::updateSuggestions()
{
    // Without words to offer the buttons stay hidden: an empty one would finish with no text.
    std::vector<CString> words;
    // Layouts without letters, and targets without a source, count as zero words, so the loop
    // below hides every button.
    const unsigned found = isLetterLayout(layout_) && suggestions_
            ? suggestions_->query(text_, words, kMaxSuggestions)
            : 0;
    for (int i = 0; i < kMaxSuggestions; ++i) {
        HWND button = ::GetDlgItem(m_hWnd, KEY_SUGGESTION_FIRST + i);
        if (!button)
            continue;
        // Both limits are needed, as the reported count may exceed the words delivered: with 3
        // reported and 2 delivered, two buttons show and the rest are hidden.
        if (static_cast<unsigned>(i) < found && static_cast<size_t>(i) < words.size()) {
            ::SetWindowTextW(button, words[static_cast<size_t>(i)]);
            ::ShowWindow(button, SW_SHOW);
        } else {
            ::ShowWindow(button, SW_HIDE);
        }
    }
}
