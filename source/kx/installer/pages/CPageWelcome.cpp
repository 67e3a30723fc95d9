/*
 * Runs the welcome page, whose logic object decides between greeting a new installation and
 * offering maintenance actions. refreshPage asks the logic for the page kind and either shows the
 * restore controls or fills slots_, which showOptions puts on two option buttons. chosenAction_
 * follows the clicked button and drives the Next caption, while onNext reads the buttons
 * themselves and passes the action to the logic. Banner paths are shared by the pages of the
 * process behind a mutex. Captions that wrap push the controls below them down, measured from the
 * places remembered in places_.
 */
#include "source/kx/installer/pages/CPageWelcome.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/os/files/FileApi.h"
#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/TextViewerDlgs.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The banner files the logics wrote, by screen type: written once a process.
std::mutex bannerLock;
// Hands out the map itself, so a caller must hold bannerLock for as long as it uses the reference.
std::map<int, CString>& storedBanners()
{
    static std::map<int, CString> banners;
    return banners;
}

// The lock is held while the logic produces the file, so two callers cannot write it at once. The
// logic must not call storeBanner or forgetBanners from there, as the mutex is not recursive.
CString welcomeBannerPath(PageWelcomeLogic& logic, int screenType)
{
    std::lock_guard lock(bannerLock);
    auto& banners = storedBanners();
    auto found = banners.find(screenType);
    if (found != banners.end())
        return found->second;
    const CString path = logic.getWelcomeBanner(screenType);
    // An empty path is not kept, so the next call asks the logic again instead of remembering the
    // failure.
    if (!path.IsEmpty())
        banners[screenType] = path;
    return path;
}

// The test for INVALID_FILE_ATTRIBUTES is needed because that value has all bits set, the
// directory bit too: a missing folder would otherwise pass as existing.
bool folderExists(const CString& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.GetString());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

DialogTemplateIds welcomePageTemplates()
{
    // PPC, PPC Wide, QVGA, IC.
    return makeDialogTemplateIds(2103, 2104, 2101, 2102);
}

BEGIN_MESSAGE_MAP(CPageWelcome, CWizardPage)
ON_BN_CLICKED(kWelcomeFirstOptionId, onFirstOption)
ON_BN_CLICKED(kWelcomeSecondOptionId, onSecondOption)
ON_BN_CLICKED(kWelcomeDetailsId, onDetails)
ON_BN_CLICKED(kWelcomeRestoreId, onRestoreClicked)
ON_BN_CLICKED(kWelcomeBrowseId, onBrowse)
ON_CONTROL(EN_CHANGE, kWelcomePathEditId, onPathChanged)
END_MESSAGE_MAP()

CPageWelcome::CPageWelcome(PageWelcomeLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, welcomePageTemplates(), wizard)
{
}

// Replaces a path already kept. An empty one is kept as well, and welcomeBannerPath then returns
// it without asking the logic, which leaves the banner hidden.
void CPageWelcome::storeBanner(int screenType, const CString& path)
{
    std::lock_guard lock(bannerLock);
    storedBanners()[screenType] = path;
}

void CPageWelcome::forgetBanners()
{
    std::lock_guard lock(bannerLock);
    storedBanners().clear();
}

// Dereferences without a test, so a logic must be present. showBanner checks getLogic() before it
// comes here.
PageWelcomeLogic& CPageWelcome::logic() const
{
    return *static_cast<PageWelcomeLogic*>(getLogic());
}

void CPageWelcome::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kWelcomeTextId, text_);
    DDX_Control(exchange, kWelcomeFirstOptionId, firstOption_);
    DDX_Control(exchange, kWelcomeSecondOptionId, secondOption_);
    DDX_Control(exchange, kWelcomeWipeId, wipe_);
    DDX_Control(exchange, kWelcomeDetailsId, details_);
    DDX_Control(exchange, kWelcomeRestoreId, restore_);
    DDX_Control(exchange, kWelcomePathLabelId, pathLabel_);
    DDX_Control(exchange, kWelcomePathEditId, path_);
    DDX_Control(exchange, kWelcomeBrowseId, browse_);
}

BOOL CPageWelcome::OnInitDialog()
{
    // The template's placeholder gives the banner its place and id; the banner starts hidden.
    if (HWND placeholder = ::GetDlgItem(m_hWnd, kWelcomeBannerId)) {
        RECT rect {};
        ::GetWindowRect(placeholder, &rect);
        // GetWindowRect answers in screen coordinates, while a child window is placed in those of
        // its parent. The placeholder is destroyed before the banner is created so that two
        // controls never share the id.
        ScreenToClient(&rect);
        ::DestroyWindow(placeholder);
        if (banner_.create(this, rect, kWelcomeBannerId))
            banner_.ShowWindow(SW_HIDE);
    }
    return CWizardPage::OnInitDialog();
}

// flowOptions measures only when places_ is empty, so the clearing has to stand between the base
// class's new layout and that call. Otherwise the controls would go back to the places of the
// former template.
void CPageWelcome::relayoutForScreen()
{
    showBanner();
    CWizardPage::relayoutForScreen();
    places_.clear();  // the controls are back at the new template's places
    flowOptions();
}

// The options and the controls below them keep their template's places, except that an option whose
// caption is wider than the column (to the right edge of the welcome text) wraps it onto more lines
// and pushes what lies below it down by the height it gained: a caption never runs off the page.
void CPageWelcome::flowOptions()
{
    CWnd* text = getControl(kWelcomeTextId, false);
    if (!text)
        return;
    // Measured once per template, before anything has been moved. Measuring again after a flow
    // would take pushed places for the template's, and the shifts would add up with each refresh.
    if (places_.empty()) {
        const std::pair<UINT, CZelCheckRadioButton*> column[] = {
                {kWelcomeFirstOptionId, &firstOption_}, {kWelcomeSecondOptionId, &secondOption_}, {kWelcomeWipeId, &wipe_},
                {kWelcomeDetailsId, nullptr}, {kWelcomeRestoreId, &restore_},
                {kWelcomePathLabelId, nullptr}, {kWelcomePathEditId, nullptr},
                {kWelcomeBrowseId, nullptr}};
        for (const auto& [id, button] : column) {
            if (CWnd* control = getControl(id, false))
                places_.push_back({id, childRect(*control), button && button->m_hWnd ? button : nullptr});
        }
        // Going from top to bottom ensures that the growth of an option is recorded before the
        // controls under it are placed. The stable sort keeps controls with the same top in the
        // order of the column.
        std::stable_sort(places_.begin(), places_.end(),
                         [](const Place& a, const Place& b) { return a.rect.top < b.rect.top; });
    }
    const int right = childRect(*text).right;
    std::vector<std::pair<int, int>> grown;  // template bottom, height gained
    for (const Place& place : places_) {
        CWnd* control = getControl(place.id, false);
        if (!control)
            continue;
        // Adds up the growth of the options that ended at or above this control in the template.
        // If an option from 40 to 52 grew by 12, a control at 56 moves to 68, while one at 40
        // beside it stays, as 52 is not above it.
        int pushed = 0;
        for (const auto& [bottom, gained] : grown)
            pushed += bottom <= place.rect.top ? gained : 0;
        const int height = place.rect.bottom - place.rect.top;
        // The zero width and height are ignored because of SWP_NOSIZE.
        control->SetWindowPos(nullptr, place.rect.left, place.rect.top + pushed, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The style bit is read, not IsWindowVisible, which would also say no while the page
        // itself is hidden. A hidden option is not fitted and pushes nothing down.
        if (place.button && (place.button->GetStyle() & WS_VISIBLE)) {
            const SIZE size = place.button->fitCaptionWithin(right - place.rect.left, height);
            grown.emplace_back(place.rect.bottom, size.cy - height);
        }
    }
}

CString CPageWelcome::getPageTitle()
{
    switch (logic().getPageKind()) {
    case PageWelcomeLogic::kNewInstallation:
        return xlateText(u"Welcome");
    case PageWelcomeLogic::kUpdate:
        return xlateText(u"Update");
    case PageWelcomeLogic::kBrokenInstallation:
        return xlateText(u"Broken installation");
    default:
        return xlateText(u"Maintenance");
    }
}

CString CPageWelcome::getNextCaption()
{
    // chosenAction_ is 0 on a new installation, and so falls through to the caption of the base
    // class, as do the update and change actions.
    if (chosenAction_ == WIZARD_MODE_UNINSTALL)
        return xlateText(u"Uninstall");
    if (chosenAction_ == WIZARD_MODE_REPAIR_BROKEN || chosenAction_ == WIZARD_MODE_REPAIR)
        return xlateText(u"Repair");
    return CWizardPage::getNextCaption();
}

bool CPageWelcome::isNextEnabled()
{
    return logic().canGoNext();
}

bool CPageWelcome::isBackVisible()
{
    return logic().canGoBack();
}

bool CPageWelcome::pressBack()
{
    if (path_.m_hWnd && ::GetFocus() == path_.m_hWnd)
        return false;
    return CWizardPage::pressBack();
}

void CPageWelcome::setVisible(UINT id, bool visible)
{
    showItem(id, visible ? SW_SHOW : SW_HIDE);
}

// False for a control that does not exist, and also while the page around it is hidden, since
// IsWindowVisible looks at the parents too.
bool CPageWelcome::isVisible(UINT id)
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    return control && ::IsWindowVisible(control);
}

void CPageWelcome::refreshPage()
{
    // The wizard mode is refreshed before anything is read, because fillMaintenanceSlots chooses
    // the preselected action from it.
    logic().refreshWizardMode();
    const int kind = logic().getPageKind();
    setVisible(kWelcomeDetailsId, kind == PageWelcomeLogic::kBrokenInstallation);
    if (kind == PageWelcomeLogic::kNewInstallation) {
        refreshNewInstallation();
    } else {
        for (UINT id : {kWelcomeRestoreId, kWelcomePathLabelId, kWelcomePathEditId, kWelcomeBrowseId})
            setVisible(id, false);
        showOptions(fillMaintenanceSlots(kind));
    }
    showBanner();
    // Has to follow the filling of the page: it measures the captions and looks at which options
    // are visible, and both are settled just above.
    flowOptions();
    updateButtons();
    CWizardPage::refreshPage();
}

// Hides the option buttons, and onNext takes the hidden first option as the sign that there is no
// action to choose. The restore controls appear together, or not at all when the project does not
// allow a restore.
void CPageWelcome::refreshNewInstallation()
{
    InstallerController& controller = getWizard()->getController();
    setVisible(kWelcomeFirstOptionId, false);
    setVisible(kWelcomeSecondOptionId, false);
    setVisible(kWelcomeWipeId, false);
    chosenAction_ = 0;
    CString text = translateAndFormat2("The {1} wizard will install {2} on your computer.", getTitle(controller, false),
                                       getProgramName(controller));
    text += u"\n";
    const bool offered = logic().isRestoreFromBackupAllowed();
    for (UINT id : {kWelcomeRestoreId, kWelcomePathLabelId, kWelcomePathEditId, kWelcomeBrowseId})
        setVisible(id, offered);
    if (offered) {
        text += xlateText(u"To restore your settings and jobs select the option below.");
        const bool restore = logic().getFullBackupMode();
        restore_.SendMessage(BM_SETCHECK, restore ? BST_CHECKED : BST_UNCHECKED, 0);
        // The path can be edited only while the restore option is checked, but it is filled in
        // either way.
        enableRestoreControls(restore);
        path_.SetWindowText(logic().getFullBackupPath());
        // The caret is put at the end and scrolled into view, so a long path shows its file name
        // instead of its beginning.
        const int length = path_.GetWindowTextLength();
        path_.SendMessage(EM_SETSEL, length, length);
        path_.SendMessage(EM_SCROLLCARET, 0, 0);
    } else {
        text += xlateText(u"Click Next to continue.");
    }
    setItemText(kWelcomeTextId, text);
}

// Slots 0 and 1 are what showOptions puts on the buttons; slot 2 is a spare place that is not
// shown. A third action gets onto the page through the swap at the end.
int CPageWelcome::fillMaintenanceSlots(int kind)
{
    const int mode = logic().getWizardMode();
    const bool update = logic().canUpdate();
    InstallerController& controller = getWizard()->getController();
    const Slot uninstall {WIZARD_MODE_UNINSTALL, xlateText(u"Uninstall the program"), false};
    // Clears what an earlier refresh left, since an action of 0 is what marks a slot as empty.
    slots_ = {};
    int preselected = WIZARD_MODE_UNINSTALL;
    if (kind == PageWelcomeLogic::kUpdate) {
        setItemText(kWelcomeTextId, translateAndFormat("Welcome to the {1} setup update program. This program lets "
                                                       "you update or, modify the current installation.",
                                                       getProgramName(controller)));
        slots_[0] = {WIZARD_MODE_UPDATE, xlateText(u"Update installed features"), !update};
        slots_[1] = {WIZARD_MODE_ADD_REMOVE, xlateText(u"Add/Remove optional features"), !update};
        preselected = mode == WIZARD_MODE_UPDATE ? WIZARD_MODE_UPDATE : WIZARD_MODE_ADD_REMOVE;
    } else if (kind == PageWelcomeLogic::kBrokenInstallation) {
        const bool repair = logic().canRepair();
        const char* pattern = repair ? "{1} installation is broken: some files are missing. {2} can repair your "
                                       "installation."
                                     : "{1} installation is broken: some files are missing. {2} isn't able to "
                                       "repair your installation.";
        setItemText(kWelcomeTextId, translateAndFormat2(pattern, getProgramName(controller), getTitle(controller, false)));
        // Slot 1 stays empty here, so the swap below moves the uninstallation from slot 2 onto the
        // second button.
        slots_[0] = {WIZARD_MODE_REPAIR_BROKEN, xlateText(u"Repair the program"), !repair};
        slots_[2] = uninstall;
        preselected = repair ? WIZARD_MODE_REPAIR_BROKEN : WIZARD_MODE_UNINSTALL;
    } else {
        setItemText(kWelcomeTextId, translateAndFormat("Welcome to the {1} setup maintenance program. This program "
                                                       "lets you modify the current installation.",
                                                       getProgramName(controller)));
        const int change = mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL ? WIZARD_MODE_CHANGE_DEVICE_INSTALL
                                                                     : WIZARD_MODE_CHANGE;
        slots_[0] = {change, xlateText(u"Change"), !update};
        // Repair needs the plain maintenance kind as well as the permission to change; other kinds
        // that end up in this branch do not get it.
        const bool repairOffered = kind == PageWelcomeLogic::kMaintenance && logic().canChange();
        if (repairOffered)
            slots_[1] = {WIZARD_MODE_REPAIR, xlateText(u"Repair"), false};
        slots_[2] = uninstall;
        // With updating possible, anything but an uninstallation run preselects the change action.
        // Without it that button is disabled, so the choice is between repair and uninstallation.
        // For example, in uninstallation mode with repair offered, the slots change, repair,
        // uninstall become change, uninstall, repair, and repair is not shown.
        if (update)
            preselected = mode == WIZARD_MODE_UNINSTALL ? WIZARD_MODE_UNINSTALL : change;
        else
            preselected = mode == WIZARD_MODE_REPAIR && repairOffered ? WIZARD_MODE_REPAIR : WIZARD_MODE_UNINSTALL;
    }
    // The third action takes the second button when that is empty, and also when it is the one
    // preselected: an uninstallation run must show the button it is to press.
    if (slots_[1].action == 0 || (slots_[2].action == preselected && slots_[0].action != preselected))
        std::swap(slots_[1], slots_[2]);
    return preselected;
}

// Shows the first two slots and checks the preselected one. chosenAction_ is set here as well,
// because setting a check by message does not go through chooseOption.
void CPageWelcome::showOptions(int preselected)
{
    chosenAction_ = preselected;
    const bool wipeAllowed = getWizard()->getController().getInstallData()->getProperties().isWipeAllowed();
    bool wipeShown = false;
    const UINT buttons[] = {kWelcomeFirstOptionId, kWelcomeSecondOptionId};
    for (size_t i = 0; i < 2; ++i) {
        const Slot& slot = slots_[i];
        if (slot.action == 0) {
            setVisible(buttons[i], false);
            continue;
        }
        setItemText(buttons[i], slot.caption);
        setVisible(buttons[i], true);
        enableItem(buttons[i], !slot.disabled);
        ::SendDlgItemMessageW(m_hWnd, buttons[i], BM_SETCHECK,
                              slot.action == preselected ? BST_CHECKED : BST_UNCHECKED, 0);
        // The wipe box belongs to the uninstallation, so it appears only if one of the buttons
        // offers that, the project allows wiping and the first slot is not a change of the device
        // installation.
        if (slot.action == WIZARD_MODE_UNINSTALL)
            wipeShown = slots_[0].action != WIZARD_MODE_CHANGE_DEVICE_INSTALL && wipeAllowed;
    }
    setVisible(kWelcomeWipeId, wipeShown);
    // The box stays visible but disabled while another action is chosen; chooseOption switches it
    // with each click.
    enableItem(kWelcomeWipeId, preselected == WIZARD_MODE_UNINSTALL);
}

// Keeps the stored action in step with the clicked button. The buttons are updated last, since the
// Next caption is derived from it. An index outside the slots throws, as at() checks it.
void CPageWelcome::chooseOption(size_t button)
{
    chosenAction_ = slots_.at(button).action;
    enableItem(kWelcomeWipeId, chosenAction_ == WIZARD_MODE_UNINSTALL);
    updateButtons();
}

void CPageWelcome::enableRestoreControls(bool enable)
{
    for (UINT id : {kWelcomePathLabelId, kWelcomePathEditId, kWelcomeBrowseId})
        enableItem(id, enable);
}

// The logic gets the new mode first, because isNextEnabled asks the logic and not the check box.
void CPageWelcome::onRestoreClicked()
{
    const bool restore = isItemChecked(kWelcomeRestoreId);
    logic().setFullBackupMode(restore);
    enableRestoreControls(restore);
    updateButtons();
}

// Each change of the text goes straight to the logic, so the stored path matches the edit and Next
// can be judged at once. A single-line edit also sends EN_CHANGE for text set by code, so this can
// run in the middle of a refresh.
void CPageWelcome::onPathChanged()
{
    CString text;
    path_.GetWindowText(text);
    logic().setFullBackupPath(text);
    updateButtons();
}

void CPageWelcome::onBrowse()
{
    CString current;
    path_.GetWindowText(current);
    CString folder;
    CString proposed;
    if (!current.IsEmpty()) {
        folder = getFolderPath(current);
        proposed = current;
        // If the folder of the typed path is gone, both proposals are dropped and the dialog opens
        // without a start folder or file name.
        if (!folderExists(folder)) {
            folder.Empty();
            proposed.Empty();
        }
    }
    const CString filter = xlateText(u"Full backup files") + u" (*.7z)|";
    const CString title = xlateText(u"Select a full backup");
    // The dialog receives raw pointers into these strings, so title, filter, folder and proposed
    // must live until DoModal has returned.
    OpenFileDlgBase dialog(true, this, title.GetString(), filter.GetString(), 0,
                           folder.IsEmpty() ? nullptr : folder.GetString(), nullptr,
                           proposed.IsEmpty() ? nullptr : proposed.GetString(), 0, nullptr,
                           static_cast<int>(OpenFileDlgBase::CHOOSE_FILE));
    // The page's window may have been destroyed while the dialog ran its message loop, and path_
    // cannot be filled then.
    if (dialog.DoModal() != IDOK || !m_hWnd)
        return;
    CString chosen = dialog.getPath();
    chosen.Replace(u"/", u"\\");
    // The logic is not told here: the new path reaches it through onPathChanged.
    path_.SetWindowText(chosen);
    const int length = path_.GetWindowTextLength();
    path_.SendMessage(EM_SETSEL, length, length);
}

void CPageWelcome::onDetails()
{
    CString text;
    logic().getMissingFilesText(text);
    CDetailsDlg dialog(&text, this);
    dialog.DoModal();
}

// Does nothing if the banner window could not be created or there is no logic. A running banner is
// stopped before the path for the current screen type is added, and without a path the window is
// hidden.
void CPageWelcome::showBanner()
{
    if (!banner_.m_hWnd || !getLogic())
        return;
    const CString path = welcomeBannerPath(logic(), getScreenType());
    banner_.stopBanners();
    if (path.IsEmpty()) {
        banner_.ShowWindow(SW_HIDE);
        return;
    }
    banner_.addBanner(path, CString());
    banner_.startBanners(1000);
    banner_.ShowWindow(SW_SHOW);
}

// Returning false keeps the user on the page: when the backup is not accepted, no option is
// checked or the uninstallation is not confirmed. The mode is handed to the logic only after these
// tests, so a refusal leaves it as it was.
bool CPageWelcome::onNext()
{
    if (!logic().validateFullBackup())
        return false;
    if (!isVisible(kWelcomeFirstOptionId))
        return true;
    int action = 0;
    if (isItemChecked(kWelcomeFirstOptionId))
        action = slots_[0].action;
    else if (isItemChecked(kWelcomeSecondOptionId))
        action = slots_[1].action;
    if (action == 0)
        return false;
    if (action != WIZARD_MODE_UNINSTALL) {
        logic().selectWizardMode(action);
        return true;
    }
    InstallerController& controller = getWizard()->getController();
    if (showMessageBox(m_hWnd, xlateText(u"Do you want to completely remove the selected application and all of its features?"),
                       getTitle(controller, true), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The wipe counts only if its box is also visible, because a box can keep its check after it
    // was hidden.
    logic().selectUninstall(isItemChecked(kWelcomeWipeId) && isVisible(kWelcomeWipeId));
    return true;
}
