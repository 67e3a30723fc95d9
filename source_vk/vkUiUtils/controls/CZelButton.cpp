#include "source_vk/vkUiUtils/controls/CZelButton.h"

BEGIN_MESSAGE_MAP(CZelButton, CButton)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CZelButton::OnEraseBkgnd(CDC*) { return TRUE; }

CZelButton::CZelButton() = default;
CZelButton::~CZelButton() = default;
void CZelButton::setKind(int kind) { kind_ = kind; }
void CZelButton::setFrameKind(int frameKind) { frameKind_ = frameKind; }
void CZelButton::setFocusStyle(int style) { focusStyle_ = style; }
void CZelButton::loadBitmap(int bitmapId, HINSTANCE) { bitmapId_ = bitmapId; }
bool CZelButton::subclassAndLoadBitmap(UINT, CWnd*, int, HINSTANCE) { return false; }
void CZelButton::setSolidFill(COLORREF color) { solidFill_ = true; solidColor_ = color; }
void CZelButton::setLatched(bool latched) { latched_ = latched; }
void CZelButton::DrawItem(LPDRAWITEMSTRUCT) { }
void CZelButton::PreSubclassWindow() { }
void CZelButton::releaseMenuPart() { menuPartPressed_ = false; }
void subclassChildButtons(HWND) { }
void flushDeferredButtons() { }
