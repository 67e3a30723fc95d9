// The framework's object over an image list; it destroys the list it holds.
#pragma once

#include <utility>

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/mfc/CGdiObject.h"

// Holds one image list handle and forwards drawing and editing to the ImageList functions. Create
// and Attach fill an empty object; Detach gives the handle away, and DeleteImageList, which the
// destructor calls, destroys it. A control given this list through SetImageList keeps using the
// handle, so the object has to outlive that use.
class CImageList : public CObject {
public:
    CImageList() = default;
    ~CImageList() override { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    // False when the object holds a list already or the list cannot be made.
    BOOL Create(int width, int height, UINT flags, int initial, int grow)
    {
        return Attach(ImageList_Create(width, height, flags, initial, grow));
    }
    // A refused handle is not stored, so it stays the caller's to destroy.
    BOOL Attach(HIMAGELIST list)
    {
        if (!list || m_hImageList)
            return FALSE;
        m_hImageList = list;
        return TRUE;
    }
    HIMAGELIST Detach() { return std::exchange(m_hImageList, nullptr); }
    BOOL DeleteImageList() { return m_hImageList ? ImageList_Destroy(Detach()) : FALSE; }

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    // A bitmap wider than one image adds several: with 16-pixel images, a 48-pixel strip adds
    // three. The index of the first is returned, or -1 on failure.
    int Add(CBitmap* image, CBitmap* mask)
    {
        return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
    }
    int Add(CBitmap* image, COLORREF mask)
    {
        return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
    }
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    BOOL Replace(int index, CBitmap* image, CBitmap* mask)
    {
        return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(*image) : nullptr,
                                 mask ? static_cast<HBITMAP>(*mask) : nullptr);
    }
    // Index -1 appends the icon instead of replacing one.
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    // Later images move down by one, so indices stored elsewhere go stale; -1 removes them all.
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    BOOL Draw(CDC* dc, int index, POINT point, UINT style)
    {
        return dc && ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), point.x, point.y, style);
    }
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
};
