// The page switch: the logic made for each page id, the order of leaving and entering, ids that
// do not exist, the leave step when the controller goes, and the page scripts of custom pages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/controller/PageLogicTable.h"
#include "source/kx/instlogic/controller/WizardPages.h"

namespace {

// Writes "make <id>", "leave <id>" and "gone <id>" into the shared journal.
class JournalPageLogic : public PageLogic {
public:
    JournalPageLogic(InstallerController& controller, int id, std::vector<std::string>& journal)
        : PageLogic(controller), id_(id), journal_(journal)
    {
        journal_.push_back("make " + std::to_string(id_));
    }
    ~JournalPageLogic() override { journal_.push_back("gone " + std::to_string(id_)); }
    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    void onLeave() override { journal_.push_back("leave " + std::to_string(id_)); }

private:
    int id_;
    std::vector<std::string>& journal_;
};

class ControllerPageSwitch : public ::testing::Test {
protected:
    ~ControllerPageSwitch() override
    {
        for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
    }
    void journalPages(std::initializer_list<int> ids)
    {
        for (int id : ids)
            setPageLogicMaker(id, [this](InstallerController& controller, int pageId) {
                return std::make_unique<JournalPageLogic>(controller, pageId, journal);
            });
    }

    ArchiveDevice device;
    std::vector<std::string> journal;
};

}  // namespace

TEST_F(ControllerPageSwitch, EveryPageIdGetsALogicAndOnlyTheLastPagesBarTheWayBack)
{
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    EXPECT_EQ(controller.getCurrentPage(), nullptr);
    for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id) {
        SCOPED_TRACE(id);
        controller.switchPage(id);
        ASSERT_NE(controller.getCurrentPage(), nullptr);
        // Pages that let the run on only once their work is done: the prerequisites page after
        // the target passed its checks, the licence page once a licence is accepted.
        const bool gated = id == PAGE_PREREQUISITES || id == PAGE_LICENSE;
        EXPECT_EQ(controller.getCurrentPage()->canGoNext(), !gated);
        const bool noWayBack =
                id == PAGE_TETHERING || id == PAGE_PREREQUISITES || id == PAGE_INSTALLATION || id == PAGE_END;
        EXPECT_EQ(controller.getCurrentPage()->canGoBack(), !noWayBack);
        EXPECT_EQ(controller.getCurrentPage()->runUnattended(), true);
    }
}

TEST_F(ControllerPageSwitch, TheNewLogicIsMadeAfterTheOldOneLeftAndBeforeItGoes)
{
    journalPages({PAGE_FEATURE_SELECTION, PAGE_INSTALLATION});
    {
        InstallerController controller(InstallerOptions(), device.hal, device.hal);
        controller.switchPage(PAGE_FEATURE_SELECTION);
        controller.switchPage(PAGE_INSTALLATION);
        controller.switchPage(PAGE_INSTALLATION);  // the same page again gets a fresh logic
        // Pages that do not exist change nothing, and the current page is not left for them.
        for (int id : {0, -1, 23, 1000})
            controller.switchPage(id);
        EXPECT_EQ(journal, (std::vector<std::string> {"make 9", "leave 9", "make 11", "gone 9", "leave 11", "make 11",
                                                      "gone 11"}));
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string> {"leave 11", "gone 11"})) << "the controller leaves its page";
}

TEST_F(ControllerPageSwitch, PageScriptsAnswerThroughExecOrExecEx)
{
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    controller.switchPage(PAGE_CUSTOM_FIRST);
    PageLogic& page = *controller.getCurrentPage();
    const struct {
        const char* name;
        const char16_t* script;
        bool result;
        const char16_t* message;
    } cases[] = {
            {"exec runs and leaves its message", u"function exec() end", true, u"Script not executed"},
            {"exec wins over execEx", u"function exec() end function execEx() return 3, 'no' end", true,
             u"Script not executed"},
            {"execEx with code 0", u"function execEx() return 0, 'whatever' end", true, u"Ok"},
            {"execEx with another code", u"function execEx() return 3, 'Port busy' end", false, u"Port busy"},
            {"a failing exec falls back to execEx", u"function exec() error('x') end function execEx() return 0 end",
             true, u"Ok"},
            {"neither function", u"x = 1", false, u"Script not executed"},
            {"a script that does not compile", u"function (", false, u"Script not loaded"},
            {"a script that fails while loading", u"error('at load')", false, u"Script not loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString message = u"untouched";
        EXPECT_EQ(page.runPageScript(c.script, message), c.result);
        EXPECT_EQ(message, CString(c.message));
    }
}
