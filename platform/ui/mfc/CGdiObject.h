// Drawing objects that own their handle: pens, brushes, fonts, bitmaps and regions. The handle
// is deleted with the object unless it was detached.
#pragma once

#include <utility>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CObject.h"
#include "platform/ui/resources/ResourceApi.h"

// Ties a GDI handle to one owning object. The derived classes call the matching global creation
// function and pass the result through take to Attach, which stores it only when it is not null
// and the object is empty. The handle leaves by Detach, which hands it to the caller, or by
// DeleteObject, which the destructor also calls. To reuse an object for a new handle, empty it
// first.
class CDC;

class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    // A copy would make two objects delete the same handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object)
    {
        if (!object || m_hObject)
            return FALSE;
        m_hObject = object;
        return TRUE;
    }
    HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
    // Detach clears the field before the global function runs, so a second call, or the destructor
    // after an explicit call, finds null and deletes nothing.
    BOOL DeleteObject() { return m_hObject ? ::DeleteObject(Detach()) : FALSE; }
    int GetObject(int size, LPVOID buffer) const { return ::GetObjectW(m_hObject, size, buffer); }

protected:
    BOOL take(HGDIOBJ object) { return Attach(object); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot return the result; a failed creation shows as a null GetSafeHandle.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return take(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return take(::CreateSolidBrush(color)); }
    BOOL CreatePatternBrush(HBITMAP bitmap) { return take(::CreatePatternBrush(bitmap)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font) { return take(::CreateFontIndirectW(font)); }
    int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data)
    {
        return take(::CreateBitmap(width, height, planes, bits, data));
    }
    // From the current resource module.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCWSTR name);
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return take(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rect) { return take(::CreateRectRgnIndirect(rect)); }
    // The result is written into the region this object already holds, so create one first, for
    // example an empty rectangle. The return value is the kind of region produced, or ERROR, not a
    // BOOL. A null `b` suits RGN_COPY, which reads only `a`.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};
