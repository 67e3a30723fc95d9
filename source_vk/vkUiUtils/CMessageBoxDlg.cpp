/*
 * Shows message boxes on top of the toolkit dialog, either modal or as modeless windows. The text,
 * style, time-out and "to All" choices must be set before the window is made, because OnInitDialog
 * reads them and turns the style into five button records. Those records then decide what a button
 * press or Enter answers. Buttons, Enter, OK, Cancel and the time-out all answer through endWith,
 * which ends a modal loop or stores the result and posts WM_CLOSE. Modeless boxes made by open()
 * sit in a list that owns them, and move to a second list once their window is gone.
 */
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"

#include <memory>
#include <vector>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkutils/TicTimer.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

using ButtonRecords = std::array<CMessageBoxDlg::ButtonRecord, 5>;

constexpr int kNoRecord = -1;

void showRecord(ButtonRecords& records, int index, const char16_t* caption, int result)
{
    records[index].caption = xlateText(caption);
    records[index].result = result;
    records[index].showCommand = SW_SHOW;
}

// The buttons of the box type, with its default button bits and "to All" choices; `focus` gets the
// record that takes the focus.
ButtonRecords buttonsFor(UINT style, bool yesToAll, bool noToAll, int& focus)
{
    ButtonRecords records {};
    const UINT defaultBits = style & MB_DEFMASK;
    const int byDefaultBits = defaultBits == MB_DEFBUTTON2 ? 1 : defaultBits == MB_DEFBUTTON3 ? 2 : 0;
    int chosen = kNoRecord;
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        showRecord(records, 1, u"Close", IDOK);
        chosen = 1;
        break;
    case MB_OKCANCEL:
        showRecord(records, 3, u"Ok", IDOK);
        showRecord(records, 4, u"Cancel", IDCANCEL);
        chosen = defaultBits == MB_DEFBUTTON2 ? 4 : 3;
        break;
    case MB_ABORTRETRYIGNORE:
        showRecord(records, 0, u"Abort", IDABORT);
        showRecord(records, 1, u"Retry", IDRETRY);
        showRecord(records, 2, u"Ignore", IDIGNORE);
        chosen = byDefaultBits;
        break;
    case MB_YESNOCANCEL:
        showRecord(records, 0, u"Yes", IDYES);
        showRecord(records, 1, u"No", IDNO);
        showRecord(records, 2, u"Cancel", IDCANCEL);
        if (yesToAll)
            showRecord(records, 3, u"Yes to All", kAnswerYesToAll);
        if (noToAll)
            showRecord(records, 4, u"No to All", kAnswerNoToAll);
        chosen = byDefaultBits;
        break;
    // With both "to All" choices these take records 0 and 2, and Yes and No stay at 3 and 4. With
    // one choice it takes 0, and Yes and No move to 1 and 2. The default follows the move:
    // MB_DEFBUTTON2 with only "Yes to All" picks record 2.
    case MB_YESNO: {
        int yes = 3;
        int no = 4;
        if (yesToAll && noToAll) {
            showRecord(records, 0, u"Yes to All", kAnswerYesToAll);
            showRecord(records, 2, u"No to All", kAnswerNoToAll);
        } else if (yesToAll || noToAll) {
            showRecord(records, 0, yesToAll ? u"Yes to All" : u"No to All",
                       yesToAll ? kAnswerYesToAll : kAnswerNoToAll);
            yes = 1;
            no = 2;
        }
        showRecord(records, yes, u"Yes", IDYES);
        showRecord(records, no, u"No", IDNO);
        chosen = defaultBits == MB_DEFBUTTON2 ? no : yes;
        break;
    }
    case MB_RETRYCANCEL:
        showRecord(records, 3, u"Retry", IDRETRY);
        showRecord(records, 4, u"Cancel", IDCANCEL);
        // Any default bits pick Cancel here, so MB_DEFBUTTON3 does too, whereas in an OK/Cancel
        // box it falls back to OK.
        chosen = defaultBits != 0 ? 4 : 3;
        break;
    default:
        break;
    }
    focus = chosen;
    if (chosen != kNoRecord)
        records[chosen].isDefault = true;
    // Without "No to All", Cancel of a Yes/No/Cancel box is a default button too and has the
    // focus; Enter still answers with the first default button.
    if ((style & MB_TYPEMASK) == MB_YESNOCANCEL && !noToAll) {
        records[2].isDefault = true;
        focus = 2;
    }
    return records;
}

// Puts the button's left edge at the other control's, keeping its own size and top.
void alignLeftWith(HWND dialog, UINT id, UINT other)
{
    HWND button = GetDlgItem(dialog, static_cast<int>(id));
    HWND target = GetDlgItem(dialog, static_cast<int>(other));
    if (!button || !target)
        return;
    RECT own {};
    RECT to {};
    GetWindowRect(button, &own);
    GetWindowRect(target, &to);
    POINT at {to.left, own.top};
    ScreenToClient(dialog, &at);
    SetWindowPos(button, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void setStyleBit(HWND window, DWORD bit, bool on)
{
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(on ? style | bit : style & ~bit));
}

}  // namespace

DialogTemplateIds messageBoxTemplates()
{
    return makeDialogTemplateIds(13638, 29004, 13636, 13640);
}

BEGIN_MESSAGE_MAP(CMessageBoxDlg, CDlgBase)
ON_COMMAND_RANGE(kBoxFirstButtonId, kBoxFirstButtonId + 4, onButton)
ON_COMMAND(kBoxCheckId, onCheck)
ON_COMMAND(kHelpCommand, onHelp)
ON_WM_CLOSE()
ON_MESSAGE(kBoxSecondLineMessage, onSecondLine)
ON_MESSAGE(kTicTimerMessage, onTimeOut)
END_MESSAGE_MAP()

CMessageBoxDlg::CMessageBoxDlg(CWnd* owner) : CDlgBase(messageBoxTemplates(), owner, true)
{
    clearTitleCancel();
    clearTitleClose();
    setTitleCancelAsClose();
}

CMessageBoxDlg::~CMessageBoxDlg() = default;

void CMessageBoxDlg::setMessage(const CString& text, const CString& caption, UINT style)
{
    text_ = text;
    // A static control takes a single & as a shortcut mark, so "R&D" is stored as "R&&D" to be
    // shown as written.
    text_.Replace(u"&", u"&&");
    caption_ = caption;
    style_ = style;
}

void CMessageBoxDlg::setTimeOut(int milliseconds, bool lockButtons)
{
    timeOut_ = milliseconds;
    // The lock needs a positive time-out: without one, nothing would end a box whose buttons are
    // disabled.
    lockButtons_ = lockButtons && milliseconds > 0;
}

void CMessageBoxDlg::setToAll(bool yesToAll, bool noToAll)
{
    yesToAll_ = yesToAll;
    noToAll_ = noToAll;
}

INT_PTR CMessageBoxDlg::DoModal()
{
    // The focus from before the box is put back afterwards, unless that window was destroyed while
    // the box was open.
    HWND focus = ::GetFocus();
    const INT_PTR result = CDlgBase::DoModal();
    if (focus && IsWindow(focus))
        ::SetFocus(focus);
    return result;
}

BOOL CMessageBoxDlg::OnInitDialog()
{
    // This must precede the base's initialisation, which is when title options take effect.
    if (menuText_.IsEmpty())
        clearTitleCommand();
    CDlgBase::OnInitDialog();
    const UINT icon = style_ & MB_ICONMASK;
    // This style asks for the plain beep and needs its own test: its icon bits are 0xF0, above
    // MB_ICONASTERISK (0x40), so the branch below would stay silent.
    if (style_ == 0xFFFFFFFFu)
        MessageBeep(0xFFFFFFFFu);
    else if (icon <= MB_ICONASTERISK)
        MessageBeep(icon);
    showIcon();
    SetWindowText(caption_.GetString());
    SetDlgItemTextW(m_hWnd, static_cast<int>(kBoxTextId), text_.GetString());
    ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(kBoxTextId)), SW_SHOW);
    putButtons();
    if (timeOut_ > 0) {
        if (!subscribeTicTimerTarget(eventSink_, kBoxTimeOutId, timeOut_))
            LogPrintf(u"Message box \"%s\": its time-out of %d ms could not be set", caption_.GetString(), timeOut_);
    }
    // A window that holds the pen would keep the box's buttons from hearing it.
    if (HWND capture = ::GetCapture())
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    return FALSE;  // the focus is on the default button
}

void CMessageBoxDlg::showIcon()
{
    UINT shown = 0;
    switch (style_ & MB_ICONMASK) {
    case MB_ICONHAND: shown = kBoxStopIconId; break;
    case MB_ICONQUESTION: shown = kBoxQuestionIconId; break;
    case MB_ICONEXCLAMATION: shown = kBoxExclamationIconId; break;
    case MB_ICONASTERISK: shown = kBoxInformationIconId; break;
    default: break;
    }
    if (shown != 0) {
        ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(shown)), SW_SHOW);
        return;
    }
    // Without an icon the text takes the box's width.
    HWND text = ::GetDlgItem(m_hWnd, static_cast<int>(kBoxTextId));
    if (!text)
        return;
    RECT r {};
    ::GetWindowRect(text, &r);
    POINT top {r.left, r.top};
    ::ScreenToClient(m_hWnd, &top);
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // The text keeps its top and height. In a client area 240 wide it starts at 10 and is 220
    // wide, which leaves the same margin on the right.
    constexpr int kMargin = 10;
    ::SetWindowPos(text, nullptr, kMargin, top.y, client.right - 2 * kMargin, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMessageBoxDlg::putButtons()
{
    int focus = kNoRecord;
    buttons_ = buttonsFor(style_, yesToAll_, noToAll_, focus);
    // In a Yes/No box, records 0 and 2 are moved to the left edges of 3 and 4, so that the "to
    // All" buttons line up with Yes and No.
    if ((style_ & MB_TYPEMASK) == MB_YESNO) {
        alignLeftWith(m_hWnd, kBoxFirstButtonId, kBoxFirstButtonId + 3);
        alignLeftWith(m_hWnd, kBoxFirstButtonId + 2, kBoxFirstButtonId + 4);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(kBoxFirstButtonId + i));
        if (!button)
            continue;
        const ButtonRecord& record = buttons_[i];
        ::SetWindowTextW(button, record.caption.GetString());
        ::ShowWindow(button, record.showCommand);
        ::SendMessageW(button, BM_SETSTYLE, record.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        setStyleBit(button, WS_TABSTOP, record.showCommand != SW_HIDE);
        if (lockButtons_)
            ::EnableWindow(button, FALSE);
    }
    if (focus != kNoRecord) {
        if (HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(kBoxFirstButtonId + focus)))
            ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    }
    // Up to here a true checkState_ asks for the check box to be shown. From here on it holds
    // whether the box is ticked, so it is reset to match the unticked start.
    if (checkState_) {
        ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(kBoxCheckId)), SW_SHOW);
        checkState_ = false;
    }
    if (lockButtons_) {
        // The control with the id IDCANCEL is not among the five records' buttons, so the loop
        // above did not lock it.
        if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL))
            ::EnableWindow(cancel, FALSE);
    }
}

// A modal box ends its loop at once. A modeless one has no loop to end, so it keeps the result for
// OnClose; posting WM_CLOSE lets the calling handler finish before the window is destroyed.
void CMessageBoxDlg::endWith(int result)
{
    if (isModal()) {
        EndDialog(result);
        return;
    }
    storedResult_ = result;
    PostMessage(WM_CLOSE);
}

void CMessageBoxDlg::onButton(UINT id)
{
    endWith(buttons_[id - kBoxFirstButtonId].result);
}

// Replaces the base's version, which waits for open child dialogs: the box answers straight away.
void CMessageBoxDlg::OnOK()
{
    endWith(IDOK);
}

void CMessageBoxDlg::OnCancel()
{
    endWith(IDCANCEL);
}

// Answers with the first default record whose button exists, wherever the focus is. Without such a
// record Enter does nothing, yet it still counts as consumed.
bool CMessageBoxDlg::sendDefaultCommand()
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].isDefault && ::GetDlgItem(m_hWnd, static_cast<int>(kBoxFirstButtonId + i))) {
            endWith(buttons_[i].result);
            break;
        }
    }
    return true;
}

void CMessageBoxDlg::onCheck()
{
    checkState_ = ::IsDlgButtonChecked(m_hWnd, static_cast<int>(kBoxCheckId)) == BST_CHECKED;
}

// A modal box ignores WM_CLOSE and ends only through EndDialog. A modeless one takes the stored
// answer, or IDCANCEL when closed without one; a result already set is not overwritten.
void CMessageBoxDlg::OnClose()
{
    if (isModal())
        return;
    if (m_nModalResult == 0)
        m_nModalResult = storedResult_ != 0 ? storedResult_ : IDCANCEL;
    DestroyWindow();
}

// lParam points to the text and is read during the call, so the message should be sent, or the
// text must outlive a post. RDW_UPDATENOW paints the line before returning, even if the sender is
// too busy to pump messages.
LRESULT CMessageBoxDlg::onSecondLine(WPARAM, LPARAM lParam)
{
    HWND line = ::GetDlgItem(m_hWnd, static_cast<int>(kBoxSecondLineId));
    if (!line)
        return 0;
    if (!::IsWindowVisible(line))
        ::ShowWindow(line, SW_SHOW);
    ::SetWindowTextW(line, reinterpret_cast<LPCWSTR>(lParam));
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return 0;
}

// The timer is cancelled before answering, so it cannot answer twice. The answer is IDOK for every
// box type, Yes/No included.
LRESULT CMessageBoxDlg::onTimeOut(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) != kBoxTimeOutId)
        return 0;
    cancelTimeOut();
    endWith(IDOK);
    return 0;
}

// Zeroing timeOut_ makes a second call harmless, as when WM_DESTROY follows a time-out that
// already cancelled it.
void CMessageBoxDlg::cancelTimeOut()
{
    if (timeOut_ <= 0)
        return;
    timeOut_ = 0;
    if (eventSink_)
        cancelTicTimerTarget(eventSink_, kBoxTimeOutId);
}

LRESULT CMessageBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        cancelTimeOut();
    return CDlgBase::WindowProc(message, wParam, lParam);
}

// Modeless boxes.

namespace {

// The boxes that own themselves while their window lives. A box whose window went is deleted at
// the next opening, not at once: its window may go inside one of its own message handlers.
struct SelfOwnedBoxes {
    std::vector<std::unique_ptr<CModelessMessageBoxDlg>> open;
    std::vector<std::unique_ptr<CModelessMessageBoxDlg>> closed;
};

// Never destroyed: at exit the window layer's own tables may be gone before a static list of boxes
// would be, and a box's destructor runs window code.
SelfOwnedBoxes& selfOwnedBoxes()
{
    static SelfOwnedBoxes& boxes = *new SelfOwnedBoxes;
    return boxes;
}

}  // namespace

// Create runs OnInitDialog before it returns, so the settings come first. On failure the object
// exists without a window, which open() detects through isOpen(). m_nModalResult is then zeroed
// because OnClose reads 0 as "not answered yet".
CModelessMessageBoxDlg::CModelessMessageBoxDlg(CWnd* owner, const CString& text, const CString& caption, UINT style,
                                               int timeOut, bool yesToAll, bool noToAll, bool deleteOnClose)
    : CMessageBoxDlg(owner), deleteOnClose_(deleteOnClose)
{
    setMessage(text, caption, style);
    setTimeOut(timeOut, false);
    setToAll(yesToAll, noToAll);
    if (!Create(getScreenTemplateId(messageBoxTemplates()), owner)) {
        LogPrintf(u"Message box \"%s\" could not be made", caption.GetString());
        return;
    }
    m_nModalResult = 0;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::UpdateWindow(m_hWnd);
}

bool CModelessMessageBoxDlg::open(CWnd* owner, const CString& text, const CString& caption, UINT style, int timeOut)
{
    SelfOwnedBoxes& boxes = selfOwnedBoxes();
    boxes.closed.clear();
    auto box = std::make_unique<CModelessMessageBoxDlg>(owner, text, caption, style, timeOut, false, false, true);
    if (!box->isOpen())
        return false;
    boxes.open.push_back(std::move(box));
    return true;
}

size_t CModelessMessageBoxDlg::openCount()
{
    return selfOwnedBoxes().open.size();
}

void CModelessMessageBoxDlg::PostNcDestroy()
{
    // Without deleteOnClose_ the object stays with whoever made it.
    if (!deleteOnClose_)
        return;
    SelfOwnedBoxes& boxes = selfOwnedBoxes();
    // Only the owning pointer moves, so this object stays alive while its handlers unwind. A box
    // whose window goes before open() has listed it is not found here and still belongs to open().
    for (auto it = boxes.open.begin(); it != boxes.open.end(); ++it) {
        if (it->get() == this) {
            boxes.closed.push_back(std::move(*it));
            boxes.open.erase(it);
            return;
        }
    }
}
