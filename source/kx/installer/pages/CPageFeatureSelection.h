// The feature selection page: the project's features in a three-state check tree that the logic
// fills, the selected feature's description with what it needs, and the space the selection
// requires against the space available.
#pragma once

#include <map>
#include <memory>

#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/pages/CFeatureTreeCtrl.h"
#include "source/kx/instlogic/pages/FeatureTreeObserver.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"

class PageFeatureSelectionLogic;

DialogTemplateIds featureSelectionPageTemplates();

class CPageFeatureSelection : public CWizardPage, public FeatureTreeObserver {
public:
    static constexpr UINT kHeadingId = 1018;
    static constexpr UINT kTreeId = 1017;
    static constexpr UINT kDescriptionLabelId = 1092;
    static constexpr UINT kDescriptionId = 1093;
    static constexpr UINT kSpaceLabelId = 1021;
    static constexpr UINT kSpaceId = 1022;
    static constexpr UINT kRequirementId = 1094;
    static constexpr UINT kRequirementIconId = 1072;
    // Longest item text: a feature's name beyond it is cut.
    static constexpr int kMaxItemText = 256;
    // Most features a dependency question lists; the rest are given as "...".
    static constexpr int kMaxListedFeatures = 20;

    CPageFeatureSelection(PageFeatureSelectionLogic* logic, CInstallerWizard* wizard);
    ~CPageFeatureSelection() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void relayoutForScreen() override;
    void beforeDestroy() override;
    bool isNextEnabled() override;
    CString getNextCaption() override;
    CString getPageTitle() override;
    bool onNext() override;

    // FeatureTreeObserver, on the main thread.
    void beginUpdate() override;
    void addFeatureItem(const std::shared_ptr<Feature>& parent, const std::shared_ptr<Feature>& feature,
                        bool checked) override;
    void endFeatureItem(const std::shared_ptr<Feature>& feature, bool expanded) override;
    void endUpdate() override;
    void selectionChanged(const std::shared_ptr<Feature>& feature, bool selected) override;

    CFeatureTreeCtrl& tree() { return tree_; }
    // The item of the feature, null when the tree has none.
    HTREEITEM itemOf(const Feature* feature) const;
    // The bitmap the requirement icon shows (0 when none).
    UINT requirementBitmap() const { return requirementBitmap_; }

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void onSelectedItemChanged(NMHDR* header, LRESULT* result);
    void onDecideState(NMHDR* header, LRESULT* result);
    void onStateChanged(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        std::shared_ptr<Feature> feature;
        HTREEITEM item = nullptr;
    };
    void updateSummary();
    // Records the description's two rectangles from the template's layout and fits them.
    void layoutDescription();
    // Makes room for the longest description above the requirement line, from the tree.
    void fitDescription();
    void showItemInfo(HTREEITEM item);
    std::shared_ptr<Feature> sharedFeature(const Feature* feature) const;
    void sortTopLevelChildren();
    PageFeatureSelectionLogic* logic() const;

    CFeatureTreeCtrl tree_;
    CZelBitmapStatic requirementIcon_ {false};  // the page keeps the pictures
    std::map<const Feature*, Entry> items_;
    bool ready_ = true;
    RECT descriptionRect_ {};
    RECT extendedDescriptionRect_ {};
    UINT requirementBitmap_ = 0;
    ScreenType laidOutFor_ {};  // the screen type whose template the description was fitted to
};
