/*
 * Asks the controller once, in the constructor, which newer installer is on offer, and answers the
 * page from that result. The atomic outlives the page objects, so it hands the choice from one to
 * the next.
 */
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"

#include <atomic>

#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The choice made last in this process; a new page starts from it.
std::atomic<std::uint8_t> lastNewVersionChoice {PageNewVersionLogic::kDownload};

}  // namespace

PageNewVersionLogic::PageNewVersionLogic(InstallerController& controller)
    : PageLogic(controller), choice_(lastNewVersionChoice.load())
{
    int index = 0;
    bool suits = false;
    if (!controller.getNewVersionInfo(newVersion_, index, suits)) {
        LogPrintf(u"The new-version page has no newer installer to offer");
        DBGCHK("");
    }
    canDownload_ = newVersion_ && suits;
    // The forced choice stays in this object and does not go through setChoice, so a download
    // chosen earlier is still remembered for a page that can offer one.
    if (!canDownload_)
        choice_ = kKeepCurrent;
}

PageNewVersionLogic::~PageNewVersionLogic() = default;

void PageNewVersionLogic::setChoice(std::uint8_t value)
{
    choice_ = value;
    lastNewVersionChoice = value;
}

void PageNewVersionLogic::getNewVersionText(CString& text) const
{
    text = newVersion_ ? versionToString(newVersion_->getVersion()) : CString();
}

bool PageNewVersionLogic::hasReleaseNotes() const
{
    return newVersion_ && !newVersion_->getReleaseNotes().IsEmpty();
}

CString PageNewVersionLogic::getReleaseNotes() const
{
    return newVersion_ ? newVersion_->getReleaseNotes() : CString();
}
