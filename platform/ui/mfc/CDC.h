// A device context object: the drawing functions on its handle. CPaintDC, CClientDC and CWindowDC
// get and release their window's device context; a CDC made with CreateCompatibleDC deletes it.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/Geometry.h"
#include "platform/ui/window/PaintApi.h"

class CWnd;

// Holds one handle and forwards drawing calls to it. Settings such as colours, selected objects
// and clipping belong to the context itself, so they are shared by every object over the same
// handle.
class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;
    // Not copyable, because two objects owning one context would both delete it.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    // Lets the object be passed straight to functions that take an HDC; ownership does not move.
    operator HDC() const { return m_hDC; }
    // A temporary object for a handle, valid until the handle's DC is released.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    // Deletes the handle held, owned or not, and leaves the object empty. FALSE when there was
    // none.
    BOOL DeleteDC();

    // Keep the answer and select it back before deleting the object selected here. Null when no
    // object is given or the selection fails.
    CGdiObject* SelectObject(CGdiObject* object);  // answers a temporary object for the previous one
    // Takes and answers raw handles, so no temporary object is made.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // The cast to CGdiObject* picks the general overload; without it this function would call
    // itself. The brush, font and bitmap versions do the same.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
    CBitmap* SelectObject(CBitmap* bitmap)
    {
        return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
    }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, GetStockObject(index)); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    // Answers a number for RestoreDC, or 0 on failure. RestoreDC also takes -1 for the latest
    // saved state, and restoring an older one drops those saved after it.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    CPoint SetViewportOrg(int x, int y);
    // Can only shrink the clip region; to widen it again, select another region or restore a saved
    // state.
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    // A null region removes the clipping set on the context.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

    CPoint MoveTo(int x, int y);
    // Draws up to the end point but not the point itself, and moves the current position there.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(LPCRECT r, POINT corner)
    {
        return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, corner.x, corner.y);
    }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    void FillRect(LPCRECT r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    void FillSolidRect(LPCRECT r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    // Inverting the same rectangle twice restores the pixels. DrawFocusRect works by exclusive-or
    // as well, so a second identical call erases the focus frame.
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    // The rectangle is not const because BF_ADJUST in the flags shrinks it to the area inside the
    // edge.
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    BOOL DrawFrameControl(LPRECT r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, int sw, int sh, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }

    // With DT_CALCRECT in the format nothing is drawn, and the rectangle is changed to fit the
    // text.
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
    }
    // Length -1 means that the text ends at its null character.
    int DrawText(LPCWSTR text, int length, LPRECT rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, length, rect, format);
    }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx = nullptr)
    {
        return ::ExtTextOutW(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
    }
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCWSTR text, int length) const;
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

protected:
    bool ownsDC_ = false;  // made with CreateCompatibleDC: deleted with the object
};

// For use while handling WM_PAINT: BeginPaint in the constructor validates the update region, and
// EndPaint in the destructor closes the painting.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    // Filled by BeginPaint and handed back to EndPaint, so it must stay unchanged in between;
    // rcPaint holds the area to redraw.
    PAINTSTRUCT m_ps {};

private:
    // The handle is kept rather than the CWnd, so the destructor names the same window even if the
    // object was detached meanwhile.
    HWND window_ = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    HWND window_ = nullptr;
};

// Covers the whole window with its frame and caption, so 0,0 is the window's corner and not that
// of the client area.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* window);
    ~CWindowDC() override;

private:
    HWND window_ = nullptr;
};
