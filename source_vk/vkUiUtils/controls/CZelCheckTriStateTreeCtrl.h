// The toolkit's tree with three-state check boxes: checking or unchecking an item applies to its
// subtree, and every ancestor shows whether its subtree is all checked, all unchecked or mixed.
// The owner may change each proposed state, and is told of each change, through the hooks below;
// a derived tree overrides them. User-interface thread only.
#pragma once

#include "platform/ui/mfc/CImageList.h"
#include "source_vk/vkUiUtils/ZelTreeCtrl.h"

// Check states, the items' state-image indexes.
constexpr UINT kTreeCheckNone = 0;
constexpr UINT kTreeChecked = 1;
constexpr UINT kTreeUnchecked = 2;
constexpr UINT kTreePartlyChecked = 3;

// Sent to the owner before an item takes a state: wParam the proposed state, lParam the item's
// data; an answer of 1, 2 or 3 is the state taken, any other keeps the proposal.
constexpr UINT kTreeDecideStateMessage = 0x8AF2;
// Posted to the owner after a click or the space key changed an item: wParam the state, lParam
// the item's data.
constexpr UINT kTreeStateChangedMessage = 0x8AF1;
// The toggle the tree posts to itself: wParam the control id, lParam the item.
constexpr UINT kTreeToggleMessage = WM_USER + 1;

class CZelCheckTriStateTreeCtrl : public CZelTreeCtrl {
    DECLARE_DYNAMIC(CZelCheckTriStateTreeCtrl)
public:
    CZelCheckTriStateTreeCtrl() = default;
    ~CZelCheckTriStateTreeCtrl() override = default;

    // An unavailable item becomes unchecked and nothing else changes; a changeable one takes the
    // state and the tree is adjusted from it; an unchangeable one is left alone.
    void setCheck(HTREEITEM item, UINT state);
    // Every item with children shows what its children hold (checked, unchecked or partly
    // checked), deepest first: for a tree filled item by item with the states of their own.
    void showParentStates();
    // The item's ancestors show what their children hold, after the item's state was set alone.
    void showAncestorStates(HTREEITEM item);

    // The state the item is to take: by default the owner's answer to kTreeDecideStateMessage.
    virtual UINT decideItemState(HTREEITEM item, UINT proposed);
    // After a toggle: by default kTreeStateChangedMessage is posted to the owner.
    virtual void onItemStateChanged(HTREEITEM item, UINT state);
    virtual bool isItemChangeable(HTREEITEM item);
    virtual bool isItemUnavailable(HTREEITEM item);

protected:
    void PreSubclassWindow() override;
    int OnCreate(LPCREATESTRUCTW create);
    BOOL OnClick(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnKeyDown(NMHDR* header, LRESULT* result);
    LRESULT OnToggle(WPARAM id, LPARAM item);

    DECLARE_MESSAGE_MAP()

private:
    // Empty, checked, unchecked and partly checked on theme colour 2, once per window.
    void buildStateImages();
    UINT stateOf(HTREEITEM item) const;
    void setState(HTREEITEM item, UINT state);
    bool hasUnavailableDescendant(HTREEITEM item);
    // Pushes the item's state down and adjusts its ancestors.
    void propagate(HTREEITEM item);
    void pushDown(HTREEITEM item, UINT state, bool* someChecked, bool* someUnchecked);
    void adjustAncestors(HTREEITEM item);
    void combineSubtrees(HTREEITEM first);
    UINT combineChildren(HTREEITEM item) const;
    HWND ownerWindow() const;

    CImageList stateImages_;
    bool stateImagesMade_ = false;
};
