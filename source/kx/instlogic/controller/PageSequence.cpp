/*
 * Keeps the ordered list of page ids for the wizard mode and the position of the page now shown.
 * setWizardMode rebuilds the list in two passes: buildPageList appends the standard pages from the
 * host's answers, then placeCustomPages inserts the project's own pages among them. next,
 * previous, jumpTo and resetTo move the position and tell the host to switch the page; the other
 * changes to the list leave the host untold. An id is meant to occur once in the list, since pages
 * are found by id.
 */
#include "source/kx/instlogic/controller/PageSequence.h"

#include <algorithm>

#include "source/kx/core/model/project/InstallData.h"

PageSequenceHost::~PageSequenceHost() = default;

PageSequence::PageSequence(PageSequenceHost& host) : host_(host) { }

PageSequence::~PageSequence() = default;

// An empty list answers PAGE_NONE, which setWizardMode takes to mean that there is no page to
// return to.
int PageSequence::getCurrentPageId() const
{
    return position_ < pages_.size() ? pages_[position_] : PAGE_NONE;
}

int PageSequence::getNextPageId() const
{
    if (pages_.empty())
        return PAGE_NONE;
    // On the last page this answers that page itself, not PAGE_NONE.
    return position_ + 1 < pages_.size() ? pages_[position_ + 1] : pages_.back();
}

CString PageSequence::getStepText() const
{
    const int current = getCurrentPageId();
    CString text;
    if (current == PAGE_TETHERING || current == PAGE_PREREQUISITES || wizardMode_ == WIZARD_MODE_NEWER_INSTALLER)
        return text;
    // The position counts from 0, so the first page is step 0 and the total is one less than the
    // list. With prerequisites, installation and end, the installation page shows "1/2" and the
    // end page "2/2".
    if (wizardMode_ == WIZARD_MODE_NEW_INSTALL)
        text.Format(u"%d/%d", static_cast<int>(position_), static_cast<int>(pages_.size()) - 1);
    else
        text.Format(u"%d", static_cast<int>(position_));
    return text;
}

std::shared_ptr<CustomPage> PageSequence::getCustomPage(int id) const
{
    const auto found = customPages_.find(id);
    return found == customPages_.end() ? nullptr : found->second;
}

void PageSequence::next()
{
    if (position_ + 1 >= pages_.size())
        return;
    ++position_;
    host_.switchPage(pages_[position_]);
}

void PageSequence::previous()
{
    if (position_ == 0 || pages_.empty())
        return;
    --position_;
    host_.switchPage(pages_[position_]);
}

void PageSequence::jumpTo(int id)
{
    const auto found = std::find(pages_.begin(), pages_.end(), id);
    if (found == pages_.end())
        return;
    position_ = static_cast<size_t>(found - pages_.begin());
    host_.switchPage(id);
}

void PageSequence::resetTo(int id)
{
    // With a single page in the list, next and previous do nothing. The wizard mode is kept, so
    // setting the same mode again does not bring the full list back.
    pages_.assign(1, id);
    position_ = 0;
    host_.switchPage(id);
}

void PageSequence::insertPage(int id)
{
    // A page already in the list keeps its place, even when it lies before the current one.
    if (std::find(pages_.begin(), pages_.end(), id) != pages_.end())
        return;
    if (position_ < pages_.size())
        pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(position_) + 1, id);
    else
        pages_.push_back(id);
}

void PageSequence::removePage(int id)
{
    const auto found = std::find(pages_.begin(), pages_.end(), id);
    if (found == pages_.end())
        return;
    // With position 3, removing index 1 moves the position to 2, which is still the same page.
    // Removing the current page leaves the position on the page that followed it, or on the new
    // last page.
    const size_t index = static_cast<size_t>(found - pages_.begin());
    pages_.erase(found);
    // Stay on the same page when one before it goes; never point past the list.
    if (index < position_)
        --position_;
    else if (position_ >= pages_.size())
        position_ = pages_.empty() ? 0 : pages_.size() - 1;
}

void PageSequence::setWizardMode(int mode)
{
    if (mode == wizardMode_)
        return;
    // Taken before the list is cleared, so that the user stays on the same page if the new list
    // has it; otherwise the position goes back to the start.
    const int remembered = getCurrentPageId();
    pages_.clear();
    // Set before the two passes, because appendInstallSetupPages and placeCustomPages read the
    // member.
    wizardMode_ = mode;
    buildPageList(mode);
    placeCustomPages();
    if (remembered != PAGE_NONE) {
        const auto found = std::find(pages_.begin(), pages_.end(), remembered);
        position_ = found == pages_.end() ? 0 : static_cast<size_t>(found - pages_.begin());
    } else if (position_ >= pages_.size()) {
        position_ = 0;
    }
}

void PageSequence::buildPageList(int mode)
{
    // With a configuration in use, a new installation or a change goes from the prerequisites
    // straight to the installation, without tethering or setup pages.
    const bool useConfig = host_.getOptions().configMode == CONFIG_MODE_USE;
    switch (mode) {
    case WIZARD_MODE_PREREQUISITES:
        if (!useConfig)
            append(PAGE_TETHERING);
        append(PAGE_PREREQUISITES);
        // Returns instead of breaking, so this mode gets no installation and end pages; the cases
        // that break get both.
        return;
    case WIZARD_MODE_NEW_INSTALL:
    case WIZARD_MODE_CHANGE:
    case WIZARD_MODE_CHANGE_DEVICE_INSTALL:
        if (!useConfig)
            append(PAGE_TETHERING);
        append(PAGE_PREREQUISITES);
        if (!useConfig)
            appendInstallSetupPages(mode == WIZARD_MODE_NEW_INSTALL);
        break;
    case WIZARD_MODE_UPDATE:
        append(PAGE_PREREQUISITES);
        append(PAGE_WELCOME);
        if (host_.hasEula() && !host_.isEulaAlreadyAccepted())
            append(PAGE_LICENSE);
        break;
    case WIZARD_MODE_ADD_REMOVE:
        append(PAGE_WELCOME);
        if (host_.hasEula())
            append(PAGE_LICENSE);
        append(PAGE_FEATURE_SELECTION);
        break;
    case WIZARD_MODE_UNINSTALL:
        append(PAGE_WELCOME);
        break;
    case WIZARD_MODE_NEWER_INSTALLER:
        append(host_.getOptions().updateMode == UPDATE_MODE_NEW_VERSION ? PAGE_PREREQUISITES : PAGE_NEW_VERSION);
        break;
    case WIZARD_MODE_REPAIR_BROKEN:
    case WIZARD_MODE_REPAIR:
        append(PAGE_PREREQUISITES);
        append(PAGE_WELCOME);
        if (host_.hasRedistributablesToInstall())
            append(PAGE_REDISTRIBUTABLES);
        break;
    case WIZARD_MODE_FULL_BACKUP:
        break;
    default:
        return;  // no pages
    }
    append(PAGE_INSTALLATION);
    append(PAGE_END);
}

// The pages between the prerequisites and the installation of a new installation (welcome after
// the new-version page) or of a change (welcome before it).
void PageSequence::appendInstallSetupPages(bool newInstall)
{
    const bool newerInstaller = host_.getInstalledVersionOrder() == 0 && host_.hasNewerInstaller();
    if (newInstall) {
        if (newerInstaller)
            append(PAGE_NEW_VERSION);
        append(PAGE_WELCOME);
    } else {
        append(PAGE_WELCOME);
        if (newerInstaller)
            append(PAGE_NEW_VERSION);
    }
    if (host_.hasEula())
        append(PAGE_LICENSE);
    const bool changeOfDeviceInstall = wizardMode_ == WIZARD_MODE_CHANGE_DEVICE_INSTALL;
    if (newInstall || changeOfDeviceInstall) {
        if (!host_.isDesktopTarget()) {
            append(PAGE_DEVICE_DESTINATION);
        } else if (newInstall) {
            const InstallData* project = host_.getInstallData();
            const WhichUsersChoice users =
                    project ? project->getProperties().getAskForWhichUsers() : WhichUsersChoice::Ask;
            // Without a project the user is asked. When the project has settled the choice, the
            // page is left out and the answer is stored in the host here, so building the list
            // also changes the host's state.
            if (users == WhichUsersChoice::Ask)
                append(PAGE_USERS);
            else
                host_.setForAllUsers(users == WhichUsersChoice::Everyone);
            append(PAGE_DESTINATION);
        } else {
            append(PAGE_DESTINATION);
        }
    }
    // A choosable feature brings the selection page and rules out the redistributables page here;
    // without one, only a change can get the redistributables page.
    if (host_.hasChoosableFeature())
        append(PAGE_FEATURE_SELECTION);
    else if (!newInstall && host_.hasRedistributablesToInstall())
        append(PAGE_REDISTRIBUTABLES);
}

void PageSequence::placeCustomPages()
{
    // Cleared before the early return, so that a mode without custom pages keeps none from the
    // mode before.
    customPages_.clear();
    const std::uint32_t modeBit = getCustomPageModeBit(wizardMode_);
    const InstallData* project = host_.getInstallData();
    if (modeBit == 0 || !project)
        return;
    const PlatformId platform = host_.getInstallerPlatformId();
    int nextId = PAGE_CUSTOM_FIRST;
    // Starting at PAGE_NONE lets the project place pages ahead of the first standard page.
    for (int anchor = PAGE_NONE; anchor <= PAGE_END; ++anchor) {
        if (anchor == PAGE_DEVICE_DESTINATION)
            continue;  // shares its name with PAGE_DESTINATION
        std::vector<CString> names;
        project->getPageSequence(getPageName(anchor), names);
        for (const CString& name : names) {
            // A name that is unknown or does not fit the mode or platform is passed over without
            // using up an id.
            const std::shared_ptr<CustomPage> page = project->findCustomPage(name);
            if (!page || !page->supportsMode(modeBit) || !page->supportsPlatform(platform))
                continue;
            // When the ids run out, the remaining custom pages are left out and those already
            // placed stay.
            if (nextId > PAGE_CUSTOM_LAST)
                return;
            // Before the first standard page that comes after the anchor, after the custom pages
            // already placed there.
            const auto before = std::find_if(pages_.begin(), pages_.end(),
                                             [anchor](int id) { return id <= PAGE_END && id > anchor; });
            // With welcome and license in the list and pages A and B anchored at welcome, A goes
            // before license, then B does too, which gives welcome, A, B, license. The anchor
            // itself need not be in the list, and with no later standard page the new one goes to
            // the end.
            pages_.insert(before, nextId);
            customPages_[nextId] = page;
            ++nextId;
        }
    }
}
