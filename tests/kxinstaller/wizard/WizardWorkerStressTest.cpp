// The wizard ends or changes page while the page's logic has a worker that reports to the page and
// asks the main thread: no round hangs (the logic's end joins its worker while serving what the
// worker sends), no report reaches a page that is gone, and every page and logic is released.
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "kxinstaller/wizard/WizardTestSupport.h"
#include "platform/ui/window/ThreadJoin.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

constexpr UINT kReportMessage = WM_APP + 40;
constexpr UINT kQuestionMessage = WM_APP + 41;

// Who hears the worker: the page, while it is there.
class WorkerObserver {
public:
    virtual ~WorkerObserver() = default;
    virtual void onReport(int count) = 0;
};

struct StressCounts {
    std::mutex lock;
    std::set<const WorkerObserver*> livePages;
    std::atomic<int> reportsToGonePages {0};
    std::atomic<int> reports {0};
    std::atomic<int> questions {0};
    std::atomic<int> logics {0};
};
StressCounts counts;

// Answers the workers' questions on the main thread, as a box would.
LRESULT questionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kQuestionMessage) {
        ++counts.questions;
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A logic whose worker reports and asks until the logic goes; its end joins the worker.
class WorkerLogic : public PageLogic {
public:
    WorkerLogic(InstallerController& controller, HWND asker) : PageLogic(controller), asker_(asker)
    {
        ++counts.logics;
        worker_ = std::thread([this] { run(); });
    }
    ~WorkerLogic() override
    {
        stop_ = true;
        platform::ui::joinServingSentMessages(worker_);
        --counts.logics;
    }
    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    // Waits for a report under way.
    void setObserver(WorkerObserver* observer)
    {
        std::lock_guard<std::mutex> lock(observerLock_);
        observer_ = observer;
    }

private:
    void run()
    {
        for (int i = 0; !stop_ && i < 200; ++i) {
            {
                std::lock_guard<std::mutex> lock(observerLock_);
                if (observer_)
                    observer_->onReport(i);
            }
            if (i % 4 == 0)
                SendMessageW(asker_, kQuestionMessage, 0, 0);
            std::this_thread::yield();
        }
    }

    HWND asker_;
    std::mutex observerLock_;
    WorkerObserver* observer_ = nullptr;
    std::atomic<bool> stop_ {false};
    std::thread worker_;
};

// A page that hears its logic's worker: the report is posted to its window, never waited for.
class ReportingPage : public TestPage, public WorkerObserver {
public:
    ReportingPage(int pageId, PageLogic* logic, CInstallerWizard* wizard, PageJournal& journal)
        : TestPage(pageId, logic, wizard, journal), worker_(dynamic_cast<WorkerLogic*>(logic))
    {
        {
            std::lock_guard<std::mutex> lock(counts.lock);
            counts.livePages.insert(this);
        }
        if (worker_)
            worker_->setObserver(this);
    }
    ~ReportingPage() override
    {
        stopHearing();
        std::lock_guard<std::mutex> lock(counts.lock);
        counts.livePages.erase(this);
    }
    void refreshPage() override
    {
        window_ = m_hWnd;
        TestPage::refreshPage();
    }
    // The page goes while its logic lives on: it stops hearing the worker first.
    void beforeDestroy() override
    {
        stopHearing();
        TestPage::beforeDestroy();
    }
    void onReport(int count) override
    {
        {
            std::lock_guard<std::mutex> lock(counts.lock);
            if (!counts.livePages.count(this))
                ++counts.reportsToGonePages;
        }
        ++counts.reports;
        if (HWND window = window_.load())
            PostMessageW(window, kReportMessage, static_cast<WPARAM>(count), 0);
    }

private:
    // After a page change the logic is gone already (its end joined the worker).
    void stopHearing()
    {
        window_ = nullptr;
        if (worker_ && isLogicCurrent())
            worker_->setObserver(nullptr);
        worker_ = nullptr;
    }

    WorkerLogic* worker_;
    std::atomic<HWND> window_ {nullptr};
};

class StressWizard : public TestWizard {
public:
    using TestWizard::TestWizard;

protected:
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        if (wizardPageName(pageId).IsEmpty())
            return nullptr;
        return std::make_unique<ReportingPage>(pageId, logic, this, journal());
    }
};

class WizardWorkerStress : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        asker_ = makeClassWindow(u"KxStressQuestions", questionProc, WS_POPUP);
        for (int id : {PAGE_WELCOME, PAGE_LICENSE, PAGE_END})
            setPageLogicMaker(id, [this](InstallerController& controller, int) {
                return std::make_unique<WorkerLogic>(controller, asker_);
            });
    }
    void TearDown() override
    {
        WizardFixture::TearDown();
        DestroyWindow(asker_);
    }
    HWND asker_ = nullptr;
};

TEST_F(WizardWorkerStress, EndingOrChangingPagesWhileAWorkerReportsAndAsksNeverHangsNorReportsToAGonePage)
{
    enum Way { NEXT_THEN_CANCEL, CANCEL, PAGE_ENDS, END_PAGE, COUNT };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Way way = static_cast<Way>(round % COUNT);
        journal_ = PageJournal();
        makeController(InstallerOptions());
        usePages(way == END_PAGE ? std::initializer_list<int> {PAGE_END}
                                 : std::initializer_list<int> {PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
        INT_PTR result = 0;
        {
            StressWizard wizard(options_, controller_, journal_);
            std::vector<Script::Step> steps;
            if (way == NEXT_THEN_CANCEL)
                steps.push_back([&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); });
            steps.push_back([&] {
                if (way == PAGE_ENDS)
                    wizard.getPageDialog()->getWizard()->endWizard(2);
                else if (way == END_PAGE)
                    wizard.PostMessage(kWizardNextPageMessage, 0, 0);
                else
                    wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            });
            Script script(std::move(steps));
            result = wizard.DoModal();
            EXPECT_EQ(wizard.openChildren(), 0);
        }
        EXPECT_EQ(result, way == END_PAGE ? IDOK : IDCANCEL);
        EXPECT_EQ(journal_.alive, 0);
        // The logic outlives the wizard; its end joins a worker that may still be asking.
        controller_.reset();
        EXPECT_EQ(counts.logics.load(), 0);
        if (HasFailure())
            break;
    }
    EXPECT_EQ(counts.reportsToGonePages.load(), 0);
    EXPECT_GT(counts.reports.load(), 0);
    EXPECT_GT(counts.questions.load(), 0);
}

}  // namespace
