// Moving through the wizard's pages, gated by the page now shown; the run without windows that
// walks the same pages; and the script events handed to the project's custom actions.
#include <cstdio>

#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkutils/CultureTable.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The language a run without windows always speaks when the culture table knows it.
constexpr std::uint16_t kSilentLanguage = 1030;

}  // namespace

bool InstallerController::goNext()
{
    return movePage(true);
}

bool InstallerController::goBack()
{
    return movePage(false);
}

bool InstallerController::movePage(bool forward)
{
    PageLogic* page = getCurrentPage();
    if (page == nullptr) {
        DBGCHK("");
        return false;
    }
    if (!(forward ? page->canGoNext() : page->canGoBack()))
        return false;
    if (forward)
        pageSequence_->next();
    else
        pageSequence_->previous();
    return true;
}

bool InstallerController::fireEvent(const CString& name)
{
    // Without custom actions nothing is bound to any event.
    return initHooks_.runEvent ? initHooks_.runEvent(name) : true;
}

int InstallerController::runSilent(const std::shared_ptr<InstallerController>& controller)
{
    InstallerController& run = *controller;
    CString owner;
    const int ownership = run.checkOwnership(owner);
    if (ownership == 1 || ownership == 2) {
        LogFailureReason(u"The installation requires administrative rights");
        std::fputs("Error - The installation requires administrative rights\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    const bool update = run.options_.updateMode != UPDATE_MODE_NONE;
    run.useOnlineFeatures_ = update;
    run.offline_ = !update;
    const int row = FindCultureByLcid(kSilentLanguage);
    if (row >= 0)
        run.setLanguage(kSilentLanguage, getCultureEntry(static_cast<unsigned>(row))->languageName);

    for (;;) {
        PageLogic* page = run.getCurrentPage();
        if (page == nullptr) {
            LogFailureReason(u"Silent run: no current page");
            return 0;
        }
        const int pageId = run.pageSequence_->getCurrentPageId();
        if (!page->runUnattended()) {
            LogFailureReason(u"Silent run: page %d failed", pageId);
            return 0;
        }
        if (pageId == PAGE_END) {
            const int result = run.getInstallResult();
            if (result != kResultSuccess && result != kResultNothingChanged) {
                // A step that failed named its cause already; this line stands in only when none did.
                LogFailureReason(u"Silent run: the installation ended with result %d", result);
                return 0;
            }
            if (run.getRestoreResult() == kRestoreFailed) {
                // The installation is done, the user's data is not back: no success to report.
                LogFailureReason(u"Silent run: some files of the full backup couldn't be restored");
                return 0;
            }
            if (run.getWizardMode() == WIZARD_MODE_NEWER_INSTALLER)
                return run.launchInstallerCopy() ? 1 : 0;
            return 1;
        }
        const size_t position = run.pageSequence_->getPosition();
        if (!run.goNext())
            return 0;
        // A sequence that ends before the end page would be walked forever.
        if (run.pageSequence_->getPosition() == position) {
            LogFailureReason(u"Silent run: the pages end at page %d", pageId);
            return 0;
        }
    }
}
