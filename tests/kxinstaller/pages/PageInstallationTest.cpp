// The installation progress page in the wizard over the real page logic: the run's reports, made
// in order on the run's own thread, against what the page shows and posts; Cancel and its
// question; the end of the run with and without the end page; and rounds of leaving the page
// while its run reports. No report ever makes a window call from the run's thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "kxinstaller/InstallerDialogsTestSupport.h"
#include "kxinstaller/pages/PageTestSupport.h"
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/installer/WizardQuestions.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/window/MessageApi.h"
#include "source/kx/installer/pages/CPageInstallation.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

// Hands the run's thread one turn at a time and waits for it to finish each.
class Turns {
public:
    // On the run's thread: waits for turn `n`; false when the test stopped the run instead.
    bool waitFor(int n)
    {
        std::unique_lock lock(mutex_);
        started_ = true;
        signal_.wait(lock, [&] { return given_ >= n || stopped_; });
        return !stopped_;
    }
    void finished(int n)
    {
        std::lock_guard lock(mutex_);
        done_ = n;
        signal_.notify_all();
    }
    // On the test's thread: the run starts once the page is on screen.
    void waitForStart(HWND wizard);
    bool started()
    {
        std::lock_guard lock(mutex_);
        return started_;
    }
    void give(int n)
    {
        std::unique_lock lock(mutex_);
        given_ = n;
        signal_.notify_all();
        signal_.wait(lock, [&] { return done_ >= n; });
    }
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        signal_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    int given_ = 0;
    int done_ = 0;
    bool stopped_ = false;
    bool started_ = false;
};

// Serves the messages of the wizard's windows (not the script's own timer) until the condition
// holds; false when it never did.
bool serveWizardUntil(HWND wizard, const std::function<bool()>& condition)
{
    for (int i = 0; i < 200000 && !condition(); ++i) {
        MSG msg {};
        if (PeekMessageW(&msg, wizard, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            std::this_thread::yield();
    }
    return condition();
}

void Turns::waitForStart(HWND wizard)
{
    ASSERT_TRUE(serveWizardUntil(wizard, [this] { return started(); })) << "the run did not start";
}

// An uninstallation whose removal is the test's script, run on the run's thread.
class ScriptedSteps : public InstallationSteps {
public:
    ScriptedSteps(std::function<void()>& script, std::function<void()>& onExit, const bool& packages)
        : script_(script), onExit_(onExit), packages_(packages)
    {
    }
    bool hasPackages() override { return packages_; }
    void fireEvent(const CString& name) override
    {
        if (name == u"INSTALL-EXIT" && onExit_)
            onExit_();
    }
    bool uninstallProgram() override
    {
        if (script_)
            script_();
        return true;
    }
    InstallationProcess* run() const { return process_; }

private:
    std::function<void()>& script_;
    std::function<void()>& onExit_;
    const bool& packages_;
};

using pagetest::itemText;

bool itemShown(HWND page, UINT id)
{
    return (GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

int barOf(HWND page, UINT id)
{
    return static_cast<int>(SendMessageW(GetDlgItem(page, id), PBM_GETPOS, 0, 0));
}

RECT placeOf(HWND page, UINT id)
{
    RECT rect {};
    GetWindowRect(GetDlgItem(page, id), &rect);
    return rect;
}

// The page's messages waiting in its queue.
std::set<UINT> queuedPageMessages(HWND page)
{
    std::set<UINT> found;
    for (UINT message = kInstallProgressMessage; message <= kRestoreOnTopMessage; ++message) {
        MSG msg {};
        if (PeekMessageW(&msg, page, message, message, PM_NOREMOVE))
            found.insert(message);
    }
    return found;
}

// The wizard of the real pages over a controller whose installation page runs the test's script.
class PageInstallation : public WizardFixture {
protected:
    PageInstallation() = default;
    explicit PageInstallation(SIZE screen) : WizardFixture(screen.cx, screen.cy) { }
    void SetUp() override
    {
        WizardFixture::SetUp();
        setPageLogicMaker(PAGE_INSTALLATION, [this](InstallerController& controller, int) {
            auto steps = std::make_unique<ScriptedSteps>(script_, onExit_, packages_);
            steps_ = steps.get();
            auto made = std::make_unique<PageInstallationLogic>(controller, std::move(steps));
            logic_ = made.get();
            return made;
        });
    }
    void TearDown() override
    {
        setPageLogicMaker(PAGE_INSTALLATION, {});
        WizardFixture::TearDown();
    }
    CPageInstallation* page(CInstallerWizard& wizard) const
    {
        return dynamic_cast<CPageInstallation*>(wizard.getPageDialog());
    }

    // The wizard on the installation page, before the end page, in an uninstallation run.
    void useInstallationPage()
    {
        usePages({PAGE_INSTALLATION, PAGE_END}, WIZARD_MODE_UNINSTALL);
        controller_->setWizardMode(WIZARD_MODE_UNINSTALL);
    }

    std::function<void()> script_;
    PageInstallationLogic* logic_ = nullptr;
    ScriptedSteps* steps_ = nullptr;
    std::function<void()> onExit_;
    bool packages_ = false;  // the run has packages to download
};

// One step of the run: its reports, then what the page shows once it handled what they posted.
struct Row {
    const char* what;
    std::function<void(PageInstallationLogic&)> reports;
    std::set<UINT> posted {};
    std::map<UINT, std::u16string> texts {};
    std::set<UINT> shown {};
    std::set<UINT> hidden {};
    int installBar = -1;  // -1: not looked at
    int downloadBar = -1;
};

TEST_F(PageInstallation, ReportsOfTheRunShowAsTheirRowsSay)
{
    const std::u16string uninstalling = u"Uninstalling...";
    const std::vector<Row> rows = {
            {"the uninstallation's status, installation group only",
             [](PageInstallationLogic& l) { l.programRemovalStarted(); },
             {kStatusKindMessage},
             {{kInstallStatusId, uninstalling}, {kInstallDetailId, u""}},
             {kInstallStatusId, kInstallDetailId, kInstallBarId},
             {kDownloadBarId, kDownloadLabelId, kDownloadItemId, kDownloadSizeId},
             0},
            {"progress before any range changes nothing and posts nothing",
             [](PageInstallationLogic& l) { l.begin(0), l.onFile(u"a", 5); },
             {},
             {},
             {},
             {},
             0},
            {"progress within the range", [](PageInstallationLogic& l) { l.begin(200), l.onFile(u"a", 50); },
             {kInstallProgressMessage}, {}, {}, {}, 25},
            {"60 seconds use the seconds text", [](PageInstallationLogic& l) { l.remainingTime(60, 61); },
             {kRemainingTimeMessage}, {{kInstallDetailId, u"60 seconds remaining"}}},
            {"61 seconds use the minutes text", [](PageInstallationLogic& l) { l.remainingTime(61, 0); },
             {kRemainingTimeMessage}, {{kInstallDetailId, u"1 minutes remaining"}}},
            {"no remaining time empties the detail line",
             [](PageInstallationLogic& l) { l.remainingTime(0xFFFFFFFFu, 0); }, {kRemainingTimeMessage},
             {{kInstallDetailId, u""}}},
            {"validation hides the detail line", [](PageInstallationLogic& l) { l.featureRetryStarted(); },
             {kValidationMessage}, {{kInstallStatusId, u"Validating..."}}, {}, {kInstallDetailId}},
            {"its end shows it again", [](PageInstallationLogic& l) { l.progressRewound(0); },
             {kValidationMessage}, {{kInstallStatusId, u"Installing..."}}, {kInstallDetailId}},
            {"waiting for a download", [](PageInstallationLogic& l) { l.waitingForDownloads(true); },
             {kWaitingForDownloadMessage}, {{kInstallStatusId, u"Waiting for download..."}}},
            {"waiting no more", [](PageInstallationLogic& l) { l.waitingForDownloads(false); },
             {kWaitingForDownloadMessage}, {{kInstallStatusId, u"Installing..."}}},
            {"a download under 1 KiB keeps its bar at 0",
             [](PageInstallationLogic& l) { l.downloadsStarted(1000), l.downloadMessage(u"pkg", 900); },
             {kDownloadGroupMessage},
             {{kDownloadLabelId, u"Downloading..."}, {kDownloadItemId, u"pkg"}, {kDownloadSizeId, u"0.00 Mb/0.00 Mb"}},
             {},
             {},
             -1,
             0},
            {"and shows 100 when it ends",
             [](PageInstallationLogic& l) { l.downloadsFinished(DOWNLOAD_OK, nullptr); },
             {kDownloadGroupMessage},
             {{kDownloadLabelId, u"Download completed"}},
             {},
             {kDownloadItemId, kDownloadSizeId},
             -1,
             100},
            {"a new download after the end starts over",
             [](PageInstallationLogic& l) { l.downloadsStarted(3145728), l.downloadMessage(u"big", 1572864); },
             {kDownloadGroupMessage},
             {{kDownloadLabelId, u"Downloading..."}, {kDownloadItemId, u"big"}, {kDownloadSizeId, u"1.50 Mb/3.00 Mb"}},
             {},
             {},
             -1,
             50},
            {"a failed download", [](PageInstallationLogic& l) { l.downloadsFinished(DOWNLOAD_OK + 1, nullptr); },
             {kDownloadGroupMessage}, {{kDownloadLabelId, u"Download failed"}}, {}, {}, -1, 100},
            {"download sizes stay 32-bit",
             [](PageInstallationLogic& l) { l.downloadsStarted(0x100000800ull), l.downloadMessage(u"w", 1024); },
             {kDownloadGroupMessage}, {{kDownloadSizeId, u"0.00 Mb/0.00 Mb"}}, {}, {}, -1, 50},
            {"three redistributables end at 96",
             [](PageInstallationLogic& l) {
                 l.redistributablesStarted(3);
                 for (const char16_t* name : {u"R1", u"R2", u"R3"})
                     l.redistributableStarted(name), l.redistributableSucceeded();
             },
             {kRedistributablesBeginMessage, kRedistributableMessage, kInstallRefreshMessage},
             {{kInstallStatusId, u"Installing redistributables..."}, {kInstallDetailId, u"R3"}},
             {kInstallDetailId},
             {},
             96},
            {"a download in the redistributable phase names its item on the detail line",
             [](PageInstallationLogic& l) { l.downloadsStarted(4096), l.downloadMessage(u"runtime", 2048); },
             {kDownloadGroupMessage}, {{kInstallDetailId, u"runtime"}}, {}, {kDownloadItemId}, -1, 50},
            {"no redistributables move nothing",
             [](PageInstallationLogic& l) {
                 l.redistributablesStarted(0), l.redistributableStarted(u"R"), l.redistributableSucceeded();
                 l.redistributablesFinished();
             },
             {kRedistributablesBeginMessage, kRedistributableMessage, kInstallRefreshMessage},
             {{kInstallDetailId, u"R"}},
             {},
             {},
             0},
            {"cleaning", [](PageInstallationLogic& l) { l.wipeStarted(); }, {kStatusKindMessage},
             {{kInstallStatusId, u"Cleaning installation folders..."}}},
            {"checking packages", [](PageInstallationLogic& l) { l.packageCheckStarted(); }, {kStatusKindMessage},
             {{kInstallStatusId, u"Checking packages availability..."}}},
            {"removing files", [](PageInstallationLogic& l) { l.featureRemovalStarted(); }, {kStatusKindMessage},
             {{kInstallStatusId, u"Removing files..."}}, {kInstallDetailId}},
            {"copy starting changes nothing", [](PageInstallationLogic& l) { l.copyStarted(); },
             {kStatusKindMessage}, {{kInstallStatusId, u"Removing files..."}}},
            {"rolling back", [](PageInstallationLogic& l) { l.rollbackStarted(); }, {kStatusKindMessage},
             {{kInstallStatusId, u"Rolling back..."}}},
            {"downloading the new installer: download group only",
             [](PageInstallationLogic& l) { l.installerDownloadStarted(); },
             {kStatusKindMessage},
             {{kInstallStatusId, u"Downloading installer of the new version..."}},
             {kDownloadBarId, kDownloadLabelId},
             {kInstallBarId, kInstallStatusId, kInstallDetailId}},
            {"restoring a backup", [](PageInstallationLogic& l) { l.backupStarted(false, 100, 0); },
             {kStatusKindMessage}, {{kInstallStatusId, u"Restoring backup in progress..."}}, {kInstallBarId},
             {kDownloadBarId}},
            {"a backup's progress", [](PageInstallationLogic& l) {
                 l.backupStarted(true, 100, 0), l.backupProgress(u"", 40, 0);
             },
             {kStatusKindMessage, kInstallProgressMessage}, {{kInstallStatusId, u"Backup in progress..."}},
             {kInstallBarId}, {kDownloadBarId, kInstallBannerId}, 40},
    };
    useInstallationPage();
    CInstallerWizard wizard(options_, controller_);
    Turns turns;
    const int count = static_cast<int>(rows.size());
    // The last turn removes an old installation, the one after it ends the run.
    script_ = [&] {
        for (int i = 1; i <= count; ++i) {
            if (!turns.waitFor(i))
                return;
            rows[i - 1].reports(*logic_);
            turns.finished(i);
        }
        if (!turns.waitFor(count + 1))
            return;
        logic_->oldInstallationRemovalStarted();
        turns.finished(count + 1);
        if (!turns.waitFor(count + 2))
            return;
        logic_->oldInstallationRemovalFinished();
        logic_->installSucceeded();
        turns.finished(count + 2);
    };
    const std::uint64_t offThread = platform::ui::offThreadWindowCalls();
    HWND pageWindow = nullptr;
    RECT downloadBarPlace {};
    std::vector<Script::Step> steps;
    steps.push_back([&] {
        ASSERT_NE(page(wizard), nullptr);
        pageWindow = page(wizard)->m_hWnd;
        turns.waitForStart(wizard.m_hWnd);
        downloadBarPlace = placeOf(pageWindow, kDownloadBarId);
        // Nothing to go back or on to while the run goes on.
        for (UINT id : {kPageBackId, kPageNextId}) {
            EXPECT_FALSE(itemShown(pageWindow, id));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(pageWindow, id)));
        }
        EXPECT_EQ(itemText(pageWindow, kInstallStatusId), u"Installing...");
        EXPECT_EQ(itemText(pageWindow, kPageTitleId), u"");
        EXPECT_EQ(barOf(pageWindow, kInstallBarId), 0);
    });
    std::set<UINT> posted;
    for (int i = 1; i <= count; ++i) {
        const Row& row = rows[i - 1];
        steps.push_back([&, i] {
            turns.give(i);
            posted = queuedPageMessages(pageWindow);
        });
        steps.push_back([&] {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(posted, row.posted);
            for (const auto& [id, text] : row.texts)
                EXPECT_EQ(itemText(pageWindow, id), text) << "control " << id;
            for (UINT id : row.shown)
                EXPECT_TRUE(itemShown(pageWindow, id)) << "control " << id;
            for (UINT id : row.hidden)
                EXPECT_FALSE(itemShown(pageWindow, id)) << "control " << id;
            if (row.installBar >= 0) {
                EXPECT_EQ(barOf(pageWindow, kInstallBarId), row.installBar);
            }
            if (row.downloadBar >= 0) {
                EXPECT_EQ(barOf(pageWindow, kDownloadBarId), row.downloadBar);
            }
        });
    }
    steps.push_back([&] {
        // The backup's installation group lies where the download group stands, which without
        // banners has risen into their place.
        EXPECT_LT(placeOf(pageWindow, kInstallBarId).top, downloadBarPlace.top);
        EXPECT_GE(placeOf(pageWindow, kInstallStatusId).top, placeOf(pageWindow, kInstallBannerId).top);
        wizard.keepOnTop(true);
        turns.give(count + 1);
    });
    steps.push_back([&] {
        EXPECT_EQ(itemText(pageWindow, kInstallStatusId), u"Removing old installation...");
        EXPECT_FALSE(wizard.GetExStyle() & WS_EX_TOPMOST);
        turns.give(count + 2);
    });
    steps.push_back([&] {
        // The end of the run moved the wizard on, and the wizard is on top again.
        EXPECT_EQ(currentPageId(), PAGE_END);
        EXPECT_FALSE(IsWindow(pageWindow));
        EXPECT_TRUE(wizard.GetExStyle() & WS_EX_TOPMOST);
        wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    Script script(std::move(steps));
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    turns.stop();
    EXPECT_EQ(controller_->getInstallResult(), InstallerController::kResultNothingChanged);
    EXPECT_EQ(platform::ui::offThreadWindowCalls(), offThread);
}

// Without banners the groups rise into the banners' place rather than under an empty band, and
// a run with packages to download shows the download group once a download begins: never a bar
// without a line over the installation.
TEST_F(PageInstallation, TheGroupsTakeTheEmptyBannerPlaceAndTheDownloadBarWaitsForADownload)
{
    packages_ = true;
    useInstallationPage();
    CInstallerWizard wizard(options_, controller_);
    Turns turns;
    script_ = [&] {
        if (!turns.waitFor(1))
            return;
        logic_->downloadsStarted(4096);
        logic_->downloadMessage(u"pkg", 2048);
        turns.finished(1);
        if (!turns.waitFor(2))
            return;
        logic_->installSucceeded();
        turns.finished(2);
    };
    HWND pageWindow = nullptr;
    Script script({[&] {
                       ASSERT_NE(page(wizard), nullptr);
                       pageWindow = page(wizard)->m_hWnd;
                       turns.waitForStart(wizard.m_hWnd);
                       EXPECT_FALSE(itemShown(pageWindow, kInstallBannerId));
                       EXPECT_LT(placeOf(pageWindow, kInstallStatusId).top, placeOf(pageWindow, kInstallBannerId).bottom)
                               << "the status line lies under the banners' empty place";
                       EXPECT_TRUE(itemShown(pageWindow, kInstallBarId));
                       for (UINT id : {kDownloadBarId, kDownloadLabelId})
                           EXPECT_FALSE(itemShown(pageWindow, id)) << "control " << id;
                       turns.give(1);
                   },
                   [&] {
                       for (UINT id : {kDownloadBarId, kDownloadLabelId, kInstallBarId, kInstallStatusId})
                           EXPECT_TRUE(itemShown(pageWindow, id)) << "control " << id;
                       EXPECT_EQ(itemText(pageWindow, kDownloadLabelId), u"Downloading...");
                       EXPECT_LT(placeOf(pageWindow, kDownloadBarId).bottom, placeOf(pageWindow, kInstallStatusId).top);
                       turns.give(2);
                   },
                   [&] {
                       EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return currentPageId() == PAGE_END; }));
                       wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
                   }});
    wizard.DoModal();
    turns.stop();
}

// Cancel pauses the run and asks; No lets the run go on with the page as it was, Yes cancels the
// run, whose failed end then moves the wizard on. A backup run asks about the backup.
TEST_F(PageInstallation, CancelAsksAndNoResumesWhileYesCancelsTheRun)
{
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup" : "installation");
        InstallerOptions options;
        options.createBackup = backup;
        makeController(options);
        useInstallationPage();
        CInstallerWizard wizard(options_, controller_);
        Turns turns;
        std::vector<bool> goesOn;
        script_ = [&] {
            for (int i = 1; i <= 2; ++i) {
                if (!turns.waitFor(i))
                    return;
                goesOn.push_back(steps_->run()->waitWhilePaused());
                if (!goesOn.back())
                    logic_->installFailed(0);
                turns.finished(i);
            }
        };
        std::vector<std::u16string> texts;
        HWND pageWindow = nullptr;
        const std::u16string status = u"Installing...";
        Script script({
                [&] {
                    pageWindow = page(wizard)->m_hWnd;
                    turns.waitForStart(wizard.m_hWnd);
                    wizard.SendMessage(WM_COMMAND, IDCANCEL, 0);
                },
                answerBox(texts, IDNO),
                [&] {
                    EXPECT_EQ(page(wizard) ? page(wizard)->m_hWnd : nullptr, pageWindow);
                    EXPECT_EQ(itemText(pageWindow, kInstallStatusId), status);
                    turns.give(1);
                    wizard.SendMessage(WM_COMMAND, IDCANCEL, 0);
                },
                answerBox(texts, IDYES),
                [&] { turns.give(2); },
                [&] {
                    EXPECT_EQ(currentPageId(), PAGE_END);
                    wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
                },
        });
        wizard.DoModal();
        turns.stop();
        const std::u16string question = backup ? u"Are you sure you want to abort the backup process?"
                                               : u"Are you sure you want to abort installation?";
        EXPECT_EQ(texts, (std::vector<std::u16string> {question, question}));
        EXPECT_EQ(goesOn, (std::vector<bool> {true, false}));
        EXPECT_EQ(controller_->getInstallResult(), InstallerController::kResultFailed);
    }
}

// The run's end: the end page next, or with no_welcome the wizard ends at once, 1 after a run
// that succeeded and 2 after one that failed.
TEST_F(PageInstallation, TheEndOfTheRunMovesOnOrEndsTheWizard)
{
    struct Case {
        const char* what;
        bool succeeded;
        bool leaveWizard;
        INT_PTR result;
        int pageAfter;
    } cases[] = {
            {"success, end page", true, false, IDCANCEL, PAGE_END},
            {"failure, end page", false, false, IDCANCEL, PAGE_END},
            {"success, the wizard ends", true, true, 1, PAGE_INSTALLATION},
            {"failure, the wizard ends", false, true, 2, PAGE_INSTALLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerOptions options;
        options.noWelcome = c.leaveWizard;
        makeController(options);
        useInstallationPage();
        CInstallerWizard wizard(options_, controller_);
        std::atomic<bool> reported {false};
        script_ = [&] {
            if (c.succeeded)
                logic_->installSucceeded();
            else
                logic_->installFailed(0);
            reported = true;
        };
        Script script({[&] {
            EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return reported.load(); }));
            if (!c.leaveWizard) {
                EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return currentPageId() == c.pageAfter; }));
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            }
        }});
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(currentPageId(), c.pageAfter);
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
    }
}

// 200 banners whose pictures are all missing: the banner window takes every one, steps through
// them on its timer showing nothing, and the run still ends on the end page.
TEST_F(PageInstallation, TwoHundredBannersWithoutPicturesLeaveThePageUsable)
{
    useInstallationPage();
    const auto project = controller_->getInstallData();
    for (int i = 0; i < 200; ++i) {
        auto banner = std::make_shared<BannerElement>();
        CString name;
        name.Format(u"\\Banners\\gone%d", i);
        banner->setBaseName(name);
        for (int kind = 0; kind < BANNER_SCREEN_COUNT; ++kind) {
            banner->setScreenAvailable(kind, true);
            banner->setScreenFormat(kind, i % 2);
        }
        project->addBanner(banner);
    }
    project->setBannerInterval(1000);
    CInstallerWizard wizard(options_, controller_);
    std::atomic<bool> go {false};
    script_ = [&] {
        for (int i = 0; i < 100000 && !go; ++i)
            std::this_thread::yield();
        logic_->installSucceeded();
    };
    size_t banners = 0;
    bool shown = false;
    size_t shownAfterTicks = 0;
    Script script({[&] {
        CPageInstallation* shownPage = page(wizard);
        ASSERT_NE(shownPage, nullptr);
        CBannerWindow& window = shownPage->getBannerWindow();
        banners = window.getBannerCount();
        shown = window.IsWindowVisible();
        // A turn of the timer for each banner and a few more: each missing picture in turn.
        for (int tick = 0; tick < 250; ++tick)
            window.SendMessage(WM_TIMER, kBannerTimerId, 0);
        shownAfterTicks = window.getCurrent();
        go = true;
        EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return currentPageId() == PAGE_END; }));
        wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
    }});
    wizard.DoModal();
    go = true;
    EXPECT_EQ(banners, 200u);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownAfterTicks, 50u);
    EXPECT_EQ(currentPageId(), PAGE_END);
}

}  // namespace

namespace {

// Each template has the size the page's size check asks for on its screen type.
TEST(PageInstallationTemplates, EachHasThePageSizeOfItsScreenType)
{
    const DialogTemplateIds ids = installationPageTemplates();
    struct Case {
        const char* screen;
        DWORD id;
        SIZE size;
    } cases[] = {
            {"PPC", ids.ppc.id, {137, 168}},
            {"PPC Wide", ids.ppcWide.id, {183, 122}},
            {"QVGA", ids.qvga.id, {183, 122}},
            {"IC", ids.ic.id, {315, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const SIZE size = getTemplateDialogUnits(kxInstallerResources(), c.id);
        EXPECT_EQ(size.cx, c.size.cx);
        EXPECT_EQ(size.cy, c.size.cy);
    }
}

// Every control of the page, shown or not, lies on the page and on the screen.
void checkControlsOnScreen(HWND page, const char* layout)
{
    SCOPED_TRACE(layout);
    EXPECT_EQ(checkControlsOnPage(page, true), 11);  // title, Back, Next, the banners and the two groups' seven controls
}

class PageInstallationScreens : public PageInstallation, public ::testing::WithParamInterface<SIZE> {
protected:
    PageInstallationScreens() : PageInstallation(GetParam()) { }
    // The last step of a script: once the run ended, the wizard is on the end page and is left.
    std::function<void()> leaveAtTheEndPage(CInstallerWizard& wizard)
    {
        return [this, &wizard] {
            EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [this] { return currentPageId() == PAGE_END; }));
            wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
        };
    }
    // Shows the page in its layouts one after the other, then ends the run.
    void showLayouts()
    {
        useInstallationPage();
        CInstallerWizard wizard(options_, controller_);
        Turns turns;
        script_ = [&] {
            if (turns.waitFor(1)) {
                logic_->installerDownloadStarted();
                turns.finished(1);
            }
            if (turns.waitFor(2)) {
                logic_->backupStarted(true, 10, 0);
                turns.finished(2);
            }
            if (turns.waitFor(3)) {
                logic_->installFailed(0);
                turns.finished(3);
            }
        };
        HWND pageWindow = nullptr;
        Script script({[&] {
                           pageWindow = page(wizard)->m_hWnd;
                           turns.waitForStart(wizard.m_hWnd);
                           checkControlsOnScreen(pageWindow, "installation only");
                           turns.give(1);
                       },
                       [&] {
                           checkControlsOnScreen(pageWindow, "download only");
                           turns.give(2);
                       },
                       [&] {
                           checkControlsOnScreen(pageWindow, "backup");
                           turns.give(3);
                       },
                       leaveAtTheEndPage(wizard)});
        wizard.DoModal();
        turns.stop();
    }
};

// Each screen in a process of its own (the dialog fonts follow the first screen of a process).
TEST_P(PageInstallationScreens, EveryControlLiesOnScreenInEachLayout)
{
    runInOwnProcess([&] { showLayouts(); });
}

namespace {

// The static's text, measured with the calls it draws with (wrapped at its width, in its font),
// fits its control: no line falls below its bottom or past its right.
void expectTextFits(HWND page, UINT id)
{
    HWND control = ::GetDlgItem(page, id);
    ASSERT_NE(control, nullptr) << id;
    WCHAR text[256] {};
    const int length = ::GetWindowTextW(control, text, 256);
    if (length == 0 || !::IsWindowVisible(control))
        return;
    SCOPED_TRACE(pagetest::narrow(std::u16string(text, static_cast<size_t>(length))));
    RECT client {};
    ::GetClientRect(control, &client);
    HDC dc = ::GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT needed {0, 0, client.right, 0};
    DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    EXPECT_LE(needed.right, client.right) << id;
    EXPECT_LE(needed.bottom, client.bottom) << id;
}

// The status line and the detail line share one row; both fit and they do not overlap.
void expectStatusRowFits(HWND page, const char* what)
{
    SCOPED_TRACE(what);
    expectTextFits(page, kInstallStatusId);
    expectTextFits(page, kInstallDetailId);
    RECT status {}, detail {}, common {};
    ::GetWindowRect(::GetDlgItem(page, kInstallStatusId), &status);
    ::GetWindowRect(::GetDlgItem(page, kInstallDetailId), &detail);
    EXPECT_FALSE(IntersectRect(&common, &status, &detail));
}

}  // namespace

// The longest statuses and details the run shows, on each screen in a process of its own: the
// status line took half the row and wrapped a long status onto a second line that the row cuts.
TEST_P(PageInstallationScreens, StatusRowTextsFitTheirLines)
{
    runInOwnProcess([&] {
        useInstallationPage();
        CInstallerWizard wizard(options_, controller_);
        Turns turns;
        script_ = [&] {
            if (turns.waitFor(1)) {
                logic_->installFailed(0);
                turns.finished(1);
            }
        };
        CPageInstallation* shown = nullptr;
        // The page takes a status kind and the waiting state from its messages: each is looked at
        // in the step after it was reported.
        const auto expectStatus = [&](const char16_t* text, const char* what) {
            EXPECT_EQ(itemText(shown->m_hWnd, kInstallStatusId), text);
            expectStatusRowFits(shown->m_hWnd, what);
        };
        Script script({[&] {
                           shown = page(wizard);
                           turns.waitForStart(wizard.m_hWnd);
                           shown->setStatusKind(INSTALL_STATUS_CHECKING_PACKAGES);
                       },
                       [&] {
                           expectStatus(u"Checking packages availability...", "checking packages");
                           shown->setStatusKind(INSTALL_STATUS_INSTALLING);
                           shown->setWaitingForDownload(true);
                           shown->setSecondsRemaining(3000, 3000);
                       },
                       [&] {
                           expectStatus(u"Waiting for download...", "waiting, 50 minutes remaining");
                           EXPECT_EQ(itemText(shown->m_hWnd, kInstallDetailId), u"50 minutes remaining");
                           shown->setWaitingForDownload(false);
                           shown->setSecondsRemaining(45, 45);
                       },
                       [&] {
                           expectStatus(u"Installing...", "installing, 45 seconds remaining");
                           EXPECT_EQ(itemText(shown->m_hWnd, kInstallDetailId), u"45 seconds remaining");
                           turns.give(1);
                       },
                       leaveAtTheEndPage(wizard)});
        wizard.DoModal();
        turns.stop();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, PageInstallationScreens,
                         ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace

namespace {

// Installation pages that note whether a report reaches one that is gone.
struct PageCensus {
    std::mutex lock;
    std::set<const void*> alive;
    std::atomic<int> reports {0};
    std::atomic<int> reportsToGonePages {0};
};
PageCensus census;

class CountedPage : public CPageInstallation {
public:
    CountedPage(PageInstallationLogic* logic, CInstallerWizard* wizard) : CPageInstallation(logic, wizard)
    {
        std::lock_guard lock(census.lock);
        census.alive.insert(this);
    }
    ~CountedPage() override
    {
        beforeDestroy();
        std::lock_guard lock(census.lock);
        census.alive.erase(this);
    }
    void setInstallProgress(const CString& text, std::uint64_t done) override
    {
        {
            std::lock_guard lock(census.lock);
            ++census.reports;
            if (!census.alive.count(this))
                ++census.reportsToGonePages;
        }
        CPageInstallation::setInstallProgress(text, done);
    }
};

class CountingWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;

protected:
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        if (pageId == PAGE_INSTALLATION)
            return std::make_unique<CountedPage>(static_cast<PageInstallationLogic*>(logic), this);
        return CInstallerWizard::makePageDialog(pageId, logic);
    }
};

// Rounds of leaving the page while its run reports: the run's end moves on, Back and Next posted
// to the wizard, Cancel answered Yes, and the wizard ended at once. No round hangs, no report
// reaches a page that is gone, and the run's thread never makes a window call.
TEST_F(PageInstallation, LeavingThePageWhileItsRunReportsInRounds)
{
    enum How { RUN_ENDS, NEXT_AND_BACK, CANCEL, WIZARD_ENDS };
    const std::uint64_t offThread = platform::ui::offThreadWindowCalls();
    constexpr int kRounds = 200;
    // A round's run may outlive the round: its logic goes with the next round's controller.
    std::atomic<bool> cancelAnswered {false};
    std::atomic<bool> wizardEnded {false};
    std::atomic<bool> running {false};
    How how = RUN_ENDS;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        makeController(InstallerOptions());
        useInstallationPage();
        how = static_cast<How>(round % 4);
        cancelAnswered = false;
        wizardEnded = false;
        running = false;
        script_ = [&] {
            running = true;
            PageInstallationLogic* logic = logic_;
            InstallationProcess* run = steps_->run();
            for (int i = 0; i < 20; ++i) {
                logic->bytesCopied(u"file", static_cast<std::uint64_t>(i) << 10);
                logic->remainingTime(static_cast<std::uint32_t>(i), 0);
                if (i % 5 == 0)
                    logic->featureRemovalStarted();
            }
            if (how == CANCEL) {
                while (!cancelAnswered)
                    std::this_thread::yield();
            }
            // A wizard that ended took its page along, while the run still reports.
            if (how == WIZARD_ENDS) {
                while (!wizardEnded)
                    std::this_thread::yield();
                logic->bytesCopied(u"file", 1 << 20);
            }
            if (run->waitWhilePaused())
                logic->installSucceeded();
            else
                logic->installFailed(0);
        };
        CountingWizard wizard(options_, controller_);
        std::vector<std::u16string> texts;
        auto toEndPage = [&] {
            EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return currentPageId() == PAGE_END; }));
            wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
        };
        std::vector<Script::Step> steps;
        switch (how) {
        case RUN_ENDS:
            steps = {toEndPage};
            break;
        case NEXT_AND_BACK:
            steps = {[&] {
                         wizard.PostMessage(kWizardPreviousPageMessage, 0, 0);
                         wizard.PostMessage(kWizardNextPageMessage, 0, 0);
                     },
                     toEndPage};
            break;
        case CANCEL:
            steps = {[&] { wizard.SendMessage(WM_COMMAND, IDCANCEL, 0); }, answerBox(texts, IDYES),
                     [&] { cancelAnswered = true; }, toEndPage};
            break;
        case WIZARD_ENDS:
            steps = {[&] {
                EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return running.load(); }));
                wizard.endWizard(2);
            }};
            break;
        }
        Script script(std::move(steps));
        wizard.DoModal();
        wizardEnded = true;
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
        if (::testing::Test::HasFailure())
            break;
    }
    // The last round's logic goes with its controller, waiting for its run.
    controller_.reset();
    EXPECT_GT(census.reports.load(), 0);
    EXPECT_EQ(census.reportsToGonePages.load(), 0);
    EXPECT_TRUE(census.alive.empty());
    EXPECT_EQ(platform::ui::offThreadWindowCalls(), offThread);
}

}  // namespace

namespace {

// The run's exit action fails after the run reported its end: its error box comes up on the run's
// thread while the wizard moves on to the end page, and answering it lets the run finish.
TEST_F(PageInstallation, AFailingExitActionShowsItsErrorWhileTheWizardMovesOn)
{
    useInstallationPage();
    CInstallerWizard wizard(options_, controller_);
    auto questions = std::make_shared<WizardQuestions>();
    questions->setOwner(controller_.get());
    questions->setParentDialog(&wizard);
    controller_->setQuestions(questions);
    std::vector<std::u16string> shown;
    std::atomic<bool> exitDone {false};
    std::atomic<bool> movingOn {false};
    // The end page's logic is made when the wizard leaves the installation page, before that
    // page's logic goes (waiting for its run).
    setPageLogicMaker(PAGE_END, [&](InstallerController& controller, int pageId) {
        movingOn = true;
        return std::make_unique<FakeLogic>(controller, pageId);
    });
    script_ = [&] { logic_->installSucceeded(); };
    onExit_ = [&] {
        // The box is answered once the wizard is moving to its end page.
        dlgprobe::Probe probe(kBoxTextId, std::vector<dlgprobe::Probe::Step> {[&](HWND box) {
                                  if (!movingOn)
                                      return false;
                                  shown.push_back(windowText(GetDlgItem(box, kBoxTextId)));
                                  PostMessageW(box, WM_COMMAND, IDOK, 0);
                                  return true;
                              }});
        questions->showMessage(u"The exit action failed.", InstallerQuestions::kError);
        exitDone = true;
    };
    Script script({[&] {
        EXPECT_TRUE(serveWizardUntil(wizard.m_hWnd, [&] { return currentPageId() == PAGE_END; }));
        EXPECT_TRUE(exitDone);
        wizard.endWizard(2);
    }});
    wizard.DoModal();
    questions->setParentDialog(nullptr);
    EXPECT_EQ(shown, (std::vector<std::u16string> {u"The exit action failed."}));
    EXPECT_EQ(controller_->getInstallResult(), InstallerController::kResultNothingChanged);
}

}  // namespace
