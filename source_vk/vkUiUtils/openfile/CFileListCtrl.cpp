#include "source_vk/vkUiUtils/openfile/CFileListCtrl.h"

#include "source_vk/vkUiUtils/controls/CZelMenu.h"

void CFileListCtrl::prepareContextMenu(CZelMenu& menu)
{
    CZelListCtrl::prepareContextMenu(menu);
}

void CFileListCtrl::onContextCommand(UINT)
{
}
