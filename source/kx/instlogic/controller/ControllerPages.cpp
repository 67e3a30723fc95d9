// The controller's pages: the page sequence's questions answered from the run, the switch from one
// page logic to the next, and the licence the pages show.
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/controller/PageLogicTable.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/PageSequenceHost.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Lets the page sequence ask its questions without knowing the controller. It holds only a
// reference, so the controller has to outlive it.
class ControllerPageHost : public PageSequenceHost {
public:
    explicit ControllerPageHost(InstallerController& controller) : controller_(controller) { }

    const InstallerOptions& getOptions() const override { return controller_.getOptions(); }
    const InstallData* getInstallData() const override { return controller_.getInstallData().get(); }
    bool hasEula() const override { return controller_.hasEula(); }
    bool isEulaAlreadyAccepted() const override { return controller_.isEulaAlreadyAccepted(); }
    bool hasChoosableFeature() const override { return controller_.hasFeatureToChoose(); }
    // Only the yes or no is passed on; the version details the controller fills in are dropped.
    bool hasNewerInstaller() override
    {
        std::shared_ptr<BulletinVersion> version;
        int index = 0;
        bool exact = false;
        return controller_.getNewVersionInfo(version, index, exact);
    }
    int getInstalledVersionOrder() const override { return controller_.getInstalledVersionOrder(); }
    bool hasRedistributablesToInstall() override { return controller_.hasRedistributablesToInstall(); }
    bool isDesktopTarget() const override { return controller_.isDesktopTarget(); }
    void setForAllUsers(bool forAllUsers) override { controller_.setForAllUsers(forAllUsers); }
    PlatformId getInstallerPlatformId() const override { return controller_.getInstallerPlatformId(); }
    void switchPage(int pageId) override { controller_.switchPage(pageId); }

private:
    InstallerController& controller_;
};

}  // namespace

// The host has to be made first, as the sequence is built on it. Both are kept as members so that
// the host stays alive as long as the sequence uses it.
void InstallerController::createPageMembers()
{
    pageHost_ = std::make_shared<ControllerPageHost>(*this);
    pageSequence_ = std::make_shared<PageSequence>(*pageHost_);
}

InstallerController::CurrentPage::CurrentPage() = default;

// A page still open at the end is left like any other. The destructor's body runs before its
// members are destroyed, so the logic still exists when onLeave is called.
InstallerController::CurrentPage::~CurrentPage()
{
    if (logic)
        logic->onLeave();
}

// Leaves the current page, makes the logic of the next and puts it in place. After the swap the
// old logic is held by the local pointer and is destroyed on return, when currentPage_ already has
// the new one.
void InstallerController::switchPage(int pageId)
{
    // An unknown id is refused before the current page is left, so that it is never left twice.
    if (pageId < PAGE_TETHERING || pageId > PAGE_CUSTOM_LAST) {
        LogPrintf(u"Page %d does not exist", pageId);
        reportDbgChk("InstallerController.cpp", __LINE__, "");
        return;
    }
    if (currentPage_.logic)
        currentPage_.logic->onLeave();
    std::unique_ptr<PageLogic> next = makePageLogic(*this, pageId);
    // The new logic is made while the old one still exists, and replaces it.
    std::swap(currentPage_.logic, next);
}

// Gives the licence for the current language, or null when the project has no licence node. The
// answer can therefore change with each setLanguage.
std::shared_ptr<Feature> InstallerController::findEula() const
{
    const auto node = installData_->findNode(u"extradata/eula");
    return node ? node->findSubFeatureForLocale(languageId_) : nullptr;
}

std::shared_ptr<Feature> InstallerController::getInstalledEula() const
{
    return installedLog_ ? installedLog_->getEula() : nullptr;
}

// Name, language and digest must agree, so a licence whose digest has changed has to be accepted
// again. Two absent licences do not count as the same.
bool InstallerController::isSameEula(const std::shared_ptr<Feature>& a, const std::shared_ptr<Feature>& b)
{
    return a && b && a->getName().CompareNoCase(b->getName()) == 0 && a->getLocaleId() == b->getLocaleId() &&
           a->getDigest() == b->getDigest();
}

// Carries an earlier acceptance over from the installed log. The project's own feature is stored
// and not the log's, because refreshAcceptedEula later checks it against the current selection.
// Without a match acceptedEula_ stays as it is.
void InstallerController::adoptInstalledEula()
{
    const auto current = findEula();
    if (getInstalledEula() && isSameEula(getInstalledEula(), current))
        acceptedEula_ = current;
}
