/*
 * Implements device context objects and the temporary wrappers given out for raw handles.
 * FromHandle and SelectObject look handles up in two process-wide maps, so asking again for a
 * handle still in the map gives the same object. Contexts made by CreateCompatibleDC are marked as
 * owned and deleted with their object, while the paint, client and window classes get their handle
 * in the constructor and give it back in the destructor.
 */
#include "platform/ui/mfc/CDC.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/CWnd.h"

namespace {

// Temporary objects for handles the program did not wrap itself; they never own their handle and
// go once the handle is no longer valid.
template <class Object, class Handle> class TemporaryMap {
public:
    Object* get(Handle handle, bool (*valid)(Handle))
    {
        // Held through lookup, clean-up and insertion, so two threads cannot add an object for the
        // same handle at once.
        std::lock_guard lock(mutex_);
        if (auto it = objects_.find(handle); it != objects_.end())
            return it->second.get();
        // Dead handles are swept out just when a new one is added to a map of 64 or more. Wrappers
        // of valid handles stay, so the map can grow past 64.
        if (objects_.size() >= 64) {
            for (auto it = objects_.begin(); it != objects_.end();) {
                if (!valid(it->first)) {
                    // The handle is cleared before the erase, so the wrapper's destructor finds
                    // nothing to free.
                    release(*it->second);
                    it = objects_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto object = std::make_unique<Object>();
        adopt(*object, handle);
        return objects_.emplace(handle, std::move(object)).first->second.get();
    }

private:
    static void adopt(CDC& dc, HDC handle) { dc.m_hDC = handle; }
    static void release(CDC& dc) { dc.m_hDC = nullptr; }
    static void adopt(CGdiObject& object, HGDIOBJ handle) { object.m_hObject = handle; }
    static void release(CGdiObject& object) { object.m_hObject = nullptr; }
    std::mutex mutex_;
    std::unordered_map<Handle, std::unique_ptr<Object>> objects_;
};

TemporaryMap<CDC, HDC>& temporaryDCs()
{
    static auto* m = new TemporaryMap<CDC, HDC>;  // lives until the process ends
    return *m;
}

TemporaryMap<CGdiObject, HGDIOBJ>& temporaryObjects()
{
    static auto* m = new TemporaryMap<CGdiObject, HGDIOBJ>;  // lives until the process ends
    return *m;
}

bool validDC(HDC dc)
{
    // A valid context has a brush selected, so a null answer marks the handle as dead.
    return GetCurrentObject(dc, OBJ_BRUSH) != nullptr;
}

bool validObject(HGDIOBJ object)
{
    // With no buffer GetObjectW answers the size it would need, and 0 for an invalid handle.
    return GetObjectW(object, 0, nullptr) != 0;
}

}  // namespace

CDC::~CDC()
{
    if (ownsDC_)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC dc)
{
    return dc ? temporaryDCs().get(dc, validDC) : nullptr;
}

BOOL CDC::Attach(HDC dc)
{
    // Refuses to replace a handle already held, which would otherwise be lost; call Detach first.
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    // Ownership passes to the caller, so the destructor no longer deletes the context, even one
    // made by CreateCompatibleDC.
    ownsDC_ = false;
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    ownsDC_ = m_hDC != nullptr;
    return ownsDC_;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    ownsDC_ = false;
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    HGDIOBJ previous = ::SelectObject(m_hDC, object->m_hObject);
    return previous ? temporaryObjects().get(previous, validObject) : nullptr;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT previous {};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous {};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF color)
{
    // An opaque text call with no characters fills the rectangle with the background colour, so no
    // brush is needed. The old colour is put back afterwards.
    const COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT r {x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

// The last two fills own the shared corners. For a rectangle from 0,0 to 10,5, the top line covers
// x 0 to 8 and the left line y 0 to 3; the right column at x 9 and the bottom row at y 4 run full
// length.
void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight)
{
    const int w = r->right - r->left;
    const int h = r->bottom - r->top;
    FillSolidRect(r->left, r->top, w - 1, 1, topLeft);
    FillSolidRect(r->left, r->top, 1, h - 1, topLeft);
    FillSolidRect(r->right - 1, r->top, 1, h, bottomRight);
    FillSolidRect(r->left, r->bottom - 1, w, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCWSTR text, int length) const
{
    SIZE size {};
    ::GetTextExtentPoint32W(m_hDC, text, length, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text, text.GetLength());
}

CPaintDC::CPaintDC(CWnd* window) : window_(window ? window->m_hWnd : nullptr)
{
    m_hDC = ::BeginPaint(window_, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(window_, &m_ps);
    // Cleared because the base destructor runs next and must not see a context that was already
    // given back.
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : window_(window ? window->m_hWnd : nullptr)
{
    // With no window the handle is null, and GetDC then answers the context of the whole screen.
    m_hDC = ::GetDC(window_);
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(window_, m_hDC);
    m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* window) : window_(window ? window->m_hWnd : nullptr)
{
    m_hDC = ::GetWindowDC(window_);
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(window_, m_hDC);
    m_hDC = nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return take(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::LoadBitmap(LPCWSTR name)
{
    return take(::LoadBitmapW(AfxGetResourceHandle(), name));
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    return LoadBitmap(MAKEINTRESOURCE(id));
}
