/*
 * Runs the toolkit's dialogs from the choice of template to teardown. The title setters only
 * record flags, which take effect when OnInitDialog builds the title bar, so they belong before
 * the window is created. WM_INITDIALOG enters at onInitDialogMessage, which reaches OnInitDialog
 * through HandleInitDialog and subclasses the controls afterwards. onDestroy takes back what
 * initialisation registered with the dialog stack, the open-dialog count and the fonts. Screen
 * changes arrive as messages and cause a new layout only when the screen type really differs.
 */
#include "source_vk/vkUiUtils/CDlgBase.h"

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/CBlankDlg.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/layout/DialogScaling.h"
#include "source_vk/vkUiUtils/layout/ListColumnKeeper.h"
#include "source_vk/vkUiUtils/layout/ChildSubclassing.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"
#include "zellibs/zelutils/thread/CrashGuard.h"
#include "zellibs/zelutils/ui/WindowTranslation.h"

IMPLEMENT_DYNAMIC(CDlgBase, CDialog)
IMPLEMENT_DYNAMIC(CBlankDlg, CDlgBase)

BEGIN_MESSAGE_MAP(CDlgBase, CDialog)
ON_MESSAGE(WM_PAINT, onPaint)
ON_MESSAGE(WM_ERASEBKGND, onEraseBackground)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_SIZE, onSize)
ON_MESSAGE(WM_ACTIVATE, onActivate)
ON_MESSAGE(WM_DESTROY, onDestroy)
ON_MESSAGE(WM_TIMER, onTimer)
ON_COMMAND(kTitleMenuCommand, openTitleMenu)
ON_COMMAND(kCloseByTitleCommand, closeByTitle)
ON_COMMAND(kCaptionMenuCommand, onCaptionMenu)
ON_COMMAND(kOkAndCloseCommand, onOkAndClose)
ON_MESSAGE(WM_SETTINGCHANGE, onSettingChange)
ON_MESSAGE(0xA336, onAnswerZero)
ON_MESSAGE(kOpenKeyboardMessage, onOpenKeyboard)
ON_MESSAGE(WM_INITDIALOG, onInitDialogMessage)
ON_MESSAGE(kCheckScreenTypeMessage, onCheckScreenType)
ON_MESSAGE(kDialogFittedMessage, onFitted)
ON_MESSAGE(WM_HELP, onHelp)
ON_MESSAGE(kIsToolkitDialogMessage, onIsToolkitDialog)
ON_MESSAGE(kToolkitQueryMessage, onToolkitQuery)
ON_MESSAGE(kEditFocusMessage, onEditFocus)
ON_MESSAGE(0xA3BC, onAnswerZero)
ON_MESSAGE(kChildDialogCountMessage, onChildDialogCount)
ON_MESSAGE(kShowMessageOfKind, onShowMessageOfKind)
END_MESSAGE_MAP()

namespace {

// Title-bar button pictures by size class.
constexpr ScreenIdTriple kOkPicture {11006, 13007, 11007};
constexpr ScreenIdTriple kCancelAsClosePicture {11002, 13003, 11003};
// Goes with kCloseByTitleCommand, whereas both cancel pictures go with IDCANCEL.
constexpr ScreenIdTriple kClosePicture {11010, 13011, 11011};
constexpr ScreenIdTriple kCancelPicture {11004, 13005, 11005};

// Attaches the bar to the dialog with the shared dialog font; the font stays the toolkit's.
void attachWithDialogFont(Titlebar& bar, CWnd* dialog)
{
    // The CFont only borrows the shared handle; without the Detach below its destructor would
    // delete the font for every user.
    CFont font;
    font.Attach(getDialogFont());
    bar.attach(dialog, &font, 0);
    font.Detach();
}

}  // namespace

// The base is built before the members, so the template is picked from the parameter and not from
// templates_. The screen type stored here is what followScreenType later compares against.
CDlgBase::CDlgBase(const DialogTemplateIds& templates, CWnd* parent, bool counted)
    : CDialog(getScreenTemplateId(templates), parent),
      counted_(counted),
      templates_(templates),
      screenType_(getScreenType()),
      resourceModule_(AfxGetResourceHandle())
{
    // The parent hears of the dialog at construction, before a window exists; onDestroy or the
    // destructor sends the matching 0.
    tellParentChildDialog(true);
}

// The derived parts are already gone here, so a window destroyed now runs this class's handlers
// and none of a derived class.
CDlgBase::~CDlgBase()
{
    // A window still open goes now, while this class still handles its destruction: the parent,
    // the dialog stack and the open-dialog count hear of it.
    if (m_hWnd)
        DestroyWindow();
    if (!eventSink_)  // never initialised: its window did not tell the parent
        tellParentChildDialog(false);
    flushDeferredButtons();
    eventSink_.reset();
}

// With close and second cancel off, OK takes slot Z; if cancel-as-close is also set, OK moves to
// Y.
void CDlgBase::setTitleOkButton()
{
    titleOk_ = true;
    titleClose_ = false;
    secondCancel_ = false;
}

// Slot Z then sends IDCANCEL itself, and putTitleButtons skips both the plain close and the second
// cancel.
void CDlgBase::setTitleCancelAsClose()
{
    cancelAsClose_ = true;
    secondCancel_ = false;
}

// A cancel button can still appear: putTitleButtons adds one when slots Y and Z would both stay
// empty.
void CDlgBase::clearTitleCancel()
{
    secondCancel_ = false;
}

void CDlgBase::clearTitleClose()
{
    titleClose_ = false;
}

// Without the menu button, onInitDialogMessage does not add the Help entry either.
void CDlgBase::clearTitleCommand()
{
    menuButton_ = false;
}

void CDlgBase::clearTitleCaption()
{
    caption_ = false;
}

void CDlgBase::setFullScreen(bool fullScreen)
{
    fullScreen_ = fullScreen;
}

// Must not be called between initialisation and destruction: both test this flag, and a change
// would leave the stack's push and remove unpaired.
void CDlgBase::excludeFromDialogStack()
{
    excludedFromStack_ = true;
}

HWND CDlgBase::parentWindow() const
{
    return m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->m_hWnd : nullptr;
}

// Sent, not posted, so the parent has handled it on return. lParam is 1 for opened and 0 for
// closed.
void CDlgBase::tellParentChildDialog(bool opened) const
{
    if (HWND parent = parentWindow())
        ::SendMessageW(parent, kChildDialogCountMessage, reinterpret_cast<WPARAM>(parent), opened ? 1 : 0);
}

INT_PTR CDlgBase::DoModal()
{
    // Template and resource module are picked again, as either may have changed since
    // construction.
    m_lpszTemplateName = MAKEINTRESOURCE(getScreenTemplateId(templates_));
    resourceModule_ = AfxGetResourceHandle();
    HWND parent = parentWindow();
    // Read before the dialog opens and takes the focus away.
    HWND focus = parent ? ::GetFocus() : nullptr;
    const INT_PTR result = CDialog::DoModal();
    // Either window may have gone while the dialog ran. With TRUE, WM_NEXTDLGCTL takes wParam as a
    // control handle, and the parent's dialog handling moves the focus and default button
    // together.
    if (parent && focus && ::IsWindow(focus) && ::IsWindow(parent))
        ::PostMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
    return result;
}

LRESULT CDlgBase::onInitDialogMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT answer = HandleInitDialog(wParam, lParam);
    subclassChildButtons(m_hWnd);
    subclassChildControls(m_hWnd);
    afterSubclassControls();
    // Runs after OnInitDialog, derived overrides included, so Help follows whatever entries they
    // gave the menu.
    if (menuButton_ && titleBar_.getSlotMenu('A')) {
        titleBar_.insertMenuSeparator('A', -1);
        titleBar_.insertMenuItem('A', xlateText(u"Help"), kHelpCommand, -1, MF_BYPOSITION | MF_STRING);
    }
    return answer;
}

BOOL CDlgBase::OnInitDialog()
{
    const UINT templateId = getScreenTemplateId(templates_);
    LogPrintfA("Dialog %u@%p", templateId, static_cast<void*>(resourceModule_));
    // putTitleButtons uses this count to decide on the second cancel; onDestroy counts the dialog
    // out under the same flag.
    if (counted_)
        openDialogsAtInit_ = updateOpenDialogCount(true);
    ::PostMessageW(HWND_BROADCAST, WM_CANCELMODE, 0, 0);
    CDialog::OnInitDialog();
    // Also marks the dialog as initialised: the destructor tells the parent itself only when this
    // is still null.
    eventSink_ = std::make_shared<zel::msgs::WindowsEventSink>(m_hWnd);
    // A value already set is kept; the ancestors are asked only when it is false.
    if (!nested_)
        nested_ = detectNested();
    if (nested_)
        titleClose_ = false;
    if (!(GetStyle() & WS_CHILD))
        titleBar_.attachToDialog(this, false);
    if (!excludedFromStack_)
        DialogStack::push(m_hWnd);
    // Comes before the window text is read for slot B, so a caption changed here shows in the bar.
    translateWindow(m_hWnd);
    putTitleButtons();
    if (menuButton_)
        putMenuButton();
    if (caption_) {
        CString text;
        GetWindowText(text);
        titleBar_.setCaptionSlot('B', text);
    }
    attachWithDialogFont(titleBar_, this);
    applyDialogFonts(m_hWnd, getBoldDialogFonts());
    // Timer messages come only once the queue is otherwise empty, so the size check waits until
    // initialisation is over.
    SetTimer(kDeferredInitTimer, 0);
    return TRUE;
}

// Fills the right-hand slots Z and Y. A plain dialog with close allowed gets close in Z; if the
// second cancel is on and the count was 3 or more, cancel joins it in Y.
void CDlgBase::putTitleButtons()
{
    auto put = [this](char letter, int command, const ScreenIdTriple& picture) {
        setTitleSlotBitmap(titleBar_, letter, nullptr, command, static_cast<int>(pickForScreenType(picture)));
    };
    // OK leaves Z free whenever one of the cancel buttons may claim it.
    const char right = cancelAsClose_ || secondCancel_ ? 'Y' : 'Z';
    if (titleOk_)
        put(right, IDOK, kOkPicture);
    if (cancelAsClose_) {
        put('Z', IDCANCEL, kCancelAsClosePicture);
    } else {
        // An OK button already in Z wins over close.
        if (titleClose_ && !titleBar_.hasSlot('Z'))
            put('Z', kCloseByTitleCommand, kClosePicture);
        if (secondCancel_ && openDialogsAtInit_ > 2)
            put(titleBar_.hasSlot('Z') ? 'Y' : 'Z', IDCANCEL, kCancelPicture);
    }
    // Keeps a way out: a nested dialog loses its close button, and with a count of 2 it gets no
    // second cancel, so cancel goes into Z.
    if (!titleBar_.hasSlot('Z') && !titleBar_.hasSlot('Y'))
        put('Z', IDCANCEL, kCancelPicture);
}

void CDlgBase::putMenuButton()
{
    ProductResources* product = getProductResources();
    // Without product resources there is no menu button; the same holds for a null module or a
    // bitmap id of 0.
    if (!product)
        return;
    int bitmapId = 0;
    HINSTANCE module = product->getProductResourceModule(1, bitmapId);
    if (module && bitmapId)
        addTitleMenuButton(titleBar_, 'A', nullptr, kTitleMenuCommand, bitmapId, nullptr, 0, module);
}

LRESULT CDlgBase::onPaint(WPARAM, LPARAM)
{
    // CPaintDC validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    titleBar_.draw(&dc, false);
    return 0;
}

LRESULT CDlgBase::onEraseBackground(WPARAM wParam, LPARAM)
{
    return painter_.eraseBackground(reinterpret_cast<HDC>(wParam), m_hWnd);
}

HBRUSH CDlgBase::OnCtlColor(CDC* dc, CWnd* control, UINT controlType)
{
    return painter_.getControlColors(m_hWnd, dc ? dc->m_hDC : nullptr, control ? control->m_hWnd : nullptr,
                                     controlType);
}

LRESULT CDlgBase::onSize(WPARAM, LPARAM lParam)
{
    const SIZE size {LOWORD(lParam), HIWORD(lParam)};
    // A repeated size stops here and does not reach the base class.
    if (size.cx == lastSize_.cx && size.cy == lastSize_.cy)
        return 0;
    const LRESULT answer = Default();
    lastSize_ = size;
    return answer;
}

LRESULT CDlgBase::onActivate(WPARAM wParam, LPARAM)
{
    const LRESULT answer = Default();
    const bool active = LOWORD(wParam) != WA_INACTIVE;
    titleBar_.onActivate(active);
    if (getSharedUiFlag())
        setKeyboardTitleIcon();
    // Only activation is passed on; losing it is not reported to the 3D window.
    if (active)
        sendTo3DWindow(kDialogActivated3DMessage, 0, 0);
    return answer;
}

// The window handle is still valid here, and the stack and font releases need it, so Default()
// comes last.
LRESULT CDlgBase::onDestroy(WPARAM, LPARAM)
{
    tellParentChildDialog(false);
    titleBar_.clearSlots();
    if (!excludedFromStack_)
        DialogStack::remove(m_hWnd);
    if (counted_)
        updateOpenDialogCount(false);
    releaseDialogFonts(m_hWnd);
    return Default();
}

LRESULT CDlgBase::onTimer(WPARAM wParam, LPARAM)
{
    if (wParam == kDeferredInitTimer) {
        // A window timer repeats until killed, so the first tick ends it and the check runs once.
        KillTimer(kDeferredInitTimer);
        checkDialogSize();
    }
    return Default();
}

void CDlgBase::onCaptionMenu()
{
    titleBar_.openSlotMenu('B', 2, false);
}

void CDlgBase::followScreenType()
{
    const ScreenType type = getScreenType();
    // The same change can arrive through WM_SETTINGCHANGE and kCheckScreenTypeMessage; the second
    // finds the type already stored and does nothing.
    if (type == screenType_)
        return;
    screenType_ = type;
    relayoutForScreen();
}

LRESULT CDlgBase::onSettingChange(WPARAM wParam, LPARAM)
{
    if (wParam != kScreenChangeSetting)
        return Default();
    storeScreenType(getScreenType());
    followScreenType();
    return 0;
}

LRESULT CDlgBase::onCheckScreenType(WPARAM, LPARAM)
{
    followScreenType();
    return 0;
}

LRESULT CDlgBase::onFitted(WPARAM wParam, LPARAM lParam)
{
    afterFitToScreen(wParam, lParam);
    return 0;
}

LRESULT CDlgBase::onOpenKeyboard(WPARAM, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    // The handle comes in a message and its window may be gone by now.
    if (!::IsWindow(m_hWnd) || !control || !::IsWindow(control))
        return 0;
    const WaitCursorHold hold;
    openKeyboardFor(m_hWnd, control, 0);
    return 0;
}

LRESULT CDlgBase::onHelp(WPARAM, LPARAM)
{
    // Posted as a command, so WM_HELP and the Help menu entry reach the same handler.
    PostMessage(WM_COMMAND, kHelpCommand, 0);
    return 0;
}

LRESULT CDlgBase::onIsToolkitDialog(WPARAM, LPARAM)
{
    // This is the answer detectNested looks for when a dialog below asks its ancestors.
    return 1;
}

LRESULT CDlgBase::onToolkitQuery(WPARAM wParam, LPARAM lParam)
{
    return answerToolkitQuery(wParam, lParam);
}

LRESULT CDlgBase::onEditFocus(WPARAM wParam, LPARAM lParam)
{
    // A zero wParam changes nothing, so the last recorded edit stays.
    if (wParam)
        focusedEdit_ = reinterpret_cast<HWND>(lParam);
    return 0;
}

LRESULT CDlgBase::onAnswerZero(WPARAM, LPARAM)
{
    return 0;
}

void CDlgBase::checkDialogSize()
{
    const SIZE required = getRequiredDialogSize();
    checkTemplateSize(resourceModule_, getScreenTemplateId(templates_), required.cx, required.cy);
}

SIZE CDlgBase::getRequiredDialogSize()
{
    switch (screenType_) {
    case SCREEN_PPC:
        return {137, 183};
    case SCREEN_IC:
        return {315, 166};
    default:
        // The portrait size turned on its side.
        return {183, 137};
    }
}

bool CDlgBase::detectNested()
{
    // GetParent gives a popup's owner, so a dialog owned by a toolkit dialog counts as nested too.
    // The first non-negative answer decides, and a window that does not know the message normally
    // answers 0; a negative answer passes the question on to the next ancestor.
    for (HWND window = ::GetParent(m_hWnd); window; window = ::GetParent(window)) {
        const LRESULT answer = ::SendMessageW(window, kIsToolkitDialogMessage, 0, 0);
        if (answer >= 0)
            return answer != 0;
    }
    return false;
}

void CDlgBase::openTitleMenu()
{
    titleBar_.openSlotMenu('A', 0, false);
}

void CDlgBase::setKeyboardTitleIcon()
{
    HWND keyboard = ::FindWindowW(u"Keybord Window", nullptr);
    // No keyboard window, or an answer of 0, selects the empty picture.
    const bool letters = keyboard && ::SendMessageW(keyboard, WM_COMMAND, 7, 0) != 0;
    HBITMAP picture = ::LoadBitmapW(AfxGetInstanceHandle(), letters ? u"IDB_ALPHAKEY" : u"IDB_TITLEBAR_EMPTY");
    titleBar_.replaceSlotImage('R', picture);
}

void CDlgBase::relayoutForScreen()
{
    // A full-screen dialog would keep the old screen's size until it is activated again, with its
    // controls and bar laid out for the new one: it takes the new size first.
    if (fullScreen_ && !(GetStyle() & WS_CHILD)) {
        const RECT screen = getFullScreenRect();
        SetWindowPos(nullptr, 0, 0, screen.right - screen.left, screen.bottom - screen.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    reloadBackgroundBitmap(false);
    {
        // The inner block ends the keeper's life right after the layout, before the repainting
        // steps.
        ListColumnKeeper columns(m_hWnd);
        layoutFromTemplate(getScreenTemplateId(templates_), false);
    }
    painter_.refresh();
    reloadTitleBarBitmap();
    // The font is attached again after the bar's bitmap was reloaded for the new screen.
    attachWithDialogFont(titleBar_, this);
    Invalidate(TRUE);
}

SIZE CDlgBase::getTemplatePixelSize() const
{
    // The leading :: reaches the free function; without it the member of the same name would hide
    // it.
    return ::getTemplatePixelSize(resourceModule_, getScreenTemplateId(templates_), m_hWnd);
}

SIZE CDlgBase::titlebarTemplateSize() const
{
    return getTemplatePixelSize();
}

void CDlgBase::SetWindowText(LPCWSTR text)
{
    CDialog::SetWindowText(text);
    // A dialog whose caption was cleared leaves the bar's text alone.
    if (caption_)
        titleBar_.setCaption(text);
}

LRESULT CDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // An itemID of -1 asks for the combo box's selection field; wParam is the control's id,
        // and 0 means a menu sent the message.
        if (item && item->CtlType == ODT_COMBOBOX && item->itemID == static_cast<UINT>(-1) && wParam != 0) {
            CClientDC dc(this);
            // A fresh context holds the system's default font, so the dialog font is selected for
            // measuring.
            HGDIOBJ previous = ::SelectObject(dc.m_hDC, getDialogFont());
            SIZE text {};
            ::GetTextExtentPoint32W(dc.m_hDC, u"WMWM", 4, &text);
            ::SelectObject(dc.m_hDC, previous);
            // Text 16 pixels high gives a field of 18; the list rows get 16 through the message
            // posted below.
            item->itemHeight = static_cast<UINT>(text.cy + 2);
            HWND combo = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
            // Posted, so the combo box handles it after this measuring call has returned.
            if (combo && ::IsWindow(combo) && (::GetWindowLongW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED))
                ::PostMessageW(combo, CB_SETITEMHEIGHT, 0, text.cy);
            return TRUE;
        }
    }
    // Stays the answer if the guarded call ends before assigning a result.
    LRESULT result = 0;
    CrashGuard::runGuarded(__FILE__, __LINE__, 0,
                           [&] { result = CDialog::WindowProc(message, wParam, lParam); });
    return result;
}
