/*
 * An on-screen keyboard dialog that edits a copy of a target control's text and writes it back
 * when it ends through finish. Opening builds a normal and a shifted key table, sizes the fonts
 * and captions the buttons; refreshKeys later picks captions from both tables by the shift and
 * caps state. The ways out (finish, close, endSwitch, acceptForLauncher) share ended_, so the
 * first one wins, and the destroy handler then reports to the launcher by exitCode_ and
 * reportedToLauncher_. The target can vanish while the keyboard is open, so WindowProc checks it
 * before each message.
 */
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"

#include <algorithm>
#include <bit>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "source_vk/vkUiUtils/controls/CSuggestionEdit.h"
#include "source_vk/vkUiUtils/controls/WindowText.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkutils/SettingsStore.h"
#include "source_vk/vkutils/SuggestionSource.h"
#include "zellibs/zelutils/log/Log.h"

namespace keyinput_detail {

constexpr UINT kValue65WhileOpening = 248;

// The pictures of the bound keys, by screen size class: one set for colour scheme 0 and one for
// the others, each for the letter and the numeric layouts.
enum KeyFace : int { FACE_CAPS, FACE_SHIFT, FACE_BACK, FACE_DELETE, FACE_HOME, FACE_END, FACE_LEFT, FACE_RIGHT, FACE_SPACE };
constexpr DWORD kKeyPictureBase = 16100;
constexpr DWORD kKeyPictureSetStride = 40;

// Each set takes 40 ids and each face three, one per screen size class, so the order of KeyFace
// fixes the ids. FACE_BACK (2) on a numeric layout in scheme 0 is set 2: 16100 + 80 + 6 gives
// 16186 to 16188. The last face ends at offset 26, well inside the stride.
ScreenIdTriple keyPictureIds(bool letters, int scheme, int face)
{
    const DWORD set = (letters ? 0 : 2) + (scheme == 0 ? 0 : 1);
    const DWORD first = kKeyPictureBase + set * kKeyPictureSetStride + static_cast<DWORD>(face) * 3;
    return ScreenIdTriple {first, first + 1, first + 2};
}

// The edit box's font is made smaller where it would show fewer average characters across.
constexpr int kFieldCharacters = 10;

int averageCharWidth(HWND window, HFONT font)
{
    HDC dc = ::GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    // Zeroed first, so a failed measurement yields width 0 and makeFonts leaves the font height as
    // it is.
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    return metrics.tmAveCharWidth;
}

// A text of one cased letter: it has an upper and a lower form.
bool isSingleLetter(const CString& text)
{
    if (text.GetLength() != 1)
        return false;
    // Two copies, because MakeUpper and MakeLower change the string in place. A digit or a sign is
    // the same in both forms and so does not count as a letter.
    CString upper = text;
    CString lower = text;
    return upper.MakeUpper() != lower.MakeLower();
}

// The keys that a new screen layout leaves to their template on the Latin keyboards.
bool keepsTemplateVisibility(int keyId)
{
    static constexpr int kKept[] = {KEY_CLEAR, KEY_HOME, KEY_END, KEY_LEFT, KEY_RIGHT, 5063, 5069, 5078, 5053, 5057, 5066, 5068};
    for (int id : kKept)
        if (id == keyId)
            return true;
    return keyId == 5060 && getScreenType() == SCREEN_PPC;
}

}  // namespace keyinput_detail

using namespace keyinput_detail;

BEGIN_MESSAGE_MAP(KeyInputMFCDlg, CDlgBase)
ON_MESSAGE(WM_ACTIVATE, onActivateMessage)
ON_MESSAGE(WM_DESTROY, onDestroyMessage)
ON_MESSAGE(WM_TIMER, onTimerMessage)
ON_CONTROL(EN_CHANGE, KEY_EDIT, onEditChange)
ON_MESSAGE(kAccentLetterChosenMessage, onAccentLetter)
ON_MESSAGE(kButtonLatchMessage, onLatchChanged)
END_MESSAGE_MAP()

KeyInputMFCDlg::KeyInputMFCDlg(CWnd* parent, HWND launcher, HWND target, int layout)
    : CDlgBase(keyboardLayoutInfo(layout, getKeyboardKind()).templates, parent),
      layout_(layout),
      variant_(getKeyboardKind()),
      target_(target),
      launcher_(launcher)
{
    setTitleOkButton();
    setTitleCancelAsClose();
    setKeyboardState(1);
    // Without an explicit launcher the parent takes that role and gets the opened and gone
    // messages.
    if (!launcher_ && parent)
        launcher_ = parent->GetSafeHwnd();
    if (launcher_)
        ::SendMessageW(launcher_, kKeyboardOpenedMessage, 0, 0);
}

KeyInputMFCDlg::~KeyInputMFCDlg() = default;

// Reads the live edit box while it exists; afterwards the text saved by onDestroyMessage is the
// answer, so it can still be called once the window is gone.
CString KeyInputMFCDlg::getText()
{
    if (edit_.GetSafeHwnd())
        text_ = getWindowTextCopy(edit_.GetSafeHwnd());
    return text_;
}

void KeyInputMFCDlg::setText(const CString& text)
{
    text_ = text;
    // Makes readInitialText keep this text instead of reading the target's.
    textGiven_ = true;
    if (edit_.GetSafeHwnd())
        edit_.SetWindowText(text_);
}

void KeyInputMFCDlg::setSelection(int start, int end)
{
    selStart_ = start;
    selEnd_ = end;
    if (edit_.GetSafeHwnd())
        edit_.SetSel(start, end);
}

// Gives the stored selection, not the live one of the edit box. endSwitch and onDestroyMessage
// bring it up to date.
void KeyInputMFCDlg::getSelection(int& start, int& end) const
{
    start = selStart_;
    end = selEnd_;
}

bool KeyInputMFCDlg::hasTarget() const
{
    // The IsWindow test matters as much as the null test: the handle belongs to a control that can
    // be destroyed while the keyboard is open.
    return target_ && ::IsWindow(target_);
}

const KeyRecord* KeyInputMFCDlg::findKey(int keyId) const
{
    // Searches only the table in use, so the same id gives another record, with another text, once
    // currentKeys_ points to the other table. The pointer leads into that table and is lost when
    // the table is rebuilt.
    for (const KeyRecord& key : *currentKeys_)
        if (key.id == keyId)
            return &key;
    return nullptr;
}

CWnd* KeyInputMFCDlg::keyButton(int keyId)
{
    HWND button = ::GetDlgItem(m_hWnd, keyId);
    return button ? CWnd::FromHandle(button) : nullptr;
}

// Opening.

BOOL KeyInputMFCDlg::OnInitDialog()
{
    // The device's value 65 reads 248 while the keyboard sets itself up.
    UINT savedValue65 = 0;
    const bool value65Read = SystemParametersInfoW(SPI_VALUE65, 0, &savedValue65, 0) != FALSE;
    if (value65Read)
        SystemParametersInfoW(SPI_VALUE65, kValue65WhileOpening, nullptr, 0);
    savedBoldFonts_ = getBoldDialogFonts();
    setBoldDialogFonts(true);
    putKeyboardTitleButtons();
    CDlgBase::OnInitDialog();
    bindSpecialKeys();

    // The target answers with a bare pointer to its word source. The keyboard does not own it and
    // must drop it when the target goes, as closeForLostTarget does.
    suggestions_ = hasTarget()
            ? reinterpret_cast<SuggestionSource*>(::SendMessageW(target_, kSuggestionSourceMessage, 0, 0))
            : nullptr;
    reportedToLauncher_ = false;
    if (variant_ != KEYBOARD_VARIANT_ALPHABETICAL) {
        // The condition groups as (not a letter layout, or stored caps on) ? 1 : 0. Layouts
        // without letters thus start with caps on, and letter layouts restore the stored state.
        caps_ = !isLetterLayout(layout_) || loadKeyboardCapsLock(keyboardSettings()) ? 1 : 0;
    }
    readInitialText();

    edit_.SetWindowText(text_);
    forbidden_ = keyboardForbiddenChars(layout_);
    const KeyTableKind table = keyboardLayoutInfo(layout_, variant_).table;
    // The two tables are walked by one index in makeFonts, fitKeyCaptions and refreshKeys, so
    // entry i must be the same key in both.
    normalKeys_ = buildKeyTable(table, false);
    shiftedKeys_ = buildKeyTable(table, true);
    currentKeys_ = shift_ ? &shiftedKeys_ : &normalKeys_;
    // The order counts: fitKeyCaptions asks each button for its font and shrinks that one, so
    // makeFonts has to hand out the fonts first.
    makeFonts();
    fitKeyCaptions();
    refreshKeys();
    if (isLetterLayout(layout_)) {
        // A handle exists only if bindSpecialKeys found the key in the template; without it there
        // is no button to latch.
        if (shiftKey_.GetSafeHwnd())
            shiftKey_.setLatched(shift_ != 0);
        if (capsKey_.GetSafeHwnd())
            capsKey_.setLatched(caps_ != 0);
    }
    if (hasTarget() && (::GetWindowLongW(target_, GWL_STYLE) & ES_PASSWORD) != 0) {
        // Takes over the target's own mask character and falls back to an asterisk when the target
        // answers 0, since a mask of 0 would show the password in clear.
        const WCHAR mask = static_cast<WCHAR>(::SendMessageW(target_, EM_GETPASSWORDCHAR, 0, 0));
        edit_.SetPasswordChar(mask ? mask : u'*');
        edit_.ensurePasswordButton();
    }

    UpdateWindow();
    ShowWindow(SW_SHOW);
    // Comes after the text is set, because setting an edit control's text resets its selection.
    // Selecting does not scroll by itself, hence the EM_SCROLLCARET.
    edit_.SetSel(selStart_, selEnd_);
    edit_.SendMessage(EM_SCROLLCARET);
    updateSuggestions();
    // Restored only if it was read; otherwise savedValue65 still holds 0 and would overwrite the
    // device's setting.
    if (value65Read)
        SystemParametersInfoW(SPI_VALUE65, savedValue65, nullptr, 0);
    return TRUE;
}

void KeyInputMFCDlg::DoDataExchange(CDataExchange* exchange)
{
    CDlgBase::DoDataExchange(exchange);
    DDX_Control(exchange, KEY_EDIT, edit_);
}

void KeyInputMFCDlg::putKeyboardTitleButtons()
{
    Titlebar& bar = getTitleBar();
    // Counts the bits set in the low byte of the sub-kind: 0x05 has two and gives a switch button,
    // 0x04 has one and gives none, as there is nothing to switch to.
    if (isLetterLayout(layout_) && std::popcount(static_cast<unsigned>(getKeyboardSubKind()) & 0xFFu) > 1) {
        if (variant_ == KEYBOARD_VARIANT_ALPHABETICAL || variant_ == KEYBOARD_VARIANT_LATIN || variant_ == KEYBOARD_VARIANT_LATIN_SECOND)
            setTitleSlotBitmap(bar, 'U', u"", kSwitchVariantCommand, pickForScreenType({15775, 15773, 15773}));
        else if (variant_ == KEYBOARD_VARIANT_CYRILLIC)
            setTitleSlotBitmap(bar, 'U', u"", kSwitchVariantCommand, pickForScreenType({15776, 15774, 15774}));
        else
            DBGCHK("keyboard variant without a switch picture");
    }
    const ScreenIdTriple keys = layout_ > 10 ? ScreenIdTriple {15771, 15772, 13772} : ScreenIdTriple {15769, 15770, 13771};
    setTitleSlotBitmap(bar, 'V', u"", kSwitchKeysCommand, pickForScreenType(keys));
    addKeyboardTitleButton('W');
}

void KeyInputMFCDlg::bindSpecialKeys()
{
    const bool letters = isLetterLayout(layout_);
    const int scheme = getColorScheme();
    const auto bind = [&](CZelButton& button, int keyId, int face) {
        // Templates differ in the keys they have; a missing key is skipped and its member stays
        // without a window.
        if (!::GetDlgItem(m_hWnd, keyId))
            return;
        button.subclassAndLoadBitmap(keyId, this, pickForScreenType(keyPictureIds(letters, scheme, face)));
    };
    // Both pictures are looked up now and kept, though the key starts with the FACE_BACK one.
    backBitmaps_[0] = pickForScreenType(keyPictureIds(letters, scheme, FACE_BACK));
    backBitmaps_[1] = pickForScreenType(keyPictureIds(letters, scheme, FACE_DELETE));
    bind(backKey_, KEY_BACK, FACE_BACK);
    bind(spaceKey_, KEY_SPACE, FACE_SPACE);
    bind(leftKey_, KEY_LEFT, FACE_LEFT);
    bind(rightKey_, KEY_RIGHT, FACE_RIGHT);
    // Layouts without letters stop here with the four keys above; the alphabetical variant adds
    // shift but neither caps, home nor end.
    if (!letters)
        return;
    bind(shiftKey_, KEY_SHIFT, FACE_SHIFT);
    shiftKey_.setKind(9);
    if (variant_ == KEYBOARD_VARIANT_ALPHABETICAL)
        return;
    bind(capsKey_, KEY_CAPS, FACE_CAPS);
    capsKey_.setKind(9);
    bind(homeKey_, KEY_HOME, FACE_HOME);
    bind(endKey_, KEY_END, FACE_END);
}

void KeyInputMFCDlg::readInitialText()
{
    if (!textGiven_) {
        text_ = hasTarget() ? getWindowTextCopy(target_) : CString();
        // Kept as the yardstick by which finish decides whether the text was changed.
        openingText_ = text_;
    }
    if (hasTarget()) {
        // The edit box takes over the target's length limit, so that no text is typed here that
        // the target's user could not type there. An answer of 0 or less leaves the box's own
        // limit.
        const LRESULT limit = ::SendMessageW(target_, EM_GETLIMITTEXT, 0, 0);
        if (limit > 0)
            edit_.SetLimitText(static_cast<UINT>(limit));
    }
}

void KeyInputMFCDlg::makeFonts()
{
    const auto scaledCopy = [](HFONT source, int height) {
        LOGFONTW face {};
        auto font = std::make_shared<CFont>();
        // A missing source font gives an empty CFont, not a null pointer, so callers can ask it
        // for its handle without a test.
        if (!source || !::GetObjectW(source, sizeof(face), &face))
            return font;
        face.lfHeight = height;
        // Width 0 lets the font mapper choose a width that suits the new height; the old width
        // would distort the letters.
        face.lfWidth = 0;
        font->CreateFontIndirect(&face);
        return font;
    };
    RECT box {};
    edit_.GetWindowRect(&box);
    editFont_.DeleteObject();
    LOGFONTW face {};
    if (HFONT current = edit_.GetFont(); current && ::GetObjectW(current, sizeof(face), &face)) {
        // Eight tenths of the box height: a box 50 pixels high gets a font height of 40.
        face.lfHeight = (box.bottom - box.top) * 8 / 10;
        face.lfWidth = 0;
        editFont_.CreateFontIndirect(&face);
        // The field shows at least kFieldCharacters average characters across: a tall field in a
        // narrow layout (the digits on a portrait screen) would otherwise show only a word's end.
        const int across = averageCharWidth(edit_.m_hWnd, static_cast<HFONT>(editFont_.GetSafeHandle())) *
                           kFieldCharacters;
        RECT client {};
        edit_.GetClientRect(&client);
        if (across > client.right && client.right > 0) {
            // Shrinks in proportion: at height 40 and an average width of 16, ten characters need
            // 160 pixels; a client width of 100 gives 40 * 100 / 160 = 25. The lower bound of 1
            // matters because height 0 means the default size to the font mapper.
            face.lfHeight = std::max<LONG>(1, face.lfHeight * client.right / across);
            editFont_.DeleteObject();
            editFont_.CreateFontIndirect(&face);
        }
        edit_.SetFont(static_cast<HFONT>(editFont_.GetSafeHandle()));
    }
    // On letter layouts the keys keep the fonts they have; only the edit box is resized.
    if (isLetterLayout(layout_))
        return;
    for (size_t i = 0; i < normalKeys_.size(); ++i) {
        KeyRecord& key = normalKeys_[i];
        if (key.id == KEY_CLEAR || key.id == KEY_SPACE)
            continue;
        HWND button = ::GetDlgItem(m_hWnd, key.id);
        if (!button) {
            LogPrintfA("Missed keyboard button id=%d", key.id);
            continue;
        }
        RECT r {};
        ::GetWindowRect(button, &r);
        // The font is half the key's height, so a key 60 pixels high gets 30. Both tables share
        // it, which keeps it alive while either record holds it; a button does not own the font it
        // is sent.
        key.font = scaledCopy(reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)), (r.bottom - r.top) * 5 / 10);
        shiftedKeys_[i].font = key.font;
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(key.font->GetSafeHandle()), TRUE);
    }
}

// A key whose caption, normal or shifted, is wider than the part of the key a caption may take
// (a key's caption keeps 4 pixels from either side) gets its font made smaller in proportion, so
// that the whole caption shows rather than its first letters and dots.
void KeyInputMFCDlg::fitKeyCaptions()
{
    constexpr int kCaptionMargins = 8;
    HDC dc = ::GetDC(m_hWnd);
    for (size_t i = 0; i < normalKeys_.size(); ++i) {
        KeyRecord& key = normalKeys_[i];
        HWND button = ::GetDlgItem(m_hWnd, key.id);
        if (!button)
            continue;
        RECT client {};
        ::GetClientRect(button, &client);
        // A key 48 pixels wide leaves 40 for its caption.
        const int room = client.right - client.left - kCaptionMargins;
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));
        LOGFONTW face {};
        // Height 0 is skipped because scaling it would still give 0, the default size.
        if (room <= 0 || !font || !::GetObjectW(font, sizeof(face), &face) || face.lfHeight == 0)
            continue;
        HGDIOBJ previous = ::SelectObject(dc, font);
        int widest = 0;
        // Measures both captions, so that one font fits whichever table is shown and a shift needs
        // no new font.
        for (const CString& caption : {key.text, shiftedKeys_[i].text}) {
            SIZE size {};
            ::GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &size);
            widest = std::max(widest, static_cast<int>(size.cx));
        }
        ::SelectObject(dc, previous);
        if (widest <= room)
            continue;
        // With room 40, a widest caption of 60 and height 30 this gives 20. A negative height
        // keeps its sign and scales the same way.
        face.lfHeight = face.lfHeight * room / widest;
        face.lfWidth = 0;
        auto smaller = std::make_shared<CFont>();
        // Integer division can end at 0; the key then keeps its present font.
        if (face.lfHeight == 0 || !smaller->CreateFontIndirect(&face))
            continue;
        key.font = smaller;
        shiftedKeys_[i].font = smaller;
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(smaller->GetSafeHandle()), TRUE);
    }
    ::ReleaseDC(m_hWnd, dc);
}

// Faces.

void KeyInputMFCDlg::refreshKeys()
{
    // Shift and caps cancel each other: with just one of them on, letters are shown shifted; with
    // both on or both off, normal.
    const bool lettersShifted = shift_ != caps_;
    for (size_t i = 0; i < currentKeys_->size(); ++i) {
        const KeyRecord& key = (*currentKeys_)[i];
        if (key.id == KEY_ENTER)
            continue;
        CWnd* button = keyButton(key.id);
        if (!button) {
            // KEY_CAL may be absent from a template without a report; any other missing button is
            // reported.
            if (key.id != KEY_CAL)
                DBGCHK("keyboard key without a button");
            continue;
        }
        CString face = key.text;
        // A cased letter follows shift and caps together, while other keys keep the text of
        // currentKeys_. With caps on and shift off, a letter thus shows its shifted form and a
        // digit stays a digit.
        if (isSingleLetter(face))
            face = (lettersShifted ? shiftedKeys_ : normalKeys_)[i].text;
        // A lone ampersand in a button text marks an access key and is not drawn; doubled, it
        // shows as one.
        if (face == u"&")
            face = u"&&";
        // The state is judged by the current table's text, not by the face put together above.
        const KeyState state = keyStateFor(layout_, key.id, key.text, forbidden_);
        if (state == KeyState::Hidden) {
            button->ShowWindow(SW_HIDE);
            button->SetWindowText(face);
            continue;
        }
        button->SetWindowText(face);
        button->ShowWindow(key.show);
        button->EnableWindow(state != KeyState::Disabled);
    }
}

// Ending.

void KeyInputMFCDlg::finish()
{
    // Ending sends further messages through this window, so the flag goes up first and a second
    // call from any of the ways out does nothing.
    if (ended_)
        return;
    ended_ = true;
    text_ = getWindowTextCopy(edit_.GetSafeHwnd());
    if (suggestions_) {
        suggestions_->useWord(text_);
        suggestions_->resortWord(text_);
    }
    if (hasTarget()) {
        const bool changed = text_ != openingText_;
        ::SetWindowTextW(target_, text_);
        ::PostMessageW(target_, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        // Posted after the text is written, since setting an edit control's text clears its
        // modified flag. The earlier EM_SETSEL, 0 to -1, selects the whole text.
        if (changed)
            ::PostMessageW(target_, EM_SETMODIFY, 1, 0);
        if (HWND parent = ::GetParent(target_))
            ::PostMessageW(parent, kKeyboardTextWrittenMessage, changed ? 1 : 0, 0);
    }
    EndDialog(IDOK);
}

// Leaves the target's text alone; only the target's parent hears that the keyboard closed.
void KeyInputMFCDlg::close()
{
    if (ended_)
        return;
    ended_ = true;
    if (hasTarget()) {
        if (HWND parent = ::GetParent(target_))
            ::PostMessageW(parent, kKeyboardClosedMessage, 0, 0);
    }
    EndDialog(IDCANCEL);
}

void KeyInputMFCDlg::OnOK()
{
    finish();
}

void KeyInputMFCDlg::OnCancel()
{
    close();
}

BOOL KeyInputMFCDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kSwitchVariantCommand:
        endSwitch(EXIT_SWITCH_VARIANT);
        return TRUE;
    case kSwitchKeysCommand:
        endSwitch(EXIT_SWITCH_KEYS);
        return TRUE;
    case kKeyboardButtonCommand:
        acceptForLauncher();
        return TRUE;
    default:
        // Past the dialog base: it would select the whole text each time the edit box gets the
        // focus back from a key.
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Ends without writing to the target. exitCode_ tells the two switches from a real end, which also
// keeps onDestroyMessage from telling the launcher that the keyboard is gone.
void KeyInputMFCDlg::endSwitch(int exitCode)
{
    if (ended_)
        return;
    ended_ = true;
    exitCode_ = exitCode;
    // Saved here because onDestroyMessage takes the selection only for EXIT_DONE.
    edit_.GetSel(selStart_, selEnd_);
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        m_pParentWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EndDialog(IDCANCEL);
}

void KeyInputMFCDlg::acceptForLauncher()
{
    if (ended_)
        return;
    ended_ = true;
    // Makes onDestroyMessage hand the target and the text to the launcher; the target itself is
    // not written here.
    reportedToLauncher_ = true;
    text_ = getWindowTextCopy(edit_.GetSafeHwnd());
    EndDialog(IDCANCEL);
}

// Window life.

bool KeyInputMFCDlg::closeForLostTarget()
{
    if (!target_ || ::IsWindow(target_))
        return false;
    // The control went away, and its word source with it.
    target_ = nullptr;
    suggestions_ = nullptr;
    close();
    return true;
}

LRESULT KeyInputMFCDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs before dispatch, so the handlers below never see a destroyed target or its word source.
    // The message itself is still passed on.
    closeForLostTarget();
    return CDlgBase::WindowProc(message, wParam, lParam);
}

LRESULT KeyInputMFCDlg::onActivateMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = onActivate(wParam, lParam);
    // Sent on activation and deactivation alike, to keep the system's own input panel down while
    // this keyboard is in use.
    SHSipPreference(m_hWnd, SIP_FORCEDOWN);
    if (LOWORD(wParam) != WA_INACTIVE)
        focusEdit();
    return result;
}

void KeyInputMFCDlg::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    focusEdit();
}

void KeyInputMFCDlg::relayoutForScreen()
{
    CDlgBase::relayoutForScreen();
    Titlebar& bar = getTitleBar();
    if (!bar.hasSlot('V'))
        return;
    bar.setSlotButtonChecked('V', false);
    const bool latin = variant_ == KEYBOARD_VARIANT_LATIN || variant_ == KEYBOARD_VARIANT_LATIN_SECOND;
    // Goes through the current table, but on the Latin variants skips the keys whose visibility
    // the new template has already settled.
    for (const KeyRecord& key : *currentKeys_) {
        if (latin && keepsTemplateVisibility(key.id))
            continue;
        CWnd* button = keyButton(key.id);
        if (!button)
            continue;
        // Showing the keys again must not bring back one that the layout hides.
        const bool hidden = keyStateFor(layout_, key.id, key.text, forbidden_) == KeyState::Hidden;
        button->ShowWindow(hidden ? SW_HIDE : key.show);
    }
}

LRESULT KeyInputMFCDlg::onDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    // The edit box still exists during WM_DESTROY, so this is the last chance to read its text and
    // selection.
    if (edit_.GetSafeHwnd()) {
        text_ = getWindowTextCopy(edit_.GetSafeHwnd());
        // After a switch, endSwitch has already stored the selection.
        if (exitCode_ == EXIT_DONE)
            edit_.GetSel(selStart_, selEnd_);
    }
    ShowWindow(SW_HIDE);
    setBoldDialogFonts(savedBoldFonts_);
    // Layouts without letters are left out because OnInitDialog forces their caps on; storing that
    // would overwrite the user's choice.
    if (variant_ != KEYBOARD_VARIANT_ALPHABETICAL && isLetterLayout(layout_))
        storeKeyboardCapsLock(keyboardSettings(), caps_ != 0);
    setKeyboardState(0);
    if (launcher_ && ::IsWindow(launcher_)) {
        // The launcher gets the text after acceptForLauncher, zeros after an ordinary end and
        // nothing after a switch. The call is synchronous, so the pointer into text_ holds while
        // the launcher reads it.
        if (reportedToLauncher_)
            ::SendMessageW(launcher_, kKeyboardGoneMessage, reinterpret_cast<WPARAM>(target_),
                           reinterpret_cast<LPARAM>(text_.GetString()));
        else if (exitCode_ == EXIT_DONE)
            ::SendMessageW(launcher_, kKeyboardGoneMessage, 0, 0);
    }
    return onDestroy(wParam, lParam);
}

void KeyInputMFCDlg::PostNcDestroy()
{
    CDlgBase::PostNcDestroy();
    if (!target_ || !launcher_ || !::IsWindow(target_) || !::IsWindow(launcher_))
        return;
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        m_pParentWnd->ShowWindow(SW_SHOW);
    // The focus is moved once the keyboard's window is gone, and ends on the target. After a
    // switch it is left alone.
    if (exitCode_ == EXIT_DONE) {
        ::SetFocus(target_);
        ::SetFocus(launcher_);
        ::SetFocus(target_);
    }
}
