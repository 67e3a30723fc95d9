/*
 * Chooses the logic of a page id in three steps: a maker installed by setPageLogicMaker, then the
 * id's own logic from makeOwnPageLogic, then a plain logic that always goes forward. Installed
 * makers live in one table shared by the whole process.
 */
#include "source/kx/instlogic/controller/PageLogicTable.h"

#include <array>

#include "source/kx/instlogic/controller/PageLogicFactory.h"
#include "source/kx/instlogic/controller/WizardPages.h"

namespace {

// The page until its own logic is installed.
class PlainPageLogic : public PageLogic {
public:
    PlainPageLogic(InstallerController& controller, bool canGoBack) : PageLogic(controller), canGoBack_(canGoBack) { }
    bool canGoNext() override { return true; }
    bool canGoBack() override { return canGoBack_; }

private:
    bool canGoBack_;
};

// Indexed by the page id itself, which is why it has one slot more than the last id. Being a local
// static, it is built on first use.
std::array<PageLogicMaker, PAGE_CUSTOM_LAST + 1>& pageLogicMakers()
{
    static std::array<PageLogicMaker, PAGE_CUSTOM_LAST + 1> makers;
    return makers;
}

bool isKnownPageId(int pageId)
{
    return pageId >= PAGE_TETHERING && pageId <= PAGE_CUSTOM_LAST;
}

}  // namespace

std::unique_ptr<PageLogic> makePageLogic(InstallerController& controller, int pageId)
{
    // Checked before the table is indexed, as a negative id would become a huge index in the cast.
    if (!isKnownPageId(pageId))
        return nullptr;
    if (const PageLogicMaker& maker = pageLogicMakers()[static_cast<size_t>(pageId)])
        return maker(controller, pageId);
    if (std::unique_ptr<PageLogic> own = makeOwnPageLogic(controller, pageId))
        return own;
    const bool noWayBack = pageId == PAGE_TETHERING || pageId == PAGE_PREREQUISITES || pageId == PAGE_INSTALLATION ||
                           pageId == PAGE_END;
    return std::make_unique<PlainPageLogic>(controller, !noWayBack);
}

bool setPageLogicMaker(int pageId, PageLogicMaker maker)
{
    if (!isKnownPageId(pageId))
        return false;
    pageLogicMakers()[static_cast<size_t>(pageId)] = std::move(maker);
    return true;
}
