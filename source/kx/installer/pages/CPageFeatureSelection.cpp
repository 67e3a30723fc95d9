/*
 * Lets the user choose features in a check tree and keeps the description, the space figure and
 * the buttons in step with the choice. The logic fills the tree between beginUpdate and endUpdate;
 * ready_ is false during that time, so check notices from a half-filled tree do not reach it. For
 * the user's changes, onDecideState asks about dependent features and can refuse, while
 * onStateChanged hands the new state to the logic, and selectionChanged draws what the logic
 * reports. The tree's items carry plain feature pointers, which items_ keeps alive and leads back
 * to shared ones.
 */
#include "source/kx/installer/pages/CPageFeatureSelection.h"

#include <algorithm>

#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/hal/HalStorage.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The requirement icons by screen type: QVGA, PPC and PPC Wide, IC.
constexpr ScreenIdTriple kOnlineIcons {225, 227, 226};
constexpr ScreenIdTriple kUnreachableIcons {232, 233, 231};
constexpr ScreenIdTriple kAdministratorIcons {239, 240, 228};

// Serves the tree and the dependency question alike, so a feature is named the same in both. A
// translated name of 300 characters is cut to its first 256.
CString itemText(const Feature& feature)
{
    CString text = xlateText(feature.getDisplayName());
    if (text.GetLength() > CPageFeatureSelection::kMaxItemText)
        text = text.Left(CPageFeatureSelection::kMaxItemText);
    return text;
}

UINT stateImage(UINT state)
{
    // A tree item keeps the index of its state image in bits 12 to 15 of its state, the part that
    // TVIS_STATEIMAGEMASK covers: index 2 becomes 0x2000.
    return state << 12;
}

// A missing control gives an empty rectangle at 0, 0, which the callers' arithmetic treats as
// having no height.
RECT controlRect(CWnd& page, UINT id)
{
    RECT rect {};
    if (HWND control = ::GetDlgItem(page.m_hWnd, static_cast<int>(id))) {
        ::GetWindowRect(control, &rect);
        // GetWindowRect answers in screen coordinates, while moveControl needs those of the page.
        page.ScreenToClient(&rect);
    }
    return rect;
}

// The height the text takes in the static when wrapped at its width, as the static draws it.
int wrappedTextHeight(HWND control, const CString& text, int width)
{
    // A height of 0 means that the text asks for no room, so fitDescription leaves the layout as
    // it is.
    if (!control || text.IsEmpty() || width <= 0)
        return 0;
    return windowTextExtent(control, nullptr, text, text.GetLength(), DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, width)
            .cy;
}

void moveControl(CWnd& page, UINT id, const RECT& rect)
{
    if (HWND control = ::GetDlgItem(page.m_hWnd, static_cast<int>(id)))
        ::MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

}  // namespace

DialogTemplateIds featureSelectionPageTemplates()
{
    return makeDialogTemplateIds(2120, 2119, 2122, 2121);
}

BEGIN_MESSAGE_MAP(CPageFeatureSelection, CWizardPage)
    ON_NOTIFY(TVN_SELCHANGEDW, CPageFeatureSelection::kTreeId, onSelectedItemChanged)
    ON_NOTIFY(kFeatureTreeDecideCode, CPageFeatureSelection::kTreeId, onDecideState)
    ON_NOTIFY(kFeatureTreeChangedCode, CPageFeatureSelection::kTreeId, onStateChanged)
END_MESSAGE_MAP()

CPageFeatureSelection::CPageFeatureSelection(PageFeatureSelectionLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, featureSelectionPageTemplates(), wizard)
{
}

CPageFeatureSelection::~CPageFeatureSelection()
{
    // The window is destroyed here, while tree_ and items_ still exist. In the base destructor
    // they would already be gone, and messages sent during the teardown would no longer reach this
    // class's handlers.
    if (m_hWnd)
        DestroyWindow();
}

PageFeatureSelectionLogic* CPageFeatureSelection::logic() const
{
    // The cast holds because the constructor accepts no other type of logic.
    return static_cast<PageFeatureSelectionLogic*>(getLogic());
}

void CPageFeatureSelection::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kTreeId, tree_);
    DDX_Control(exchange, kRequirementIconId, requirementIcon_);
}

BOOL CPageFeatureSelection::OnInitDialog()
{
    const BOOL result = CWizardPage::OnInitDialog();
    const bool administrator = getWizard() && getWizard()->getController().isAdministrator();
    // The tree gets its logic before the page registers as observer, so it is ready when the first
    // reports arrive.
    tree_.setLogic(logic(), administrator);
    startLogicReports([this] { logic()->setObserver(this); });
    return result;
}

void CPageFeatureSelection::beforeDestroy()
{
    // The logic may outlive the page (Cancel, the wizard's end): it must not report to it.
    stopLogicReports([this] { logic()->setObserver(nullptr); });
    // The tree was given the logic as well and has to let go of it for the same reason.
    tree_.setLogic(nullptr, false);
}

CString CPageFeatureSelection::getPageTitle()
{
    return xlateText(u"Select Features");
}

bool CPageFeatureSelection::isNextEnabled()
{
    return logic() && logic()->canGoNext();
}

CString CPageFeatureSelection::getNextCaption()
{
    // The redistributables page goes in or out first, so that "Install" shows when the
    // installation follows.
    if (logic())
        logic()->updateRedistributablesPage();
    return CWizardPage::getNextCaption();
}

bool CPageFeatureSelection::onNext()
{
    return logic() && logic()->checkSpace();
}

void CPageFeatureSelection::refreshPage()
{
    setItemText(kHeadingId, xlateText(u"Select the features setup will install."));
    setItemText(kDescriptionLabelId, xlateText(u"Description"));
    setItemText(kSpaceLabelId, xlateText(u"Space required:"));
    // Left empty until updateSummary writes the figures.
    setItemText(kSpaceId, u"");

    if (logic())
        logic()->applyDefaults();
    // Measures the descriptions of the features in items_, so it has to come after whatever fills
    // the tree.
    layoutDescription();
    if (HTREEITEM first = tree_.m_hWnd ? tree_.GetRootItem() : nullptr) {
        tree_.EnsureVisible(first);
        tree_.SelectItem(first);
    }
    // Called directly because the tree sends no selection notice when the item was selected
    // already. It also moves the description field to the rectangle just worked out, and clears
    // the field when nothing is selected.
    showItemInfo(tree_.m_hWnd ? tree_.GetSelectedItem() : nullptr);

    if (logic() && logic()->hasFailedFeatures() && getWizard())
        showMessageBox(m_hWnd,
                       u"Some features that previously were skipped due to an install/download failure are now "
                       u"preselected to be reinstalled.",
                       getTitle(getWizard()->getController(), false), MB_OK | MB_ICONINFORMATION);
    CWizardPage::refreshPage();
}

void CPageFeatureSelection::relayoutForScreen()
{
    // A new screen type brings its template's layout back: the description is fitted to it anew.
    const bool newLayout = getScreenType() != laidOutFor_;
    CWizardPage::relayoutForScreen();
    // For an unchanged screen type the fitted rectangles still hold. Recording them again would
    // start from the field as it stands, which showItemInfo may have stretched over the
    // requirement line.
    if (!newLayout)
        return;
    layoutDescription();
    showItemInfo(tree_.m_hWnd ? tree_.GetSelectedItem() : nullptr);
}

void CPageFeatureSelection::layoutDescription()
{
    laidOutFor_ = getScreenType();
    descriptionRect_ = controlRect(*this, kDescriptionId);
    // The second rectangle also covers the requirement line, for features that show none. With the
    // field from 100 to 140 and the line from 144 to 160, it runs from 100 to 160.
    extendedDescriptionRect_ = descriptionRect_;
    const RECT requirement = controlRect(*this, kRequirementId);
    if (requirement.bottom > extendedDescriptionRect_.bottom)
        extendedDescriptionRect_.bottom = requirement.bottom;
    fitDescription();
}

void CPageFeatureSelection::fitDescription()
{
    // The longest description the features have, wrapped at the field's width.
    HWND field = ::GetDlgItem(m_hWnd, static_cast<int>(kDescriptionId));
    int needed = 0;
    // Measures every feature and not just the selected one, so that the layout stays put while the
    // user moves through the tree.
    for (const auto& [key, entry] : items_) {
        CString description;
        bool notAvailable = false;
        bool online = false;
        bool administrator = false;
        if (logic() && entry.feature)
            logic()->getItemInfo(entry.feature, description, notAvailable, online, administrator);
        if (!description.IsEmpty())
            needed = std::max(needed, wrappedTextHeight(field, xlateText(description),
                                                        descriptionRect_.right - descriptionRect_.left));
    }
    // The field grows upwards, above the requirement line, into the tree, which scrolls; the tree
    // keeps at least half of its height.
    RECT tree = controlRect(*this, kTreeId);
    const int missing = needed - (descriptionRect_.bottom - descriptionRect_.top);
    // With a field 40 high, a text that needs 90 lacks 50; a tree 120 high may give up to 60, so
    // 50 is taken. A text that needs 130 lacks 90 and gets 60.
    const int taken = std::min(missing, (tree.bottom - tree.top) / 2);
    // Covers both a text that already fits, where the difference is zero or negative, and a
    // missing tree, which has no height to give.
    if (taken <= 0)
        return;
    tree.bottom -= taken;
    moveControl(*this, kTreeId, tree);
    // Only the recorded rectangles change here, both by the same amount. The field itself is moved
    // by showItemInfo, which therefore has to follow every fitting.
    descriptionRect_.top -= taken;
    extendedDescriptionRect_.top -= taken;
    RECT label = controlRect(*this, kDescriptionLabelId);
    OffsetRect(&label, 0, -taken);
    moveControl(*this, kDescriptionLabelId, label);
}

void CPageFeatureSelection::beginUpdate()
{
    // Cleared first, so that check notices raised while the tree is emptied and refilled are
    // ignored.
    ready_ = false;
    if (tree_.m_hWnd)
        tree_.DeleteAllItems();
    // Emptied after the tree: its items point to features that these entries keep alive, and
    // deleting items can still raise selection notices.
    items_.clear();
}

void CPageFeatureSelection::addFeatureItem(const std::shared_ptr<Feature>& parent,
                                           const std::shared_ptr<Feature>& feature, bool checked)
{
    if (!feature || !tree_.m_hWnd)
        return;
    // A parent that is null or not yet in the tree puts the feature at the top level, so parents
    // have to be added before their children.
    HTREEITEM parentItem = itemOf(parent.get());
    HTREEITEM item = tree_.InsertItem(itemText(*feature), parentItem ? parentItem : TVI_ROOT, TVI_LAST);
    if (!item)
        return;
    // The item holds a plain pointer that owns nothing; the entry stored in items_ below keeps the
    // feature alive for as long as the item can refer to it.
    tree_.SetItemData(item, reinterpret_cast<DWORD_PTR>(feature.get()));
    tree_.SetItemState(item, stateImage(checked ? kTreeChecked : kTreeUnchecked), TVIS_STATEIMAGEMASK);
    items_[feature.get()] = Entry {feature, item};
}

void CPageFeatureSelection::endFeatureItem(const std::shared_ptr<Feature>& feature, bool expanded)
{
    // Has to come after the feature's children were added, since expanding an item without
    // children has no effect.
    if (HTREEITEM item = itemOf(feature.get()))
        tree_.Expand(item, expanded ? TVE_EXPAND : TVE_COLLAPSE);
}

void CPageFeatureSelection::sortTopLevelChildren()
{
    // The top-level items stay in the order the logic added them; the sorting is applied to the
    // children of each.
    for (HTREEITEM top = tree_.GetRootItem(); top; top = tree_.GetNextSiblingItem(top))
        tree_.SortChildren(top);
}

void CPageFeatureSelection::endUpdate()
{
    if (tree_.m_hWnd) {
        sortTopLevelChildren();
        // The logic gives each feature its own selection: a group shows what its members hold.
        tree_.showParentStates();
    }
    // From here on the user's check changes reach the logic again.
    ready_ = true;
    updateSummary();
}

// Follows the logic's decision, for instance for a dependent feature that changed along with
// another. It sets the box and calls nothing on the logic itself.
void CPageFeatureSelection::selectionChanged(const std::shared_ptr<Feature>& feature, bool selected)
{
    HTREEITEM item = itemOf(feature.get());
    if (!item)
        return;
    tree_.SetItemState(item, stateImage(selected ? kTreeChecked : kTreeUnchecked), TVIS_STATEIMAGEMASK);
    // While the logic fills the tree the groups are shown once it is whole.
    if (ready_)
        tree_.showAncestorStates(item);
}

HTREEITEM CPageFeatureSelection::itemOf(const Feature* feature) const
{
    // The pointer serves as a key and is not followed, so a feature that has left the tree is
    // simply not found.
    auto it = feature ? items_.find(feature) : items_.end();
    return it == items_.end() ? nullptr : it->second.item;
}

// Turns the plain pointer of an item or a notice back into shared ownership, which keeps the
// feature alive during the calls to the logic. Null when the tree does not have it.
std::shared_ptr<Feature> CPageFeatureSelection::sharedFeature(const Feature* feature) const
{
    auto it = feature ? items_.find(feature) : items_.end();
    return it == items_.end() ? nullptr : it->second.feature;
}

void CPageFeatureSelection::updateSummary()
{
    PageFeatureSelectionLogic* pageLogic = logic();
    if (!pageLogic)
        return;
    setItemText(kSpaceId, translateAndFormat2("{1} of {2}", formatByteSize(pageLogic->getRequiredSpace(), 1, true),
                                              formatByteSize(pageLogic->getAvailableSpace(), 1, true)));
    // Collected before the caption is renewed, because getNextCaption has the logic put the
    // redistributables page in or out, and that decides what the button says.
    pageLogic->collectRequiredRedistributables();
    updateButtons();
    if (getWizard())
        getWizard()->updateCaption();
}

void CPageFeatureSelection::showItemInfo(HTREEITEM item)
{
    std::shared_ptr<Feature> feature = sharedFeature(CFeatureTreeCtrl::featureOf(tree_, item));
    CString description;
    bool notAvailable = false;
    bool online = false;
    bool administrator = false;
    // Without a feature the description stays empty and the flags false, so the calls below clear
    // the field and hide the requirement line.
    if (logic() && feature)
        logic()->getItemInfo(feature, description, notAvailable, online, administrator);

    const WCHAR* requirement = nullptr;
    ScreenIdTriple icons {};
    // One requirement is shown at most, and administrative rights go first, even for a feature
    // that also needs the Internet. An online feature that is not available reports the server as
    // unreachable; notAvailable without online shows nothing.
    if (administrator) {
        requirement = u"Requires administrative rights.";
        icons = kAdministratorIcons;
    } else if (online && !notAvailable) {
        requirement = u"Requires Internet connection";
        icons = kOnlineIcons;
    } else if (online) {
        requirement = u"Update server is unreachable";
        icons = kUnreachableIcons;
    }
    requirementBitmap_ = requirement ? pickForScreenType(icons) : 0;
    if (requirement) {
        setItemText(kRequirementId, xlateText(requirement));
        setStaticBitmap(kRequirementIconId, requirementBitmap_, SW_SHOW);
    } else {
        showItem(kRequirementIconId, SW_HIDE);
    }
    showItem(kRequirementId, requirement ? SW_SHOW : SW_HIDE);

    setItemText(kDescriptionId, description.IsEmpty() ? CString() : xlateText(description));
    // With no requirement to show, the description takes over that line's room as well.
    const RECT& rect = requirement ? descriptionRect_ : extendedDescriptionRect_;
    if (CWnd* control = getControl(kDescriptionId, false))
        control->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void CPageFeatureSelection::onSelectedItemChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    showItemInfo(tree_.GetSelectedItem());
}

void CPageFeatureSelection::onDecideState(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* notice = reinterpret_cast<const NMFEATURETREE*>(header);
    std::shared_ptr<Feature> feature = sharedFeature(notice->feature);
    if (!ready_ || !feature || !logic())
        return;
    const bool checking = notice->checked != 0;
    std::vector<std::shared_ptr<Feature>> changes;
    // Gathers the other features this change would affect, before anything is changed. When there
    // are none the user is not asked and the result stays 0.
    logic()->previewChanges(feature, checking, changes);
    if (changes.empty())
        return;
    CString names;
    int listed = 0;
    for (const auto& change : changes) {
        if (!change)
            continue;
        // With 25 changes the question lists 20 names and then "..."; with exactly 20 the dots do
        // not appear. Null entries are skipped without being counted.
        if (++listed > kMaxListedFeatures) {
            names += u"...\n";
            break;
        }
        names += itemText(*change) + u"\n";
    }
    const char* question =
            checking ? "In order to install this feature the following dependent features will also be "
                       "selected:\n\n{1}\nDo you want to continue?"
                     : "This feature is needed by the the following features:\n\n{1}\nDo you want to continue and "
                       "deselect also those features?";
    const CString caption = getWizard() ? getTitle(getWizard()->getController(), false) : CString();
    // On No the result is the state the box had before the click: a refused tick answers
    // kTreeUnchecked, a refused untick kTreeChecked. Otherwise it stays 0.
    if (showMessageBox(m_hWnd, translateAndFormat(question, names), caption, MB_YESNO | MB_ICONQUESTION) == IDNO)
        *result = checking ? kTreeUnchecked : kTreeChecked;
}

void CPageFeatureSelection::onStateChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* notice = reinterpret_cast<const NMFEATURETREE*>(header);
    std::shared_ptr<Feature> feature = sharedFeature(notice->feature);
    // While the tree is being filled the states come from the logic, so they are not handed back
    // to it.
    if (!ready_ || !feature || !logic())
        return;
    logic()->onFeatureChanged(feature, notice->checked != 0);
    // Follows the change, because the required space and the state of the Next button depend on
    // the new selection.
    updateSummary();
}
