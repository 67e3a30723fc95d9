// What a "SysTreeView32" window keeps, shared by its message handling and its view.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/controls/TreeViewApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct TreeNode {
    HTREEITEM parent = nullptr;  // null for a top-level item
    std::vector<HTREEITEM> children;
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    UINT state = 0;
};

struct TreeViewState : WindowExtension {
    std::map<HTREEITEM, TreeNode> nodes;
    std::vector<HTREEITEM> roots;
    UINT_PTR next = 1;
    HTREEITEM selected = nullptr;
    HTREEITEM pressed = nullptr;  // the state icon pressed, clicked on release
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    int top = 0;  // the first visible row
    COLORREF background = static_cast<COLORREF>(-1);  // -1: the window colour
    struct {
        int rows = -1;
        int page = -1;
        int top = -1;
    } bar;  // what the vertical scroll bar was last given
    bool focused = false;
    TreeNode* find(HTREEITEM item)
    {
        auto found = nodes.find(item);
        return found == nodes.end() ? nullptr : &found->second;
    }
    std::vector<HTREEITEM>& siblingsOf(HTREEITEM parent) { return parent ? nodes[parent].children : roots; }
};

// The items shown, top to bottom, with their depth.
std::vector<std::pair<HTREEITEM, int>> treeRows(TreeViewState& state);
int treeRowHeight(HWND tree, const TreeViewState& state);
// The whole rows the client area shows, at least 1.
int treePageRows(HWND tree, const TreeViewState& state);
// Shows the vertical scroll bar while the rows do not fit, with the rows shown, and keeps the top
// row where no room is left empty below the last.
void treeUpdateScrollBar(HWND tree, TreeViewState& state);
COLORREF treeBackground(const TreeViewState& state);
int treeIndent();
bool treeExpand(HWND tree, TreeViewState& state, HTREEITEM item, UINT action);
bool treeSelect(HWND tree, TreeViewState& state, HTREEITEM item, UINT cause);
void treeEnsureVisible(HWND tree, TreeViewState& state, HTREEITEM item);
RECT treeItemRect(HWND tree, TreeViewState& state, HTREEITEM item, bool labelOnly);
TVHITTESTINFO treeHitTest(HWND tree, TreeViewState& state, POINT point);
void paintTreeView(HWND tree, HDC dc);
LRESULT treeViewInput(HWND tree, TreeViewState& state, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui
