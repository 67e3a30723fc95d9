/*
 * Links the check tree to the feature page around it. A proposed state goes to the owner window as
 * a notification whose answer may replace it, and the state finally taken is announced with a
 * second code. The same availability test decides whether an item can be changed and whether it is
 * drawn greyed, so the two always agree.
 */
#include "source/kx/installer/pages/CFeatureTreeCtrl.h"

#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"

BEGIN_MESSAGE_MAP(CFeatureTreeCtrl, CZelCheckTriStateTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

Feature* CFeatureTreeCtrl::featureOf(const CTreeCtrl& tree, HTREEITEM item)
{
    // The item data is read back as a plain pointer, so whoever inserts an item must store a
    // Feature pointer or null there, and the feature must outlive the item.
    return item ? reinterpret_cast<Feature*>(tree.GetItemData(item)) : nullptr;
}

LRESULT CFeatureTreeCtrl::notifyOwner(UINT code, HTREEITEM item, UINT state)
{
    // A child window has no owner, so an embedded tree falls through to its parent. With neither,
    // the result 0 lies outside the states 1 to 3, and decideItemState then keeps the proposal.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner)
        owner = ::GetParent(m_hWnd);
    if (!owner)
        return 0;
    NMFEATURETREE notice {};
    notice.header.hwndFrom = m_hWnd;
    notice.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notice.header.code = code;
    notice.feature = featureOf(*this, item);
    notice.checked = state == kTreeChecked ? 1 : 0;
    // SendMessage returns after the receiver has handled the notice, which is why the notice can
    // live on the stack and the answer can be used at once.
    return ::SendMessageW(owner, WM_NOTIFY, notice.header.idFrom, reinterpret_cast<LPARAM>(&notice));
}

UINT CFeatureTreeCtrl::decideItemState(HTREEITEM item, UINT proposed)
{
    if (proposed == kTreePartlyChecked)
        return proposed;
    const LRESULT answer = notifyOwner(kFeatureTreeDecideCode, item, proposed);
    // An owner that ignores the code normally answers 0, which leaves the proposal alone. With 1
    // proposed, an answer of 2 gives state 2, while 0 or 7 gives 1.
    return answer >= kTreeChecked && answer <= kTreePartlyChecked ? static_cast<UINT>(answer) : proposed;
}

void CFeatureTreeCtrl::onItemStateChanged(HTREEITEM item, UINT state)
{
    if (state != kTreePartlyChecked)
        notifyOwner(kFeatureTreeChangedCode, item, state);
}

bool CFeatureTreeCtrl::isFeatureUnavailable(const Feature* feature) const
{
    // Until setLogic has supplied a logic, and for items without a feature, nothing counts as
    // unavailable.
    if (!logic_ || !feature)
        return false;
    if (!logic_->isFeatureAvailable(*feature))
        return true;
    return feature->isInstallAsAdmin() && !administrator_;
}

bool CFeatureTreeCtrl::isItemUnavailable(HTREEITEM item)
{
    return isFeatureUnavailable(featureOf(*this, item));
}

bool CFeatureTreeCtrl::isItemChangeable(HTREEITEM item)
{
    if (isItemUnavailable(item))
        return false;
    const Feature* feature = featureOf(*this, item);
    return !feature || feature->getPreselection() != FEATURE_REQUIRED;
}

void CFeatureTreeCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    // The subitem bit is masked out, so the prepaint stages of an item and of its subitems both
    // get the colours below. Other stages belong to the base class.
    if ((draw->nmcd.dwDrawStage & ~CDDS_SUBITEM) != CDDS_ITEMPREPAINT) {
        CZelCheckTriStateTreeCtrl::OnCustomDraw(header, result);
        return;
    }
    const auto* feature = reinterpret_cast<const Feature*>(draw->nmcd.lItemlParam);
    // This branch bypasses the base handler, so it has to set the whole result itself. The
    // post-paint request is then added to the result of either branch.
    if (feature && isFeatureUnavailable(feature)) {
        // Selected rows use their own pair of colours, so the selection stays visible on a greyed
        // feature.
        const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
        draw->clrText = getThemeColor(selected ? 12 : 30);
        draw->clrTextBk = getThemeColor(selected ? 11 : 2);
        *result = CDRF_NEWFONT;
    } else {
        CZelCheckTriStateTreeCtrl::OnCustomDraw(header, result);
    }
    *result |= CDRF_NOTIFYPOSTPAINT;
}
