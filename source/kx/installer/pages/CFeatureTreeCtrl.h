// The feature page's tree: the toolkit's three-state check tree whose items carry the project's
// features. It asks its owner before each change of a check box and tells it after (WM_NOTIFY
// codes below), and greys out the features that cannot be chosen.
#pragma once

#include "platform/ui/controls/CommonControlsApi.h"
#include "source_vk/vkUiUtils/controls/CZelCheckTriStateTreeCtrl.h"

class Feature;
class PageFeatureSelectionLogic;

// Sent to the owner (else the parent) before an item takes a state other than partly checked: the
// answer 1, 2 or 3 is the state taken, any other keeps the proposal.
constexpr UINT kFeatureTreeDecideCode = 300;
// Sent after a click or the space key gave an item a state other than partly checked.
constexpr UINT kFeatureTreeChangedCode = 301;

struct NMFEATURETREE {
    NMHDR header;
    Feature* feature;  // the item's data
    BYTE checked;      // the state is 1, checked
};

class CFeatureTreeCtrl : public CZelCheckTriStateTreeCtrl {
public:
    CFeatureTreeCtrl() = default;
    ~CFeatureTreeCtrl() override = default;

    // The logic asked about each item's feature (not owned, null before the page has one), and
    // whether the installer runs with administrative rights.
    void setLogic(PageFeatureSelectionLogic* logic, bool administrator)
    {
        logic_ = logic;
        administrator_ = administrator;
    }
    static Feature* featureOf(const CTreeCtrl& tree, HTREEITEM item);

    UINT decideItemState(HTREEITEM item, UINT proposed) override;
    void onItemStateChanged(HTREEITEM item, UINT state) override;
    // Not an unavailable item and not a required feature.
    bool isItemChangeable(HTREEITEM item) override;
    // The feature's package cannot be had, or it needs administrative rights the installer lacks.
    bool isItemUnavailable(HTREEITEM item) override;

protected:
    // Unavailable features in the disabled colours; every item asks for its post-paint stage.
    void OnCustomDraw(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    LRESULT notifyOwner(UINT code, HTREEITEM item, UINT state);
    bool isFeatureUnavailable(const Feature* feature) const;

    PageFeatureSelectionLogic* logic_ = nullptr;
    bool administrator_ = false;
};
