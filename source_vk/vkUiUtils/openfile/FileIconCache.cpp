/*
 * Finds the image index for a file's type, asking the shell for an icon only when the type name is
 * not known yet. getIconIndex first queries the type name alone and looks it up; on a miss it
 * fetches the icon and addIcon puts it into the image list. The first icon added creates that list
 * and fixes the size of every image in it, using the row height of the list control. Indexes stay
 * valid because images are only added until the cache is destroyed.
 */
#include "source_vk/vkUiUtils/openfile/FileIconCache.h"

#include <algorithm>

#include "platform/os/files/FileApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CListCtrl.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/openfile/FileEntry.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr DWORD kNormalAttributes = FILE_ATTRIBUTE_NORMAL;

CString shellTypeName(const SHFILEINFOW& info)
{
    return fixedBufferText(info.szTypeName);
}

// The width and height of the icon's colour picture, false when it cannot be read.
bool iconPictureSize(HICON icon, int* width, int* height)
{
    // GetIconInfo creates two bitmaps that the caller must delete, so both are released before any
    // further return. An icon without a colour bitmap counts as unreadable.
    ICONINFO info {};
    if (!GetIconInfo(icon, &info))
        return false;
    BITMAP colour {};
    const bool read = info.hbmColor && GetObjectW(info.hbmColor, sizeof(colour), &colour) != 0;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (!read || colour.bmWidth <= 0 || colour.bmHeight <= 0)
        return false;
    *width = colour.bmWidth;
    *height = colour.bmHeight;
    return true;
}

}  // namespace

FileIconCache::FileIconCache(CListCtrl* list) : list_(list)
{
}

FileIconCache::~FileIconCache()
{
    // Only the first plain folder's icon is still held here; the others were destroyed once they
    // had been added.
    if (haveFolderInfo_ && folderInfo_.hIcon)
        DestroyIcon(folderInfo_.hIcon);
    images_.DeleteImageList();
}

int FileIconCache::getIconIndex(const CString& path, bool small)
{
    if (path.IsEmpty())
        return -1;
    DWORD attributes = GetFileAttributesW(path.GetString());
    // A path whose attributes cannot be read is treated as an ordinary file. With
    // SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attributes passed in, so the file
    // need not exist.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        attributes = kNormalAttributes;
    const bool plainFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_TEMPORARY);

    SHFILEINFOW info {};
    if (!SHGetFileInfoW(path.GetString(), attributes, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        return -1;
    CString typeName = shellTypeName(info);
    // When the attributes lead to no type name, the shell is asked once more as for an ordinary
    // file, and the icon query below keeps those attributes.
    if (typeName.IsEmpty()) {
        attributes = kNormalAttributes;
        info = {};
        if (SHGetFileInfoW(path.GetString(), attributes, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
            typeName = shellTypeName(info);
    }
    // The type name is the only key, so the first call for a type decides its picture; a later
    // call with another `small` gets the same index.
    const auto known = types_.find(typeName);
    if (known != types_.end())
        return known->second;

    const UINT size = (small || getScreenType() == SCREEN_QVGA) ? SHGFI_SMALLICON : SHGFI_LARGEICON;
    info = {};
    if (!SHGetFileInfoW(path.GetString(), attributes, &info, sizeof(info),
                        SHGFI_ICON | SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES | size))
        return -1;
    // The image list takes its own copy of the picture, so the icon can be destroyed below whether
    // or not adding it worked.
    const int index = addIcon(info.hIcon, shellTypeName(info));
    if (plainFolder && !haveFolderInfo_) {
        folderInfo_ = info;  // kept, with its icon, for the cache's life
        haveFolderInfo_ = true;
    } else if (info.hIcon) {
        DestroyIcon(info.hIcon);
    }
    return index;
}

int FileIconCache::addIcon(HICON icon, const CString& typeName)
{
    if (!icon || typeName.IsEmpty())
        return -1;
    const auto known = types_.find(typeName);
    if (known != types_.end())
        return known->second;
    int iconWidth = 0;
    int iconHeight = 0;
    if (!iconPictureSize(icon, &iconWidth, &iconHeight))
        return -1;
    // The first icon sets the size for all. One of 32 pixels gets 32 + 2 * 2 = 36, one of 16 gets
    // 18, and a taller row raises either to the row height.
    if (!images_.GetSafeHandle()) {
        // Each picture keeps an eighth of its height clear, half above and half below, so that
        // the icons of rows one under the other never touch.
        const int height = std::max(iconHeight + 2 * std::max(1, iconHeight / 16), rowHeight());
        if (!images_.Create(iconWidth, height, ILC_MASK | ILC_COLOR32, 0, 32)) {
            LogPrintf(u"File list: no image list of %d x %d", iconWidth, height);
            return -1;
        }
        width_ = iconWidth;
        height_ = height;
        if (list_ && list_->GetSafeHwnd())
            list_->SetImageList(&images_, LVSIL_SMALL);
    }
    int index = -1;
    // The first icon never fits directly, as the image is at least two pixels higher; it is drawn
    // into a bitmap of the image size, like any later icon of another size.
    if (iconWidth == width_ && iconHeight == height_) {
        index = images_.Add(icon);
    } else {
        CBitmap picture;
        HDC screen = GetDC(nullptr);
        if (drawIconToBitmap(icon, iconWidth, iconHeight, width_, height_, screen, picture))
            index = images_.Add(&picture, static_cast<CBitmap*>(nullptr));
        ReleaseDC(nullptr, screen);
    }
    // Failures are not remembered, so the next file of that type tries again.
    if (index >= 0)
        types_[typeName] = index;
    return index;
}

// Measures a row of the list; 0 means unknown and leaves the image height to the icon.
int FileIconCache::rowHeight()
{
    if (!list_ || !list_->GetSafeHwnd())
        return 0;
    RECT row {};
    if (list_->GetItemCount() > 0) {
        if (!list_->GetItemRect(0, &row, LVIR_BOUNDS))
            return 0;
        return row.bottom - row.top;
    }
    // An empty list has no row to measure, so an empty item is inserted and removed again straight
    // after.
    const int probe = list_->InsertItem(0, u"");
    if (probe < 0)
        return 0;
    const bool measured = list_->GetItemRect(probe, &row, LVIR_BOUNDS) != FALSE;
    list_->DeleteItem(probe);
    return measured ? row.bottom - row.top : 0;
}
