// File-type images of the open-file dialog's list: one image per type name, fetched from the shell
// once per dialog and kept in an image list that becomes the list's small-image list.
#pragma once

#include <map>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CImageList.h"
#include "platform/ui/shell/ShellUiApi.h"

class CListCtrl;

class FileIconCache {
public:
    explicit FileIconCache(CListCtrl* list = nullptr);
    ~FileIconCache();
    FileIconCache(const FileIconCache&) = delete;
    FileIconCache& operator=(const FileIconCache&) = delete;

    // The list the images are for (its row height sets the image height, it gets the image list).
    void setListCtrl(CListCtrl* list) { list_ = list; }
    // Image index for the path's type, -1 for an empty path or when the shell or the icon fails.
    // small: the small icon (QVGA screens always take it).
    int getIconIndex(const CString& path, bool small);

    // Null until the first image was added.
    CImageList* imageList() { return images_.GetSafeHandle() ? &images_ : nullptr; }
    size_t typeCount() const { return types_.size(); }

private:
    int addIcon(HICON icon, const CString& typeName);
    int rowHeight();

    CListCtrl* list_;
    SHFILEINFOW folderInfo_ {};
    bool haveFolderInfo_ = false;
    std::map<CString, int> types_;
    CImageList images_;
    int width_ = 0;
    int height_ = 0;
};
