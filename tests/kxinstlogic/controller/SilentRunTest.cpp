// Moving between pages and the run without windows: the pages walked in their order, a page's
// leave event before the next page's enter event, the end page's result, and the language a
// silent run always speaks.
#include <algorithm>
#include <string>
#include <vector>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/instlogic/controller/PageLogicTable.h"

namespace {

// What the recording pages saw, in order.
struct PageJournal {
    std::vector<std::string> events;
    int failingPage = 0;    // this page's unattended work fails
    int installResult = 0;  // set by the installation page
};

// A page that announces itself as a script event when it is made and left, and records its
// unattended work.
class RecordingPage : public PageLogic {
public:
    RecordingPage(InstallerController& controller, int pageId, PageJournal& journal)
        : PageLogic(controller), pageId_(pageId), journal_(journal)
    {
        controller.fireEvent(eventName("ENTER"));
    }
    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    void onLeave() override { getController().fireEvent(eventName("EXIT")); }
    bool runUnattended() override
    {
        journal_.events.push_back("run " + std::to_string(pageId_));
        if (pageId_ == PAGE_INSTALLATION)
            getController().setInstallResult(journal_.installResult);
        return pageId_ != journal_.failingPage;
    }

private:
    CString eventName(const char* what) const
    {
        CString name;
        name.Format(u"%d-%hs", pageId_, what);
        return name;
    }

    int pageId_;
    PageJournal& journal_;
};

// Installs recording pages for every id and brings the plain ones back at the end.
class RecordingPages {
public:
    explicit RecordingPages(PageJournal& journal)
    {
        for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, [&journal](InstallerController& controller, int pageId) {
                return std::make_unique<RecordingPage>(controller, pageId, journal);
            });
    }
    ~RecordingPages()
    {
        for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, nullptr);
    }
    RecordingPages(const RecordingPages&) = delete;
    RecordingPages& operator=(const RecordingPages&) = delete;
};

// A new installation decided for a Win32 target, its events recorded into the journal.
std::shared_ptr<InstallerController> decidedRun(ControllerDevice& device, PageJournal& journal,
                                                const InstallerOptions& options = {})
{
    std::shared_ptr<InstallerController> controller = device.makeController(options);
    controller->getInitHooks().runEvent = [&journal](const CString& name) {
        journal.events.push_back(std::string(name.str().begin(), name.str().end()));
        return true;
    };
    int code = -1;
    EXPECT_TRUE(controller->initialize(code));
    controller->decideWizardMode(false);
    journal.events.clear();
    return controller;
}

}  // namespace

TEST(SilentRun, WalksThePagesToTheEndWithLeaveBeforeEnter)
{
    PageJournal journal;
    RecordingPages pages(journal);
    ControllerDevice device;
    auto controller = decidedRun(device, journal);
    const std::vector<int> list = controller->getPageSequence().getPages();
    ASSERT_EQ(controller->getPageSequence().getCurrentPageId(), PAGE_PREREQUISITES);
    ASSERT_EQ(list.back(), PAGE_END);

    EXPECT_EQ(InstallerController::runSilent(controller), 1);
    std::vector<std::string> expected;
    bool started = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == PAGE_PREREQUISITES)
            started = true;
        if (!started)
            continue;
        expected.push_back("run " + std::to_string(list[i]));
        if (i + 1 < list.size()) {
            expected.push_back(std::to_string(list[i]) + "-EXIT");
            expected.push_back(std::to_string(list[i + 1]) + "-ENTER");
        }
    }
    EXPECT_EQ(journal.events, expected);
    // Whatever language was chosen before, a silent run speaks Danish.
    EXPECT_EQ(controller->getLanguageId(), 1030);
    EXPECT_EQ(controller->getLanguageName(), u"Danish");
    EXPECT_TRUE(controller->isOffline());
}

TEST(SilentRun, TheEndPageAndAFailingPageDecideTheResult)
{
    struct Case {
        const char* what;
        int installResult;
        int failingPage;
        int expected;
    };
    const Case cases[] = {
            {"installed", InstallerController::kResultSuccess, 0, 1},
            {"nothing changed counts as success", InstallerController::kResultNothingChanged, 0, 1},
            {"a failed installation", InstallerController::kResultFailed, 0, 0},
            {"a cancelled installation", InstallerController::kResultCancelled, 0, 0},
            {"a page that fails its work", InstallerController::kResultSuccess, PAGE_WELCOME, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageJournal journal;
        journal.installResult = c.installResult;
        journal.failingPage = c.failingPage;
        RecordingPages pages(journal);
        ControllerDevice device;
        auto controller = decidedRun(device, journal);
        EXPECT_EQ(InstallerController::runSilent(controller), c.expected);
        if (c.failingPage != 0) {
            EXPECT_EQ(journal.events.back(), "run " + std::to_string(c.failingPage));
        }
    }
}

TEST(SilentRun, AProgramOwnedByAnotherUserStopsBeforeTheFirstPage)
{
    PageJournal journal;
    RecordingPages pages(journal);
    ControllerDevice device;
    device.writeInstalledLog({.owner = u"alice"});
    InstallerOptions options;
    options.silent = true;
    auto controller = decidedRun(device, journal, options);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(InstallerController::runSilent(controller), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error - The installation requires administrative rights\n");
    EXPECT_TRUE(journal.events.empty());
}

TEST(SilentRun, MovingIsGatedByThePageNowShown)
{
    ControllerDevice device;
    auto controller = device.makeController();
    EXPECT_FALSE(controller->goNext());  // no page yet
    EXPECT_FALSE(controller->goBack());
    int code = -1;
    ASSERT_TRUE(controller->initialize(code));
    controller->decideWizardMode(false);
    auto& sequence = controller->getPageSequence();
    // The prerequisites page never goes back, and goes on only once its checks passed; the page
    // after it goes back.
    EXPECT_FALSE(controller->goBack());
    EXPECT_FALSE(controller->goNext());
    const auto& pages = sequence.getPages();
    const auto prerequisites = std::find(pages.begin(), pages.end(), PAGE_PREREQUISITES);
    ASSERT_TRUE(prerequisites != pages.end() && prerequisites + 1 != pages.end());
    const int second = *(prerequisites + 1);
    // At the last page a move forward is allowed and goes nowhere.
    sequence.jumpTo(PAGE_END);
    EXPECT_TRUE(controller->goNext());
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_END);
    sequence.jumpTo(second);
    EXPECT_TRUE(controller->goBack());
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_PREREQUISITES);
}
