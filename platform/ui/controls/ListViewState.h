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

}  // namespace platform::ui
