/*
 * Shows a static's bitmap at the top left corner, over a background brush asked from the parent.
 * Owned images are released in one place, the STM_SETIMAGE handler, and OnDestroy uses it too by
 * setting a null image.
 */
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"

#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"

BEGIN_MESSAGE_MAP(CZelBitmapStatic, CStatic)
    ON_MESSAGE(STM_SETIMAGE, OnSetImage)
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

LRESULT CZelBitmapStatic::OnSetImage(WPARAM, LPARAM image)
{
    // The platform answers the image it showed; the same handle again is still shown. An image
    // the platform loaded from the template it deletes itself, answering none.
    const auto previous = reinterpret_cast<HGDIOBJ>(Default());
    if (ownsImages_ && previous && previous != reinterpret_cast<HGDIOBJ>(image))
        DeleteObject(previous);
    Invalidate();
    // Answers 0 and not the former image, which may have been deleted just above.
    return 0;
}

void CZelBitmapStatic::OnDestroy()
{
    // Sent before the default handling, while the static still holds its last image.
    SendMessage(STM_SETIMAGE, IMAGE_BITMAP, 0);
    Default();
}

BOOL CZelBitmapStatic::OnEraseBkgnd(CDC* dc)
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return TRUE;
    // The parent is asked as for any static, so the area around the picture matches its
    // surroundings.
    const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(
            parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), reinterpret_cast<LPARAM>(m_hWnd)));
    if (brush) {
        RECT client {};
        GetClientRect(&client);
        FillRect(dc->GetSafeHdc(), &client, brush);
    }
    // TRUE even when no brush came back, which keeps the default erasing from running.
    return TRUE;
}

void CZelBitmapStatic::OnPaint()
{
    PAINTSTRUCT paint {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (HBITMAP image = GetBitmap())
        drawBitmap(dc, 0, 0, -1, -1, image, false);
    ::EndPaint(m_hWnd, &paint);
}

void CZelBitmapStatic::OnLButtonDown(UINT, CPoint)
{
    Default();
}
