// What a "SysListView32" window keeps, shared by its message handling and its view.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct ListViewItem {
    std::vector<std::u16string> texts;  // by sub-item
    UINT state = 0;
    int image = -1;
    LPARAM param = 0;
};

struct ListViewState : WindowExtension {
    std::vector<ListViewItem> items;
    std::vector<int> subItems;  // the sub-item each column shows, in column order
    HWND header = nullptr;
    HIMAGELIST small = nullptr;
    HIMAGELIST stateImages = nullptr;
    DWORD extended = 0;
    int top = 0;  // the first visible item (list style: the first item of the first visible column)
    int listColumnWidth = 100;
    bool focused = false;
    HWND editor = nullptr;  // the in-place edit field of a label
    int editing = -1;       // the item whose label it edits
    int pendingEdit = -1;   // the item whose label edits when the edit timer fires
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(items.size()); }
};

DWORD listViewStyle(HWND list);
// Changes an item's state bits in `mask` after asking the parent; false when refused.
bool setListItemState(HWND list, ListViewState& state, int index, UINT value, UINT mask);
// The view: layout, hit test, drawing, pointer and keys.
void placeListHeader(HWND list, ListViewState& state);
int listRowHeight(HWND list, const ListViewState& state);
int listHeaderHeight(HWND list, const ListViewState& state);
int listPerPage(HWND list, const ListViewState& state);
RECT listItemRect(HWND list, const ListViewState& state, int index, int part);
LVHITTESTINFO listHitTest(HWND list, const ListViewState& state, POINT point);
void listEnsureVisible(HWND list, ListViewState& state, int index);
void paintListView(HWND list, HDC dc);
LRESULT listViewInput(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam);
int listTextWidth(HWND list, const std::u16string& text);
// In-place label editing: begins (answers the edit field or null), ends (keeping the text unless
// cancelled, when the parent agrees), and the delayed start after a press on the focused label.
HWND listBeginLabelEdit(HWND list, ListViewState& state, int index);
void listEndLabelEdit(HWND list, ListViewState& state, bool cancel);
void listArmLabelEdit(HWND list, ListViewState& state, int index);
void listDisarmLabelEdit(HWND list, ListViewState& state);
void listLabelEditTimer(HWND list, ListViewState& state, UINT_PTR id);

}  // namespace platform::ui
