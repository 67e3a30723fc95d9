/*
 * Runs a tree whose item boxes show checked, unchecked or partly checked. A click on a box or the
 * space key posts kTreeToggleMessage; OnToggle then works out a proposal, has decideItemState
 * settle it and hands the item to propagate. That pushes the state down through pushDown, corrects
 * the item from what its subtree took, and climbs through adjustAncestors. The check states live
 * in the items' state-image bits, which stateOf and setState read and write.
 */
#include "source_vk/vkUiUtils/controls/CZelCheckTriStateTreeCtrl.h"

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The partly checked box by screen type: QVGA, VGA class, IC.
constexpr ScreenIdTriple kPartlyCheckedBitmap {15752, 15753, 15754};

}  // namespace

IMPLEMENT_DYNAMIC(CZelCheckTriStateTreeCtrl, CZelTreeCtrl)

BEGIN_MESSAGE_MAP(CZelCheckTriStateTreeCtrl, CZelTreeCtrl)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
    ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnKeyDown)
    ON_MESSAGE(kTreeToggleMessage, OnToggle)
END_MESSAGE_MAP()

void CZelCheckTriStateTreeCtrl::PreSubclassWindow()
{
    CZelTreeCtrl::PreSubclassWindow();
    buildStateImages();
}

int CZelCheckTriStateTreeCtrl::OnCreate(LPCREATESTRUCTW)
{
    if (Default() == -1)
        return -1;
    buildStateImages();
    return 0;
}

void CZelCheckTriStateTreeCtrl::buildStateImages()
{
    if (stateImagesMade_)
        return;
    if (stateImages_.GetSafeHandle() || !::IsWindow(m_hWnd)) {
        DBGCHK("");
        return;
    }
    CBitmap checked;
    CBitmap unchecked;
    CBitmap partly;
    CBitmap empty;
    const bool loaded = loadCheckMarkBitmap(checked, kCheckMarkChecked) && loadCheckMarkBitmap(unchecked, 0) &&
                        loadResourceBitmap(partly, pickForScreenType(kPartlyCheckedBitmap));
    BITMAP size {};
    if (!loaded || checked.GetBitmap(&size) == 0 || size.bmWidth <= 0 || size.bmHeight <= 0) {
        DBGCHK("");
        return;
    }
    HDC screen = ::GetDC(nullptr);
    for (CBitmap* mark : {&checked, &unchecked, &partly})
        fitBitmapToWidth(*mark, size.bmWidth, size.bmHeight, screen);
    const bool madeEmpty = makeThemedBitmap(size.bmWidth, size.bmHeight, screen, empty);
    ::ReleaseDC(nullptr, screen);
    if (!madeEmpty || !stateImages_.Create(size.bmWidth, size.bmHeight, ILC_COLORDDB, 4, 0)) {
        DBGCHK("");
        return;
    }
    // The order gives each picture its index, which must match the check state constants: 0 empty,
    // 1 checked, 2 unchecked, 3 partly checked.
    for (CBitmap* image : {&empty, &checked, &unchecked, &partly})
        stateImages_.Add(image, static_cast<CBitmap*>(nullptr));
    SetImageList(&stateImages_, TVSIL_STATE);
    // Set last, so that a build that failed to load its pictures can be tried again by a later
    // call.
    stateImagesMade_ = true;
}

BOOL CZelCheckTriStateTreeCtrl::OnClick(NMHDR*, LRESULT*)
{
    const DWORD position = GetMessagePos();
    POINT point {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ::ScreenToClient(m_hWnd, &point);
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // A hit beside the box toggles nothing. Posting lets the tree finish this click, including its
    // own advance of the box under TVS_CHECKBOXES, before OnToggle reads the state.
    if (item && (flags & TVHT_ONITEMSTATEICON))
        PostMessage(kTreeToggleMessage, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(item));
    return FALSE;  // the parent is told of the click too
}

void CZelCheckTriStateTreeCtrl::OnDoubleClick(NMHDR*, LRESULT* result)
{
    // Handled: a double-click neither expands nor collapses the item.
    *result = 1;
}

void CZelCheckTriStateTreeCtrl::OnKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey != VK_SPACE)
        return;
    if (HTREEITEM item = GetSelectedItem())
        PostMessage(kTreeToggleMessage, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(item));
}

LRESULT CZelCheckTriStateTreeCtrl::OnToggle(WPARAM, LPARAM lParam)
{
    auto* item = reinterpret_cast<HTREEITEM>(lParam);
    // The item may have been deleted since the request was posted (handles are never reused).
    TVITEMW fields {};
    fields.mask = TVIF_HANDLE | TVIF_STATE;
    fields.hItem = item;
    if (!item || !GetItem(&fields))
        return 0;
    // Without TVS_CHECKBOXES the tree does not advance the state image itself.
    if (!(GetStyle() & TVS_CHECKBOXES)) {
        // One step round the cycle 1, 2, 3, 1: a checked item goes to 2, an unchecked one to 3, a
        // partly checked one to 4 and so back to 1. The choice below reads this advanced value, so
        // an unchecked item arrives as 3 and is proposed checked.
        const UINT next = stateOf(item) + 1;
        setState(item, next > kTreePartlyChecked ? kTreeChecked : next);
    }
    playClickSound();
    SelectItem(item);

    const UINT state = stateOf(item);
    // A partly checked item arrives here as 1. If it has an unavailable descendant it is proposed
    // unchecked, so that a further click can clear it instead of asking for checked again.
    UINT proposed = state;
    if (isItemUnavailable(item))
        proposed = kTreeUnchecked;
    else if (state == kTreeChecked)
        proposed = hasUnavailableDescendant(item) ? kTreeUnchecked : kTreeChecked;
    else if (state == kTreeUnchecked)
        proposed = isItemChangeable(item) ? kTreeUnchecked : kTreeChecked;
    else if (state == kTreePartlyChecked)
        proposed = kTreeChecked;

    const UINT decided = decideItemState(item, proposed);
    setState(item, decided);
    propagate(item);
    // The state reported is the decided one, even where propagate has since turned the item partly
    // checked.
    onItemStateChanged(item, decided);
    return 0;
}

// Sets an item from code: decideItemState is not asked about the item itself, though pushDown asks
// it about descendants, and onItemStateChanged is not called.
void CZelCheckTriStateTreeCtrl::setCheck(HTREEITEM item, UINT state)
{
    if (isItemUnavailable(item)) {
        setState(item, kTreeUnchecked);
        return;
    }
    if (!isItemChangeable(item))
        return;
    setState(item, state);
    propagate(item);
}

void CZelCheckTriStateTreeCtrl::showParentStates()
{
    combineSubtrees(GetRootItem());
}

void CZelCheckTriStateTreeCtrl::showAncestorStates(HTREEITEM item)
{
    if (item)
        adjustAncestors(item);
}

void CZelCheckTriStateTreeCtrl::combineSubtrees(HTREEITEM first)
{
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        if (HTREEITEM child = GetChildItem(item)) {
            // Children are combined before their parent, because combineChildren reads just the
            // direct children and relies on them already showing their own subtrees. Items without
            // children keep their state.
            combineSubtrees(child);
            setState(item, combineChildren(item));
        }
    }
}

UINT CZelCheckTriStateTreeCtrl::decideItemState(HTREEITEM item, UINT proposed)
{
    HWND owner = ownerWindow();
    if (!owner)
        return proposed;
    const LRESULT answer = ::SendMessageW(owner, kTreeDecideStateMessage, static_cast<WPARAM>(proposed),
                                          static_cast<LPARAM>(GetItemData(item)));
    return answer >= kTreeChecked && answer <= kTreePartlyChecked ? static_cast<UINT>(answer) : proposed;
}

void CZelCheckTriStateTreeCtrl::onItemStateChanged(HTREEITEM item, UINT state)
{
    if (HWND owner = ownerWindow())
        ::PostMessageW(owner, kTreeStateChangedMessage, static_cast<WPARAM>(state),
                       static_cast<LPARAM>(GetItemData(item)));
}

bool CZelCheckTriStateTreeCtrl::isItemChangeable(HTREEITEM)
{
    return true;
}

bool CZelCheckTriStateTreeCtrl::isItemUnavailable(HTREEITEM)
{
    return false;
}

UINT CZelCheckTriStateTreeCtrl::stateOf(HTREEITEM item) const
{
    // The state-image index sits in bits 12 to 15 of the item state, so partly checked, 3, is
    // stored as 0x3000.
    return GetItemState(item, TVIS_STATEIMAGEMASK) >> 12;
}

void CZelCheckTriStateTreeCtrl::setState(HTREEITEM item, UINT state)
{
    if (stateOf(item) != state)
        SetItemState(item, state << 12, TVIS_STATEIMAGEMASK);
}

bool CZelCheckTriStateTreeCtrl::hasUnavailableDescendant(HTREEITEM item)
{
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (isItemUnavailable(child) || hasUnavailableDescendant(child))
            return true;
    }
    return false;
}

void CZelCheckTriStateTreeCtrl::propagate(HTREEITEM item)
{
    const UINT state = stateOf(item);
    // Partly checked is not handed down, since it stands for children that differ; the ancestors
    // are still adjusted.
    if (state != kTreePartlyChecked) {
        bool someChecked = false;
        bool someUnchecked = false;
        pushDown(item, state, &someChecked, &someUnchecked);
        // An unchecked item stays unchecked whatever its children ended with.
        if (state == kTreeChecked && someUnchecked)
            setState(item, someChecked ? kTreePartlyChecked : kTreeUnchecked);
    }
    adjustAncestors(item);
}

void CZelCheckTriStateTreeCtrl::pushDown(HTREEITEM item, UINT state, bool* someChecked, bool* someUnchecked)
{
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        // An unchangeable child shields its whole subtree: nothing below it is visited, and it
        // counts neither as checked nor as unchecked.
        if (!isItemChangeable(child))
            continue;
        bool childChecked = false;
        bool childUnchecked = false;
        // The subtree goes first, since the child's own state may have to give way to what came
        // out below it. With one leaf decided 1 and another 2, both flags come back set and the
        // child takes 3.
        pushDown(child, state, &childChecked, &childUnchecked);
        UINT taken = decideItemState(child, state);
        // A child with children shows what its subtree ended with, as the item itself does: mixed
        // is partly checked, and a checked child none of whose subtree stayed checked is unchecked.
        if (ItemHasChildren(child)) {
            if (childChecked && childUnchecked)
                taken = kTreePartlyChecked;
            else if (taken == kTreeChecked && childUnchecked)
                taken = kTreeUnchecked;
        }
        setState(child, taken);
        *someChecked = *someChecked || childChecked || taken == kTreeChecked;
        *someUnchecked = *someUnchecked || childUnchecked || taken == kTreeUnchecked;
    }
}

void CZelCheckTriStateTreeCtrl::adjustAncestors(HTREEITEM item)
{
    bool first = true;
    bool previousPartly = false;
    for (HTREEITEM parent = GetParentItem(item); parent; parent = GetParentItem(parent)) {
        // The parent of an item that has just become partly checked is partly checked too,
        // whatever its other children show, so they need not be read.
        const UINT state = !first && previousPartly ? kTreePartlyChecked : combineChildren(parent);
        // The climb stops at the first ancestor that already shows the right state, as nothing
        // changes for those above it. This relies on the ancestors having agreed with their
        // children beforehand.
        if (state == stateOf(parent))
            return;
        setState(parent, state);
        previousPartly = state == kTreePartlyChecked;
        first = false;
    }
}

UINT CZelCheckTriStateTreeCtrl::combineChildren(HTREEITEM item) const
{
    UINT combined = 0;
    // The states combine as bits: 1 | 2 gives 3, so checked and unchecked children make partly
    // checked and the loop can stop. A child without a box, 0, adds nothing.
    for (HTREEITEM child = GetChildItem(item); child && combined != kTreePartlyChecked;
         child = GetNextSiblingItem(child))
        combined |= stateOf(child);
    return combined == 0 ? kTreeUnchecked : combined;
}

HWND CZelCheckTriStateTreeCtrl::ownerWindow() const
{
    // A child window has no owner, so its parent is taken instead.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return owner ? owner : ::GetParent(m_hWnd);
}
