#include "source_vk/vkUiUtils/CPropPgDlgBase.h"

#include <memory>

#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/layout/ListColumnKeeper.h"
#include "zellibs/zelutils/ui/WindowTranslation.h"

BEGIN_MESSAGE_MAP(CPropPgDlgBase, CDlgBase)
ON_MESSAGE(WM_PAINT, onPagePaint)
ON_MESSAGE(WM_ERASEBKGND, onPageErase)
ON_MESSAGE(WM_ACTIVATE, onPageActivate)
// The owner lays its pages out when the screen changes; a page does not follow on its own.
ON_MESSAGE(WM_SETTINGCHANGE, onAnswerZero)
ON_MESSAGE(kCheckScreenTypeMessage, onAnswerZero)
END_MESSAGE_MAP()

CPropPgDlgBase::CPropPgDlgBase(const DialogTemplateIds& templates, CWnd* parent)
    : CDlgBase(templates, parent, false)
{
    clearTitleCommand();
    clearTitleCaption();
}

CPropPgDlgBase::~CPropPgDlgBase() = default;

BOOL CPropPgDlgBase::OnInitDialog()
{
    // The dialog base's own initialisation (count, stack, title-bar buttons) is not for a page.
    CDialog::OnInitDialog();
    SendPause3D(1);
    eventSink_ = std::make_shared<zel::msgs::WindowsEventSink>(m_hWnd);
    translateWindow(m_hWnd);
    applyDialogFonts(m_hWnd, getBoldDialogFonts());
    ShowWindow(SW_HIDE);
    getTitleBar().setFullScreen(this, true);
    SetTimer(kDeferredInitTimer, 0);
    return TRUE;
}

bool CPropPgDlgBase::sendDefaultCommand()
{
    return true;
}

bool CPropPgDlgBase::onEscapeKey()
{
    HWND parent = parentWindow();
    if (!parent)
        return false;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0);
    return true;
}

void CPropPgDlgBase::relayoutForScreen()
{
    const ScreenType type = getScreenType();
    if (type == screenType_)
        return;
    screenType_ = type;
    {
        ListColumnKeeper keeper(m_hWnd);
        layoutFromTemplate(getScreenTemplateId(templates_), false);
    }
    painter_.refresh();
}

void CPropPgDlgBase::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    // The page takes the keyboard focus, unless one of its controls already holds it: a page
    // that put the focus on a control while it was made keeps it there (focusing the page
    // itself would hand it back to its first control).
    HWND focus = ::GetFocus();
    if (!focus || !::IsChild(m_hWnd, focus))
        SetFocus();
}

bool CPropPgDlgBase::resume3DView()
{
    SendResume3D();
    return true;
}

SIZE CPropPgDlgBase::getRequiredDialogSize()
{
    switch (screenType_) {
    case SCREEN_PPC:
        return SIZE {137, 168};
    case SCREEN_IC:
        return SIZE {315, 153};
    default:
        return SIZE {183, 122};
    }
}

bool CPropPgDlgBase::pauseHook(WPARAM wParam, LPARAM lParam)
{
    return pause3DView(wParam, lParam);
}

bool CPropPgDlgBase::pause3DView(WPARAM, LPARAM)
{
    SendPause3D(1);
    return true;
}

void CPropPgDlgBase::repaintPage()
{
    Invalidate(TRUE);
}

LRESULT CPropPgDlgBase::onPagePaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CPropPgDlgBase::onPageErase(WPARAM wParam, LPARAM)
{
    painter_.eraseBackground(reinterpret_cast<HDC>(wParam), m_hWnd);
    return TRUE;
}

LRESULT CPropPgDlgBase::onPageActivate(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = onActivate(wParam, lParam);
    const UINT state = LOWORD(wParam);
    if (state != WA_INACTIVE) {
        setShellFullScreen(m_hWnd, false);
        DialogStack::push(m_hWnd);
    }
    if (HWND parent = parentWindow())
        ::SendMessageW(parent, kPageActivatedMessage, state, reinterpret_cast<LPARAM>(this));
    return result;
}
