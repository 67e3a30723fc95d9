#include "source_vk/vkUiUtils/openfile/FileIconCache.h"

FileIconCache::FileIconCache(CListCtrl* list) : list_(list)
{
}

FileIconCache::~FileIconCache() = default;

int FileIconCache::getIconIndex(const CString&, bool)
{
    return -1;
}

int FileIconCache::addIcon(HICON, const CString&)
{
    return -1;
}

int FileIconCache::rowHeight()
{
    return 0;
}
