// The open-file dialog's file list: the toolkit's list with Open, Delete and Rename in its
// tap-and-hold menu while an item is selected; a chosen command goes to the dialog as WM_COMMAND.
#pragma once

#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"

// The list's menu resource and its commands.
constexpr UINT kFileListMenu = 8800;
constexpr UINT kFileListDelete = 33700;
constexpr UINT kFileListOpen = 33701;
constexpr UINT kFileListRename = 33702;

class CFileListCtrl : public CZelListCtrl {
public:
    CFileListCtrl() = default;

    void prepareContextMenu(CZelMenu& menu) override;
    void onContextCommand(UINT command) override;

    // Gives the header its two sort arrows (image 0 for a descending, 1 for an ascending column),
    // made from the screen's arrow bitmaps on first use; false when they cannot be made.
    bool attachSortArrows();

private:
    CImageList sortArrows_;
};
