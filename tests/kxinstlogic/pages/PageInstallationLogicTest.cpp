// The installation page: every report of the run as the page sees it, the install result each end
// writes with or without a page, the questions that reach the user without one, a cancel asked
// through the page, and whole runs without windows on an emulated device.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/pages/InstallPageTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/ConsoleInstallationObserver.h"
#include "source/kx/instlogic/pages/InstallationObserver.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"

namespace {

// The installation page as a journal of what it was told.
class RecordingInstallationObserver : public InstallationObserver {
public:
    // Each override writes one line made of a fixed word and its arguments, so a test can compare
    // names, values and order in a single list.
    void setInstallRange(std::uint64_t total) override { add("range " + std::to_string(total)); }
    void setInstallProgress(const CString& text, std::uint64_t done) override
    {
        add("progress " + pageText(text) + " " + std::to_string(done));
    }
    // The three flags are written in parameter order: "installEnded 1 0 0" is a success without
    // changes that stays in the wizard.
    void installEnded(bool succeeded, bool madeChanges, bool leaveWizard) override
    {
        add("installEnded " + flags({succeeded, madeChanges, leaveWizard}));
    }
    void confirmAbort() override
    {
        add("confirmAbort");
        // The line is written before the callback runs, so it precedes whatever the callback
        // causes. The check is needed because calling an empty std::function throws.
        if (onConfirmAbort)
            onConfirmAbort();
    }
    void setWaitingForDownload(bool waiting) override { add("waiting " + flags({waiting})); }
    void setDownloadProgress(const CString& name, std::uint32_t bytes) override
    {
        add("download " + pageText(name) + " " + std::to_string(bytes));
    }
    // The page takes 32 bits while the run counts in 64, so a total of 0x100000010 arrives here as
    // 16.
    void setDownloadSize(std::uint32_t total) override { add("downloadSize " + std::to_string(total)); }
    void downloadEnded(bool failed) override { add("downloadEnded " + flags({failed})); }
    // The page gets two figures, and both are recorded in order, so that mixing them up would
    // show.
    void setSecondsRemaining(std::uint32_t shown, std::uint32_t computed) override
    {
        add("seconds " + std::to_string(shown) + " " + std::to_string(computed));
    }
    void beginValidation() override { add("beginValidation"); }
    void beginRedistributables(int count) override { add("beginRedistributables " + std::to_string(count)); }
    void redistributableStarted(const CString& name) override { add("redistributableStarted " + pageText(name)); }
    void redistributableEnded() override { add("redistributableEnded"); }
    void refreshInstallProgress() override { add("refreshInstallProgress"); }
    void endValidation() override { add("endValidation"); }
    void setStatusKind(int kind) override { add("status " + std::to_string(kind)); }
    void restoreOnTop() override { add("restoreOnTop"); }
    void setInstallPosition(const CString& text, std::uint64_t position) override
    {
        add("position " + pageText(text) + " " + std::to_string(position));
    }
    void setBackupRange(std::uint64_t total) override { add("backupRange " + std::to_string(total)); }
    void setBackupPosition(const CString& text, std::uint64_t position) override
    {
        add("backupPosition " + pageText(text) + " " + std::to_string(position));
    }
    void backupEnded(bool succeeded) override { add("backupEnded " + flags({succeeded})); }

    ReportJournal journal;
    // Left empty unless a test wants to act at the moment the page is asked to confirm the cancel.
    std::function<void()> onConfirmAbort;

private:
    void add(const std::string& line) { journal.add(line); }
    // Joins the values with single spaces and none in front: true, false, true becomes "1 0 1".
    // The test for empty text is what leaves out the leading space.
    static std::string flags(std::initializer_list<bool> values)
    {
        std::string text;
        for (bool value : values)
            text += text.empty() ? (value ? "1" : "0") : (value ? " 1" : " 0");
        return text;
    }
};

// A controller on a fresh device whose selected feature "Main" needs 5,000,000 bytes.
class InstallationPage : public ::testing::Test {
protected:
    // The options go into the controller's constructor, so a test has to fill them in before it
    // calls this. Every call also replaces the fixture's questions, which then belong to the
    // controller made last.
    std::unique_ptr<InstallerController> makeController(const InstallerOptions& options = {})
    {
        auto made = std::make_unique<InstallerController>(options, device.hal, device.hal);
        auto main = Feature::create(u"Main");
        // The size gives the range its expected value in KB: 5,000,000 / 1024 is 4882 when the
        // fraction is cut off.
        main->setRequiredSpace(5000000);
        made->getInstallData()->getFeatureRoot()->addSubFeature(main);
        // Adding the feature to the project does not select it. It is put into the selection
        // directly, because no feature page runs here.
        made->getSelectedFeatures().insert(main);
        made->setInstalledLog(std::make_shared<InstalledLog>());
        questions = std::make_shared<PageQuestions>(made.get());
        made->setQuestions(questions);
        return made;
    }

    // GoogleTest builds a new fixture for each test, so a device is shared only by the controllers
    // made within one test.
    ArchiveDevice device;
    // Null until makeController has run.
    std::shared_ptr<PageQuestions> questions;
};

}  // namespace

TEST_F(InstallationPage, ReportsReachThePageAsItShowsThem)
{
    using Drive = std::function<void(PageInstallationLogic&)>;
    struct Case {
        const char* what;
        int wizardMode;
        // The reports to send, in order. It is called twice for each case, first with a page and
        // then without one.
        Drive drive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
            {"phases as status kinds",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) {
                 // Each of these eight calls gives exactly one line. The end of the old
                 // installation's removal is the exception in kind: it sets no status but puts the
                 // window back on top.
                 l.oldInstallationRemovalStarted();
                 l.oldInstallationRemovalFinished();
                 l.packageCheckStarted();
                 l.programRemovalStarted();
                 l.wipeStarted();
                 l.featureRemovalStarted();
                 l.installerDownloadStarted();
                 l.copyStarted();
             },
             {"status 7", "restoreOnTop", "status 11", "status 5", "status 1", "status 4", "status 2", "status 3"}},
            {"installing and rolling back range over the run's total in KB",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) {
                 // Both phases send their status first and then the range, and the rollback starts
                 // over with the same total as the installation.
                 l.installStarted();
                 l.rollbackStarted();
             },
             {"status 0", "range 4882", "status 10", "range 4882"}},
            {"progress",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) {
                 // begin and onFile pass their numbers on unchanged, and end reports nothing to
                 // the page.
                 l.begin(7);
                 l.onFile(u"a.dll", 3);
                 l.end();
                 // Copied bytes are shown in whole KB, rounded down: 2047 becomes 1 and 5 * 1024
                 // becomes 5.
                 l.bytesCopied(u"b.dll", 2047);
                 l.bytesCopied(u"b.dll", 5 * 1024);
                 // Only the position 40 reaches the page; the total of 100 is not part of the
                 // line.
                 l.operationProgress(u"Removing", 40, 100);
                 // The retry and the rewind after it show up as beginValidation and endValidation,
                 // and the 4096 is not passed on.
                 l.featureRetryStarted();
                 l.progressRewound(4096);
                 l.waitingForDownloads(true);
                 l.remainingTime(61, 70);
             },
             {"range 7", "progress a.dll 3", "progress b.dll 1", "progress b.dll 5", "position Removing 40",
              "beginValidation", "endValidation", "waiting 1", "seconds 61 70"}},
            {"download messages of one item within a thousandth of the total are dropped",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) {
                 // A thousandth of this total is 1000. After the message at 0, those at 500 and at
                 // exactly 1000 are dropped, and 1500 is the first to pass.
                 l.downloadsStarted(1000000);
                 l.downloadMessage(u"Main", 0);
                 l.downloadMessage(u"Main", 500);
                 l.downloadMessage(u"Main", 1000);
                 l.downloadMessage(u"Main", 1500);
                 // Only 100 further than the last message shown, but it passes because the item is
                 // a different one.
                 l.downloadMessage(u"Extras", 1600);
                 l.downloadMessage(u"Extras", 0);  // a lower position always passes
                 l.downloadsFinished(DOWNLOAD_OK, nullptr);
                 // A cancelled download reaches the page as a failed one, so the flag is 1 as it
                 // would be for an error.
                 l.downloadsFinished(DOWNLOAD_CANCELLED, nullptr);
             },
             {"downloadSize 1000000", "download Main 0", "download Main 1500", "download Extras 1600",
              "download Extras 0", "downloadEnded 0", "downloadEnded 1"}},
            {"a download total beyond 32 bits keeps its low word",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) { l.downloadsStarted(0x100000010ull); },
             {"downloadSize 16"}},
            {"fetching a newer installer shows no download end",
             WIZARD_MODE_NEWER_INSTALLER,
             [](PageInstallationLogic& l) { l.downloadsFinished(DOWNLOAD_OK, nullptr); },
             {}},
            {"backup and restore",
             WIZARD_MODE_FULL_BACKUP,
             [](PageInstallationLogic& l) {
                 // The first argument tells a backup (status 8) from a restore (status 9). The
                 // total of 100 becomes the range as it is, without conversion to KB.
                 l.backupStarted(true, 100, 0);
                 // The text is empty, which is why the expected line has two spaces before 40.
                 l.backupProgress(u"", 40, 0);
                 l.backupStarted(false, 100, 0);
             },
             {"status 8", "backupRange 100", "backupPosition  40", "status 9", "backupRange 100"}},
            {"redistributables",
             WIZARD_MODE_NEW_INSTALL,
             [](PageInstallationLogic& l) {
                 // The announced count is passed on as given. Only one redistributable is run
                 // here, and the finish is still reported.
                 l.redistributablesStarted(3);
                 l.redistributableStarted(u"Runtime");
                 l.redistributableSucceeded();
                 l.redistributablesFinished();
             },
             {"beginRedistributables 3", "redistributableStarted Runtime", "redistributableEnded",
              "refreshInstallProgress"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = makeController();
        // The mode is part of the case: the end of a download is shown in a new install but not
        // while a newer installer is fetched.
        controller->setWizardMode(c.wizardMode);
        PageInstallationLogic logic(*controller);
        RecordingInstallationObserver page;
        logic.setObserver(&page);
        c.drive(logic);
        EXPECT_EQ(page.journal.lines(), c.expected);
        // Without a page the same reports change nothing and reach nobody.
        logic.clearObserver();
        // The same reports once more with no page attached. The journal must not grow, and none of
        // them may turn into a question or message to the user.
        c.drive(logic);
        EXPECT_EQ(page.journal.lines(), c.expected);
        EXPECT_TRUE(questions->journal.lines().empty());
    }
}

TEST_F(InstallationPage, EachEndWritesTheInstallResultWithOrWithoutAPage)
{
    using Report = std::function<void(PageInstallationLogic&)>;
    const Report succeeded = [](PageInstallationLogic& l) { l.installSucceeded(); };
    const Report failed = [](PageInstallationLogic& l) { l.installFailed(0); };
    // Builds a report for a given code, so the three ways a backup can end share one definition.
    const auto backup = [](int code) { return [code](PageInstallationLogic& l) { l.backupFinished(code, 0); }; };
    struct Case {
        const char* what;
        int configMode;
        bool noWelcome;
        bool madeChanges;
        // Set on the controller before the report, to tell a result that is kept from one that is
        // written: a failure turns 0 into 1 but leaves the 5 of a rollback.
        int resultBefore;
        Report report;
        // After a successful install this is 0 with changes and 2 without, except that make_config
        // keeps what was there. A backup maps code 0 to 0, code 5 to 3 for cancelled, and code 2
        // to 1.
        int expectedResult;
        // The middle flag of installEnded is 0 for each failure, even in the cases that set
        // madeChanges to true.
        const char* expectedLine;
    };
    const Case cases[] = {
            {"success with changes", CONFIG_MODE_NONE, false, true, 0, succeeded, 0, "installEnded 1 1 0"},
            {"success without changes", CONFIG_MODE_NONE, false, false, 0, succeeded, 2, "installEnded 1 0 0"},
            {"make_config keeps the result of its file", CONFIG_MODE_MAKE, false, true, 1, succeeded, 1,
             "installEnded 1 1 0"},
            {"use_config leaves the wizard", CONFIG_MODE_USE, false, true, 0, succeeded, 0, "installEnded 1 1 1"},
            {"no_welcome leaves the wizard", CONFIG_MODE_NONE, true, true, 0, failed, 1, "installEnded 0 0 1"},
            {"a failure", CONFIG_MODE_NONE, false, true, 0, failed, 1, "installEnded 0 0 0"},
            {"a failure after a rollback keeps its code", CONFIG_MODE_NONE, false, false, 5, failed, 5,
             "installEnded 0 0 0"},
            {"a backup", CONFIG_MODE_NONE, false, false, 1, backup(0), 0, "backupEnded 1"},
            {"a backup cancelled", CONFIG_MODE_NONE, false, false, 0, backup(5), 3, "backupEnded 0"},
            {"a backup failed", CONFIG_MODE_NONE, false, false, 0, backup(2), 1, "backupEnded 0"},
    };
    for (const Case& c : cases) {
        // The result has to be the same in both rounds, because a run without windows has no page
        // but still returns a result.
        for (const bool withPage : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withPage ? ", with a page" : ", without a page"));
            InstallerOptions options;
            options.configMode = c.configMode;
            options.noWelcome = c.noWelcome;
            auto controller = makeController(options);
            PageInstallationLogic logic(*controller);
            // Both values are set before the report, since the logic reads them from the
            // controller when the end is reported.
            controller->setMadeChanges(c.madeChanges);
            controller->setInstallResult(c.resultBefore);
            RecordingInstallationObserver page;
            if (withPage)
                logic.setObserver(&page);
            c.report(logic);
            EXPECT_EQ(controller->getInstallResult(), c.expectedResult);
            // The recorder exists in both rounds but is attached only in the first, so the second
            // expects an empty journal.
            EXPECT_EQ(page.journal.lines(),
                      withPage ? std::vector<std::string> {c.expectedLine} : std::vector<std::string> {});
        }
    }
}

TEST_F(InstallationPage, QuestionsAndMessagesReachTheUserWithoutAPage)
{
    auto controller = makeController();
    // This value appears at the end of the installError message below, as "reported was -7".
    controller->setRedistLastError(-7);
    PageInstallationLogic logic(*controller);
    // The true results come from the answer the questions object gives, and each call leaves one
    // line there. The second argument, 12, is not part of that line.
    EXPECT_TRUE(logic.askRetryFeatureDownload(u"Main", 12));
    EXPECT_TRUE(logic.askSkipFeatureDownload(u"Main"));
    EXPECT_TRUE(logic.askResumeInstall());
    EXPECT_TRUE(logic.askSkipFeatureInstall(u"Extras"));
    EXPECT_TRUE(logic.askRetryUninstall());
    EXPECT_TRUE(logic.askForceUninstall());
    EXPECT_TRUE(logic.askResumeUninstall(1, 2));
    // The answer is switched so that askRollback returns false, which shows that the logic passes
    // on the user's answer and not a fixed value.
    questions->answer = false;
    EXPECT_FALSE(logic.askRollback());
    // The two messages differ in kind: a failed redistributable stops the installation and is sent
    // as 2, while a failed registration lets it go on and is sent as 1.
    logic.installError(u"Runtime");
    logic.registrationFailed(u"a.dll", true);
    logic.registrationFailed(u"b.dll", false);  // only logged
    const std::vector<std::string> expected = {
            "retryDownload Main",
            "skipDownload Main",
            "resumeInstall",
            "skipInstall Extras",
            "retryUninstall",
            "forceUninstall",
            "resumeUninstall",
            "rollback",
            "message 2 An error occurred while installing Runtime.\nThe installation cannot continue\n\n\nThe error "
            "reported was -7",
            "message 1 An error occured while registering a.dll.\n\nThe program may not work properly without "
            "registering it.",
    };
    EXPECT_EQ(questions->journal.lines(), expected);

    // Fetching a newer installer never retries or skips a failed download, and asks nothing.
    questions->journal.clear();
    // The answer is yes again, so the two refusals below can only come from the wizard mode and
    // not from the user.
    questions->answer = true;
    // Changed on the controller while the logic already exists, so the mode has to be read at each
    // question and not remembered from construction.
    controller->setWizardMode(WIZARD_MODE_NEWER_INSTALLER);
    EXPECT_FALSE(logic.askRetryFeatureDownload(u"setup.exe", 12));
    EXPECT_FALSE(logic.askSkipFeatureDownload(u"setup.exe"));
    EXPECT_TRUE(questions->journal.lines().empty());
}

TEST_F(InstallationPage, BannersOfTheProjectExceptInABackupRun)
{
    for (const bool backupRun : {false, true}) {
        SCOPED_TRACE(backupRun ? "backup run" : "installation");
        InstallerOptions options;
        // The two rounds differ only in this option. The project has the same banner in both, so
        // its absence in the backup run is the logic's decision.
        options.createBackup = backupRun;
        auto controller = makeController(options);
        auto banner = std::make_shared<BannerElement>();
        banner->setBaseName(u"\\Banners\\Map");
        banner->setLink(u"https://example.invalid/maps");
        // The image is made available for kind 1 only, which leaves kind 0 as a case without an
        // image further down.
        banner->setScreenAvailable(1, true);
        controller->getInstallData()->addBanner(banner);
        controller->getInstallData()->setBannerInterval(4000);
        PageInstallationLogic logic(*controller);
        // The interval is the project's in both rounds; a backup run hides the banners but not
        // this value.
        EXPECT_EQ(logic.getBannerInterval(), 4000);
        // Starts with a text so that the checks can tell a link that was cleared from one that was
        // never touched.
        CString link = u"stale";
        if (backupRun) {
            EXPECT_EQ(logic.getBannerCount(), 0);
            EXPECT_TRUE(logic.getBanner(0, 1, link).IsEmpty());
            EXPECT_TRUE(link.IsEmpty());
            continue;
        }
        // An assertion, because the lines below ask for banner 0 and make no sense without it.
        ASSERT_EQ(logic.getBannerCount(), 1);
        const CString path = logic.getBanner(0, 1, link);
        // The project stores the image relative to the work folder, and the page gets the joined
        // path.
        EXPECT_EQ(path, joinPath(controller->getWorkFolder(), banner->getImagePath(1, true)));
        EXPECT_EQ(link, u"https://example.invalid/maps");
        // An existing banner without an image of that kind, an index one past the end, and a
        // negative index. All three give an empty path and an empty link.
        for (const auto& [index, kind] : {std::pair {0, 0}, std::pair {1, 1}, std::pair {-1, 1}}) {
            // Refilled each time, because the previous call has already emptied the link.
            link = u"stale";
            EXPECT_TRUE(logic.getBanner(index, kind, link).IsEmpty()) << index << " " << kind;
            EXPECT_TRUE(link.IsEmpty());
        }
    }
}
