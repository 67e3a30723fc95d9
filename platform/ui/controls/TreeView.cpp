// The "SysTreeView32" class: items, expansion, selection and sorting.
#include <algorithm>
#include <utility>

#include "platform/base/CaseMapping.h"
#include "platform/ui/controls/TreeViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Keeps the tree as nodes found by handle, each listing the handles of its children, with the top
// level in a list of its own. treeViewProc gives painting and input to their own functions and the
// rest to treeMessage, then updates the scroll bar after the messages movesRows names. Which rows
// show is not stored: treeRows works it out from the expanded bits. Selection and expansion change
// through treeSelect and treeExpand, which ask the parent before the change and tell it after. Its
// handlers may alter the tree, so nodes are looked up by handle again after the asking.
LRESULT notifyTree(HWND tree, UINT code, UINT action, const TreeNode* oldNode, HTREEITEM oldItem,
                   const TreeNode* newNode, HTREEITEM newItem)
{
    NMTREEVIEWW note {};
    note.action = action;
    auto describe = [](TVITEMW& out, const TreeNode* node, HTREEITEM item) {
        if (!node)
            return;
        // A side without a node keeps its zero mask, which tells the receiver that nothing there
        // is filled in.
        out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        out.hItem = item;
        out.state = node->state;
        out.lParam = node->param;
    };
    describe(note.itemOld, oldNode, oldItem);
    describe(note.itemNew, newNode, newItem);
    return notifyParent(tree, note.hdr, code);
}

HTREEITEM insertItem(HWND tree, TreeViewState& state, const TVINSERTSTRUCTW* insert)
{
    if (!insert)
        return nullptr;
    // Null stands for the top level in the stored parent links, so TVI_ROOT is turned into it
    // here, and a null hParent means the same.
    HTREEITEM parent = insert->hParent == TVI_ROOT ? nullptr : insert->hParent;
    if (parent && !state.find(parent))
        return nullptr;
    TreeNode node;
    node.parent = parent;
    const TVITEMW& fields = insert->item;
    if ((fields.mask & TVIF_TEXT) && fields.pszText)
        node.text = fields.pszText;
    if (fields.mask & TVIF_IMAGE)
        node.image = fields.iImage;
    if (fields.mask & TVIF_SELECTEDIMAGE)
        node.selectedImage = fields.iSelectedImage;
    if (fields.mask & TVIF_PARAM)
        node.param = fields.lParam;
    // The selected bit is dropped because state.selected would not follow it; treeSelect sets the
    // two together.
    if (fields.mask & TVIF_STATE)
        node.state = fields.state & fields.stateMask & ~TVIS_SELECTED;
    // 1 << 12 is 0x1000, state image 1 in the TVIS_STATEIMAGEMASK field. An item that brings its
    // own, such as 0x2000, keeps it.
    if ((GetWindowLongW(tree, GWL_STYLE) & TVS_CHECKBOXES) && !(node.state & TVIS_STATEIMAGEMASK))
        node.state |= 1u << 12;
    auto handle = reinterpret_cast<HTREEITEM>(state.next++);
    std::vector<HTREEITEM>& siblings = state.siblingsOf(parent);
    auto at = siblings.end();
    if (insert->hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (insert->hInsertAfter == TVI_SORT) {
        // Stops at the first sibling that sorts after the new text, so "fig" among "Apple" and
        // "Pear" lands at index 1, and an equal text goes behind those already there. This needs
        // the siblings to be in order already.
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&](HTREEITEM other) { return compareNoCase(node.text, state.nodes[other].text) < 0; });
    } else if (insert->hInsertAfter != TVI_LAST) {
        auto after = std::find(siblings.begin(), siblings.end(), insert->hInsertAfter);
        at = after == siblings.end() ? siblings.end() : after + 1;
    }
    siblings.insert(at, handle);
    state.nodes.emplace(handle, std::move(node));
    InvalidateRect(tree, nullptr, TRUE);
    return handle;
}

void deleteItem(HWND tree, TreeViewState& state, HTREEITEM item)
{
    TreeNode* node = state.find(item);
    if (!node)
        return;
    // A copy, because each child takes itself out of node->children as it is deleted.
    const std::vector<HTREEITEM> children = node->children;
    for (HTREEITEM child : children)
        deleteItem(tree, state, child);
    node = state.find(item);
    // Sent while the node still exists and after its children are gone, so the parent can free
    // what param refers to, leaves first.
    notifyTree(tree, TVN_DELETEITEMW, 0, node, item, nullptr, nullptr);
    std::vector<HTREEITEM>& siblings = state.siblingsOf(node->parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    // The selection is cleared without selection notices. Repainting and the scroll position are
    // left to the caller, which sees to them once for the whole deletion.
    if (state.selected == item)
        state.selected = nullptr;
    state.nodes.erase(item);
}

HTREEITEM nextItem(HWND tree, TreeViewState& state, HTREEITEM item, UINT relation)
{
    if (relation == TVGN_ROOT)
        return state.roots.empty() ? nullptr : state.roots.front();
    if (relation == TVGN_CARET)
        return state.selected;
    const auto rows = treeRows(state);
    // An item inside a collapsed branch has no row, so its visible neighbours are null even though
    // TVGN_NEXT still works. With A open over B and followed by C, TVGN_NEXTVISIBLE of A is B and
    // TVGN_NEXT is C.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == item; });
    switch (relation) {
    case TVGN_FIRSTVISIBLE:
        return state.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(state.top)].first : nullptr;
    case TVGN_NEXTVISIBLE:
        return row != rows.end() && row + 1 != rows.end() ? (row + 1)->first : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return row != rows.end() && row != rows.begin() ? (row - 1)->first : nullptr;
    default:
        break;
    }
    TreeNode* node = state.find(item);
    if (!node)
        return nullptr;
    if (relation == TVGN_PARENT)
        return node->parent;
    if (relation == TVGN_CHILD)
        return node->children.empty() ? nullptr : node->children.front();
    std::vector<HTREEITEM>& siblings = state.siblingsOf(node->parent);
    auto at = std::find(siblings.begin(), siblings.end(), item);
    if (relation == TVGN_NEXT)
        return at + 1 < siblings.end() ? *(at + 1) : nullptr;
    if (relation == TVGN_PREVIOUS)
        return at != siblings.begin() ? *(at - 1) : nullptr;
    (void)tree;
    return nullptr;
}

template <class Less> void sortChildren(TreeViewState& state, HTREEITEM parent, bool recurse, Less less)
{
    std::vector<HTREEITEM>& children = state.siblingsOf(parent);
    // Stable, so children that compare equal keep the order they had.
    std::stable_sort(children.begin(), children.end(), less);
    if (recurse) {
        for (HTREEITEM child : std::vector<HTREEITEM>(children))
            sortChildren(state, child, true, less);
    }
}

LRESULT itemFields(HWND tree, TreeViewState& state, UINT message, TVITEMW* fields)
{
    TreeNode* node = fields ? state.find(fields->hItem) : nullptr;
    if (!node)
        return FALSE;
    if (message == TVM_GETITEMW) {
        if ((fields->mask & TVIF_TEXT) && fields->pszText && fields->cchTextMax > 0) {
            // cchTextMax counts the terminator: a buffer of 5 receives "Fold" from "Folder".
            const size_t n = std::min(node->text.size(), static_cast<size_t>(fields->cchTextMax - 1));
            std::copy_n(node->text.data(), n, fields->pszText);
            fields->pszText[n] = 0;
        }
        fields->iImage = node->image;
        fields->iSelectedImage = node->selectedImage;
        fields->lParam = node->param;
        fields->state = node->state & fields->stateMask;
        fields->cChildren = static_cast<int>(node->children.size());
        return TRUE;
    }
    if (fields->mask & TVIF_TEXT)
        node->text = fields->pszText ? fields->pszText : u"";
    if (fields->mask & TVIF_IMAGE)
        node->image = fields->iImage;
    if (fields->mask & TVIF_SELECTEDIMAGE)
        node->selectedImage = fields->iSelectedImage;
    if (fields->mask & TVIF_PARAM)
        node->param = fields->lParam;
    if (fields->mask & TVIF_STATE) {
        // Selection and expansion go through their own calls.
        const UINT mask = fields->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        // Bits outside mask survive: 0x1020 set with state 0x2000 and stateMask 0xF000 becomes
        // 0x2020, still expanded.
        node->state = (node->state & ~mask) | (fields->state & mask);
    }
    InvalidateRect(tree, nullptr, TRUE);
    return TRUE;
}

// Messages after which the rows shown, their count or the room for them may differ.
bool movesRows(UINT message)
{
    // A new message that adds, hides or moves rows belongs in this list, or the scroll bar keeps
    // old values until the next listed one. TVM_SETITEMW can stay out because itemFields does not
    // touch the expanded bit.
    switch (message) {
    case TVM_INSERTITEMW:
    case TVM_DELETEITEM:
    case TVM_EXPAND:
    case TVM_SELECTITEM:
    case TVM_ENSUREVISIBLE:
    case TVM_SETIMAGELIST:
    case WM_SIZE:
    case WM_SETFONT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_VSCROLL:
        return true;
    default:
        return false;
    }
}

LRESULT treeMessage(HWND tree, TreeViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the cases that pass a handle in lParam may use item; for others the same bits are a
    // pointer, a colour or a flag.
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(insertItem(tree, state, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM:
        if (item == TVI_ROOT || !item) {
            for (HTREEITEM root : std::vector<HTREEITEM>(state.roots))
                deleteItem(tree, state, root);
        } else if (!state.find(item)) {
            return FALSE;
        } else {
            deleteItem(tree, state, item);
        }
        // The old top could lie past the rows that are left.
        state.top = 0;
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(state.nodes.size());
    case TVM_GETITEMW:
    case TVM_SETITEMW:
        return itemFields(tree, state, message, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_GETITEMSTATE: {
        TreeNode* node = state.find(reinterpret_cast<HTREEITEM>(wParam));
        return node ? node->state & static_cast<UINT>(lParam) : 0;
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(nextItem(tree, state, item, static_cast<UINT>(wParam)));
    case TVM_EXPAND:
        return treeExpand(tree, state, item, static_cast<UINT>(wParam));
    case TVM_SELECTITEM:
        return treeSelect(tree, state, item, TVC_UNKNOWN);
    case TVM_ENSUREVISIBLE:
        if (!state.find(item))
            return FALSE;
        treeEnsureVisible(tree, state, item);
        return TRUE;
    case TVM_SORTCHILDREN:
        sortChildren(state, item == TVI_ROOT ? nullptr : item, wParam != 0, [&](HTREEITEM a, HTREEITEM b) {
            return compareNoCase(state.nodes[a].text, state.nodes[b].text) < 0;
        });
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare)
            return FALSE;
        sortChildren(state, sort->hParent == TVI_ROOT ? nullptr : sort->hParent, wParam != 0,
                     [&](HTREEITEM a, HTREEITEM b) {
                         return sort->lpfnCompare(state.nodes[a].param, state.nodes[b].param, sort->lParam) < 0;
                     });
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    }
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? state.stateImages : state.images;
        InvalidateRect(tree, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case TVM_SETBKCOLOR: {
        const COLORREF before = std::exchange(state.background, static_cast<COLORREF>(lParam));
        if (before != state.background)
            InvalidateRect(tree, nullptr, TRUE);
        return static_cast<LRESULT>(before);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(state.background);
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? state.stateImages : state.images);
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // On entry the first bytes of the RECT hold the item's handle, so it must be read before
        // the rectangle is written over it.
        HTREEITEM which = rect ? *reinterpret_cast<HTREEITEM*>(rect) : nullptr;
        if (!rect || !state.find(which))
            return FALSE;
        *rect = treeItemRect(tree, state, which, wParam != 0);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!hit)
            return 0;
        *hit = treeHitTest(tree, state, hit->pt);
        return reinterpret_cast<LRESULT>(hit->hItem);
    }
    case TVM_GETVISIBLECOUNT: {
        RECT client {};
        GetClientRect(tree, &client);
        // Whole rows only: a client 100 high with rows of 18 gives 5.
        return client.bottom / treeRowHeight(tree, state);
    }
    default:
        return DefWindowProcW(tree, message, wParam, lParam);
    }
}

}  // namespace

bool treeExpand(HWND tree, TreeViewState& state, HTREEITEM item, UINT action)
{
    TreeNode* node = state.find(item);
    if (!node)
        return false;
    const bool expanded = node->state & TVIS_EXPANDED;
    // TVE_TOGGLE is both other bits together (3), so it is compared whole first; testing
    // TVE_EXPAND alone would take a toggle for an expand.
    const bool expand = (action & TVE_TOGGLE) == TVE_TOGGLE ? !expanded : (action & TVE_EXPAND) != 0;
    // True means the item is in the state asked for. Collapsing a closed item answers true with no
    // notice; expanding a closed item without children answers false.
    if (expand == expanded || node->children.empty())
        return expand == expanded;
    const UINT code = expand ? TVE_EXPAND : TVE_COLLAPSE;
    if (notifyTree(tree, TVN_ITEMEXPANDINGW, code, nullptr, nullptr, node, item))
        return false;
    node = state.find(item);
    node->state ^= TVIS_EXPANDED;
    // A collapsed branch cannot hold the selection.
    for (HTREEITEM up = state.selected ? state.nodes[state.selected].parent : nullptr; up && !expand;
         up = state.nodes[up].parent) {
        // The climb starts at the parent of the selection, so an item that is itself selected
        // keeps the selection when collapsed. treeSelect opens the ancestors of item but not item,
        // so it does not undo the collapse.
        if (up == item) {
            treeSelect(tree, state, item, TVC_UNKNOWN);
            break;
        }
    }
    // Fewer rows may be left than top counts: at top 12 with 8 rows remaining it becomes 7, and
    // with none it becomes 0.
    state.top = std::clamp(state.top, 0, std::max(0, static_cast<int>(treeRows(state).size()) - 1));
    notifyTree(tree, TVN_ITEMEXPANDEDW, code, nullptr, nullptr, node, item);
    InvalidateRect(tree, nullptr, TRUE);
    return true;
}

bool treeSelect(HWND tree, TreeViewState& state, HTREEITEM item, UINT cause)
{
    // Null is accepted and clears the selection; selecting what is already selected answers true
    // without notices.
    if (item && !state.find(item))
        return false;
    if (item == state.selected)
        return true;
    HTREEITEM old = state.selected;
    if (notifyTree(tree, TVN_SELCHANGINGW, cause, state.find(old), old, state.find(item), item))
        return false;
    if (TreeNode* was = state.find(old))
        was->state &= ~TVIS_SELECTED;
    state.selected = item;
    if (TreeNode* now = state.find(item)) {
        now->state |= TVIS_SELECTED;
        // Opens each closed ancestor so that the item has a row before treeEnsureVisible needs
        // one. treeExpand comes back to treeSelect only when collapsing, so the two do not chase
        // each other.
        for (HTREEITEM up = now->parent; up; up = state.nodes[up].parent)
            treeExpand(tree, state, up, TVE_EXPAND);
        treeEnsureVisible(tree, state, item);
    }
    // Looked up anew, because handlers run since the change may have deleted either item; a
    // missing one is left blank in the notice.
    notifyTree(tree, TVN_SELCHANGEDW, cause, state.find(old), old, state.find(item), item);
    InvalidateRect(tree, nullptr, TRUE);
    return true;
}

std::vector<std::pair<HTREEITEM, int>> treeRows(TreeViewState& state)
{
    std::vector<std::pair<HTREEITEM, int>> rows;
    // Walks depth first, which gives the order on screen; state.top is an index into it. The
    // lambda cannot name itself, so it is handed to itself as self. With A open over B and then C,
    // the rows are (A, 0), (B, 1), (C, 0).
    auto walk = [&](auto&& self, const std::vector<HTREEITEM>& items, int depth) -> void {
        for (HTREEITEM item : items) {
            rows.emplace_back(item, depth);
            const TreeNode& node = state.nodes[item];
            if (node.state & TVIS_EXPANDED)
                self(self, node.children, depth + 1);
        }
    };
    walk(walk, state.roots, 0);
    return rows;
}

LRESULT treeViewProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = extensionOf<TreeViewState>(tree);
    if (!state)
        return DefWindowProcW(tree, message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
    case WM_PAINT:
        paintControl(tree, paintTreeView);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_VSCROLL:
        result = treeViewInput(tree, *state, message, wParam, lParam);
        break;
    default:
        result = treeMessage(tree, *state, message, wParam, lParam);
        break;
    }
    // A handler reached from the message may have destroyed the tree, so the window is checked
    // before its scroll bar is touched.
    if (movesRows(message) && IsWindow(tree))
        treeUpdateScrollBar(tree, *state);
    return result;
}

}  // namespace platform::ui
