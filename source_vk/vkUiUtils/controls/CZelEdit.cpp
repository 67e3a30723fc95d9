#include "source_vk/vkUiUtils/controls/CZelEdit.h"

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/WindowText.h"

IMPLEMENT_DYNAMIC(CZelEdit, CEdit)

BEGIN_MESSAGE_MAP(CZelEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_PASTE, OnPaste)
    ON_WM_ENABLE()
    ON_BN_CLICKED(kPasswordButtonId, OnPasswordButton)
    ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
    ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
    ON_WM_CHAR()
    ON_WM_MOVE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(kEditSetInputKindMessage, OnSetInputKindMessage)
    ON_MESSAGE(kEditGetInputKindMessage, OnGetInputKindMessage)
END_MESSAGE_MAP()

namespace {

// The character a password field shows again once its text is hidden; one for all fields.
WCHAR savedPassword = u'*';

// The pictures of the password button by size class: one look for colour scheme 0 with the text
// hidden (and every other scheme with the text shown), the other look for the remaining cases.
constexpr ScreenIdTriple kPasswordLookA {15756, 15757, 15755};
constexpr ScreenIdTriple kPasswordLookB {15759, 15760, 15758};

DWORD passwordPictureId(bool textHidden)
{
    const bool lookA = textHidden == (getColorScheme() == 0);
    return pickForScreenType(lookA ? kPasswordLookA : kPasswordLookB);
}

bool hasPasswordStyle(const CWnd& edit)
{
    return (edit.GetStyle() & ES_PASSWORD) != 0;
}

}  // namespace

CZelEdit::CZelEdit() = default;

CZelEdit::~CZelEdit()
{
    // The button is a child of the edit: it goes first, while its window can still be destroyed.
    passwordButton_.reset();
}

WCHAR CZelEdit::savedPasswordChar()
{
    return savedPassword;
}

bool CZelEdit::subclassEdit(HWND window)
{
    if (!SubclassWindow(window))
        return false;
    takeBlankState(getWindowTextCopy(window).GetString());
    ensurePasswordButton();
    return true;
}

int CZelEdit::OnCreate(LPCREATESTRUCTW create)
{
    const int result = static_cast<int>(Default());
    if (result != -1) {
        takeBlankState(create->lpszName);
        ensurePasswordButton();
    }
    return result;
}

void CZelEdit::setInputKind(int kind, int /*layoutFirst*/, int /*layoutSecond*/, bool required)
{
    required_ = required;
    inputKind_ = kind;
}

LRESULT CZelEdit::OnSetInputKindMessage(WPARAM wParam, LPARAM lParam)
{
    setInputKind(static_cast<int>(wParam), HIWORD(lParam), LOWORD(lParam), true);
    return 1;
}

LRESULT CZelEdit::OnGetInputKindMessage(WPARAM, LPARAM)
{
    return getInputKind();
}

void CZelEdit::takeBlankState(const WCHAR* text)
{
    CString trimmed(text ? text : u"");
    blank_ = trimmed.Trim().IsEmpty();
    Invalidate(FALSE);
}

bool CZelEdit::showsRequiredFrame() const
{
    if (!required_)
        return false;
    const bool editable = IsWindowEnabled() && !(GetStyle() & ES_READONLY);
    return (editable && GetWindowTextLength() == 0) || blank_;
}

void CZelEdit::OnPaint()
{
    // The edit clips its children, so invalidating the parent stops here: whatever the parent
    // painted over the button stays unless the button is told to paint again.
    RECT update {};
    const bool buttonCovered = passwordButton_ && ::GetUpdateRect(m_hWnd, &update, FALSE) &&
                               intersectsPasswordButton(update);
    Default();
    draw3DBorder(m_hWnd, false, showsRequiredFrame());
    if (buttonCovered)
        passwordButton_->Invalidate(FALSE);
}

bool CZelEdit::intersectsPasswordButton(const RECT& clientArea) const
{
    RECT button {};
    passwordButton_->GetWindowRect(&button);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
    RECT common {};
    return ::IntersectRect(&common, &clientArea, &button) != FALSE;
}

LRESULT CZelEdit::OnSetText(WPARAM, LPARAM lParam)
{
    const LRESULT result = Default();
    takeBlankState(reinterpret_cast<LPCWSTR>(lParam));
    return result;
}

BOOL CZelEdit::OnChange()
{
    takeBlankState(getWindowTextCopy(m_hWnd).GetString());
    return FALSE;  // the parent hears of the change as well
}

void CZelEdit::OnEnable(BOOL enable)
{
    Default();
    takeBlankState(getWindowTextCopy(m_hWnd).GetString());
    if (passwordButton_)
        passwordButton_->ShowWindow(enable ? SW_SHOW : SW_HIDE);
}

void CZelEdit::ensurePasswordButton()
{
    if (!passwordButton_ && hasPasswordStyle(*this)) {
        const DWORD pictureId = passwordPictureId(true);
        CBitmap picture;
        BITMAP info {};
        if (!loadResourceBitmap(picture, pictureId) || GetObjectW(picture, sizeof(info), &info) == 0)
            return;
        ModifyStyle(0, WS_CLIPCHILDREN);
        auto button = std::make_unique<CZelButton>();
        const DWORD style = WS_CHILD | BS_OWNERDRAW | (IsWindowEnabled() ? WS_VISIBLE : 0);
        if (!button->Create(u"", style, CRect(0, 0, 0, 0), this, kPasswordButtonId))
            return;
        button->setKind(0);
        button->setFrameKind(0);
        button->setFocusStyle(0);
        button->setSolidFill(getThemeColor(2));
        button->loadBitmap(static_cast<int>(pictureId));
        passwordButton_ = std::move(button);
        passwordPictureWidth_ = info.bmWidth;
    }
    placePasswordButton();
}

void CZelEdit::placePasswordButton()
{
    if (!passwordButton_)
        return;
    RECT client {};
    GetClientRect(&client);
    const int width = passwordPictureWidth_ + 8;
    passwordButton_->MoveWindow(client.right - width, 0, width, client.bottom - client.top, TRUE);
    passwordButton_->Invalidate(FALSE);
    SendMessage(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, passwordPictureWidth_ + 12));
}

void CZelEdit::OnPasswordButton()
{
    if (hasPasswordStyle(*this)) {
        savedPassword = GetPasswordChar();
        SetPasswordChar(0);
    } else {
        SetPasswordChar(savedPassword);
    }
    Invalidate(FALSE);
    if (passwordButton_) {
        passwordButton_->loadBitmap(static_cast<int>(passwordPictureId(hasPasswordStyle(*this))));
        passwordButton_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void CZelEdit::OnMove(int, int)
{
    Default();
    ensurePasswordButton();
}

void CZelEdit::OnSize(UINT, int, int)
{
    Default();
    ensurePasswordButton();
}

void CZelEdit::OnChar(UINT, UINT, UINT)
{
    Default();
    // The text shows as far left as it can with the caret still in view.
    int start = 0;
    int end = 0;
    GetSel(start, end);
    SetSel(0, 0);
    SetSel(start, end);
}

void CZelEdit::OnSetFocus(CWnd*)
{
    Default();
    ::PostMessageW(::GetParent(m_hWnd), kEditFocusMessage, 1, reinterpret_cast<LPARAM>(m_hWnd));
}

void CZelEdit::OnKillFocus(CWnd*)
{
    Default();
    ::PostMessageW(::GetParent(m_hWnd), kEditFocusMessage, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

void CZelEdit::OnLButtonDown(UINT, CPoint point)
{
    if (!isTapAndHold(m_hWnd, point.x, point.y)) {
        Default();
        return;
    }
    // The shell's gesture tells nobody: the menu opens from here, where the pen was held.
    POINT screen {point.x, point.y};
    ClientToScreen(&screen);
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(screen.x, screen.y));
}
