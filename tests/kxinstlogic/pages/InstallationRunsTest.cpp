// Whole runs of the installation page without windows on an emulated device: a payload installed
// with its progress on the console, a failing run, a cancel asked through the page in the middle
// of a run, the cancel question held open while a package downloads, leaving the page while a run
// goes on or waits paused, a make_config run, a run that never ends in time, and a silent
// backup-only run driven page by page.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "httpserver/TestHttpServer.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/actions/ActionTestSupport.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "kxinstlogic/engine/EventGate.h"
#include "kxinstlogic/pages/InstallPageTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/ConsoleInstallationObserver.h"
#include "source/kx/instlogic/pages/InstallationObserver.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

// The installation's own steps without the copy of the installer program (here the test
// program, which is large) into the installation.
class RunSteps : public InstallationSteps {
public:
    bool placeInstallers(InstallationProcess&, bool) override { return true; }
};

// The same, and "INSTALL-UNINSTPREV" holds the run until the test lets it go.
class HoldingSteps : public RunSteps {
public:
    void fireEvent(const CString& name) override
    {
        if (name == u"INSTALL-UNINSTPREV")
            gate.hold();
    }
    EventGate gate;
};

// A page that cancels when asked, and records how the run ended.
class CancellingPage : public ConsoleInstallationObserver {
public:
    using ConsoleInstallationObserver::ConsoleInstallationObserver;
    void confirmAbort() override
    {
        journal.add("confirmAbort");
        cancel();
    }
    void installEnded(bool succeeded, bool madeChanges, bool leaveWizard) override
    {
        journal.add(std::string("installEnded ") + (succeeded ? "1" : "0"));
        ConsoleInstallationObserver::installEnded(succeeded, madeChanges, leaveWizard);
    }
    std::function<void()> cancel;
    ReportJournal journal;
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A payload with the feature "Main" (two files) and a controller over it.
class InstallationRuns : public ::testing::Test {
protected:
    InstallationRuns()
    {
        device.writeArchive("setup.kxres",
                            {{u"Feature/Main", ARCHIVE_METHOD_STORED,
                              packageOf({{u"app.dll", sampleText(20000, 4)}, {u"readme.txt", "read me\n"}})}});
        int error = 0;
        EXPECT_TRUE(archive->open(u"\\setup.kxres", error));
        device.makeFolder(u"\\Program Files");
        device.makeFolder(u"\\Out");
    }

    std::unique_ptr<InstallerController> makeController(const InstallerOptions& options = {})
    {
        auto made = std::make_unique<InstallerController>(options, device.hal, device.hal);
        made->setPayloadArchive(archive);
        auto main = Feature::create(u"Main");
        main->setRequiredSpace(20000 + 8);
        made->getInstallData()->getFeatureRoot()->addSubFeature(main);
        made->getSelectedFeatures().insert(main);
        made->getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        made->setInstalledLog(std::make_shared<InstalledLog>());
        made->getPathContext().setBaseFolder(u"\\Program Files\\App");
        questions = std::make_shared<PageQuestions>(made.get());
        made->setQuestions(questions);
        return made;
    }

    ArchiveDevice device;
    std::shared_ptr<PayloadArchive> archive = std::make_shared<PayloadArchive>(device.hal);
    std::shared_ptr<PageQuestions> questions;
};

}  // namespace

TEST_F(InstallationRuns, APayloadInstallsWithItsProgressOnTheConsole)
{
    auto controller = makeController();
    {
        PageInstallationLogic logic(*controller, std::make_unique<RunSteps>());
        ::testing::internal::CaptureStdout();
        const bool ran = logic.runUnattended();
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ran);
        const std::vector<std::string> lines = splitLines(console);
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_NE(lines[i], lines[i - 1]) << "a text is written once while it stays the same";
    }
    EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultSuccess);
    EXPECT_EQ(device.read(u"\\Program Files\\App\\readme.txt"), "read me\n");
    EXPECT_TRUE(device.exists(u"\\Program Files\\App\\app.dll"));
}

TEST_F(InstallationRuns, AFailedRunAnswersFalse)
{
    auto controller = makeController();
    controller->getItemMap().removeAll(*controller->getFeatureRoot()->getSubFeature(0));
    PageInstallationLogic logic(*controller);
    EXPECT_FALSE(logic.runUnattended());
    EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultFailed);
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\app.dll"));
}

TEST_F(InstallationRuns, ACancelConfirmedOnThePageEndsTheRunAsFailed)
{
    auto controller = makeController();
    auto steps = std::make_unique<HoldingSteps>();
    HoldingSteps& held = *steps;
    PageInstallationLogic logic(*controller, std::move(steps));
    CancellingPage page(logic);
    page.cancel = [&logic] { logic.confirmCancel(); };
    // The user cancels while the run is held in its first phase.
    std::thread user([&] {
        held.gate.waitUntilHeld();
        logic.requestCancel();
        held.gate.release();
    });
    EXPECT_FALSE(page.run());
    user.join();
    EXPECT_EQ(page.journal.lines(), (std::vector<std::string> {"confirmAbort", "installEnded 0"}));
    EXPECT_NE(controller->getInstallResult(), InstallerController::kResultSuccess);
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\app.dll"));
}

namespace {

// The installation's own steps; when the run fires the event named, the user asks to cancel.
class AskingSteps : public RunSteps {
public:
    void fireEvent(const CString& name) override
    {
        if (name == askAt && ask)
            ask();
    }
    CString askAt;
    std::function<void()> ask;
};

// A page on which the cancel question stays open until the test answers it; it tells the test
// when the question came and when the downloads ended.
class AskingPage : public ConsoleInstallationObserver {
public:
    using ConsoleInstallationObserver::ConsoleInstallationObserver;
    void confirmAbort() override { asked.set_value(); }
    void setDownloadProgress(const CString&, std::uint32_t) override
    {
        if (!downloading.exchange(true))
            halfSent.set_value();
    }
    void downloadEnded(bool) override { downloaded.set_value(); }
    std::promise<void> asked;
    std::atomic<bool> downloading {false};
    std::promise<void> halfSent;  // the server holds the rest
    std::promise<void> downloaded;
};

// The log's lines of the steps that write into the destination: the copy timing and the start
// of each feature's copy.
std::vector<std::string> destinationSteps(const LogCapture& log)
{
    std::vector<std::string> steps;
    for (const std::string& line : log.lines())
        if (line.find("RTE initialized") != std::string::npos ||
            line.find("Starting installation of") != std::string::npos)
            steps.push_back(line);
    return steps;
}

}  // namespace

// A new installation of a payload feature and a feature the server sends only once the cancel
// question is open. The user asks before the copy or once the payload's feature is copied, and
// keeps the question open while the package arrives: nothing more is installed meanwhile. Yes
// leaves the device as it was; No installs both features.
TEST_F(InstallationRuns, TheCancelQuestionHoldsTheRunWhileAPackageArrives)
{
    const std::filesystem::path served = device.host("served");
    const std::string package = xzLzma(served / "extra.pkg", packageOf({{u"extra.dat", sampleText(3000, 7)}}));
    writeHostFile(served / "extra.kxf", package);
    const struct {
        const char* what;
        const char16_t* askAt;
        bool cancel;
    } cases[] = {
            {"asked before the copy, cancelled", u"INSTALL-UNINST", true},
            {"asked before the copy, resumed", u"INSTALL-UNINST", false},
            {"asked after the payload's copy, cancelled", u"INSTALL-COPYFILES", true},
            {"asked after the payload's copy, resumed", u"INSTALL-COPYFILES", false},
    };
    const TestHttpServer server(served.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = makeController();
        controller->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        auto extra = Feature::create(u"Extra");
        Sha1 sha;
        sha.update(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
        extra->setDigest(sha.hexDigest(Sha1::kDigestSize));
        extra->setRequiredSpace(3000);
        controller->getInstallData()->getFeatureRoot()->addSubFeature(extra);
        controller->getSelectedFeatures().insert(extra);
        const std::string url = server.url("/heldfiles/extra.kxf");
        controller->getItemMap().addItem(*extra, ITEM_DOWNLOAD, CString(std::u16string(url.begin(), url.end())),
                                         package.size());
        const DeviceSnapshotOptions options {false, {u"\\logs", u"\\Temp", u"\\served"}, {}};
        const DeviceSnapshot before = DeviceSnapshot::take(options);

        LogCapture log;
        auto steps = std::make_unique<AskingSteps>();
        AskingSteps& asking = *steps;
        PageInstallationLogic logic(*controller, std::move(steps));
        AskingPage page(logic);
        asking.askAt = c.askAt;
        asking.ask = [&logic] { logic.requestCancel(); };
        auto run = std::async(std::launch::async, [&page] { return page.run(); });
        ASSERT_EQ(page.asked.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const std::string program = "Program Files/App";
        const std::vector<std::string> whenAsked = device.filesBelow(program);
        const std::vector<std::string> stepsWhenAsked = destinationSteps(log);
        ASSERT_EQ(page.halfSent.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        server.release();
        ASSERT_EQ(page.downloaded.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // A run that went on would install the package within a moment of its arrival.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(device.filesBelow(program), whenAsked) << "nothing is installed while the question is open";
        EXPECT_EQ(destinationSteps(log), stepsWhenAsked) << "no step writes into the destination meanwhile";
        if (c.cancel)
            logic.confirmCancel();
        else
            logic.resumeInstallation();
        EXPECT_EQ(run.get(), !c.cancel);
        if (c.cancel) {
            EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultCancelled);
            EXPECT_DEVICE_UNCHANGED(before);
        } else {
            EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultSuccess);
            EXPECT_EQ(device.read(u"\\Program Files\\App\\extra.dat"), sampleText(3000, 7));
            EXPECT_TRUE(device.exists(u"\\Program Files\\App\\app.dll"));
            std::filesystem::remove_all(device.host(program));
        }
    }
}

TEST_F(InstallationRuns, LeavingThePageWaitsForARunningRunAndCancelsAPausedOne)
{
    struct Case {
        const char* what;
        bool paused;
        int result;
        bool installed;
    };
    const Case cases[] = {
            {"paused with the cancel question open: cancelled", true, InstallerController::kResultCancelled, false},
            {"running: waited for to its end", false, InstallerController::kResultSuccess, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = makeController();
        auto steps = std::make_unique<HoldingSteps>();
        HoldingSteps& held = *steps;
        auto logic = std::make_unique<PageInstallationLogic>(*controller, std::move(steps));
        PageInstallationLogic* page = logic.get();
        // The page's dialog has gone (no observer) while the run is held in its first phase.
        logic->startInstallation();
        held.gate.waitUntilHeld();
        if (c.paused) {
            logic->requestCancel();
            held.gate.release();
        }
        auto left = std::async(std::launch::async, [&logic] { logic.reset(); });
        // A paused run ends at once (well within a second; the bound leaves room for the sanitizers
        // on a loaded machine); a running one is held at its gate, so a second shows it waited for.
        const auto bound = c.paused ? std::chrono::seconds(10) : std::chrono::seconds(1);
        const bool leftAtOnce = left.wait_for(bound) == std::future_status::ready;
        EXPECT_EQ(leftAtOnce, c.paused);
        if (!c.paused) {
            held.gate.release();
        } else if (!leftAtOnce) {
            page->confirmCancel();  // lets the test end
        }
        left.wait();
        EXPECT_EQ(controller->getInstallResult(), c.result);
        EXPECT_EQ(device.exists(u"\\Program Files\\App\\app.dll"), c.installed);
    }
}

TEST_F(InstallationRuns, AMakeConfigRunRecordsTheChoicesAndEndsAtOnce)
{
    InstallerOptions options;
    options.configMode = CONFIG_MODE_MAKE;
    options.configFile = u"\\Out\\choices.xml";
    auto controller = makeController(options);
    PageInstallationLogic logic(*controller);
    EXPECT_TRUE(logic.runUnattended());
    EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultSuccess);
    EXPECT_TRUE(device.exists(u"\\Out\\choices.xml"));
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\app.dll")) << "nothing is installed";
}

TEST_F(InstallationRuns, ARunWithoutAnEndInTimeAnswersFalseAndReportsToNobodyAfterwards)
{
    auto controller = makeController();
    auto steps = std::make_unique<HoldingSteps>();
    HoldingSteps& held = *steps;
    PageInstallationLogic logic(*controller, std::move(steps));
    {
        ConsoleInstallationObserver console(logic);
        EXPECT_FALSE(console.run(20));
    }
    // The run goes on after the console observer has gone, and its end reaches nobody.
    logic.confirmCancel();
    held.gate.release();
}

TEST(SilentBackupRun, EndsAtOnceWithItsResult)
{
    const char* settings = R"(<?xml version="1.0" encoding="utf-8"?>
<Backup><Groups>
  <Option name="Jobs"><ItemDesc folder-mobile="\Data\Jobs" include-filter="*.job"/></Option>
</Groups></Backup>
)";
    struct Case {
        const char* what;
        bool withSettings;
        int silentResult;
        int installResult;
    };
    const Case cases[] = {
            {"backed up", true, 1, InstallerController::kResultSuccess},
            {"settings missing", false, 0, InstallerController::kResultFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        device.writeInstalledLog({});
        device.write(u"\\Data\\Jobs\\survey.job", "points");
        if (c.withSettings)
            device.write(u"\\Setup\\backup.xml", settings);
        device.makeFolder(u"\\Backups");
        InstallerOptions options;
        options.createBackup = true;
        std::shared_ptr<InstallerController> controller = device.makeController(options);
        ControllerDevice::setTargetMask(*controller, platformMaskFromId(PLATFORM_K7WINCE));
        controller->setBackupPaths(u"\\Setup\\backup.xml", u"\\Backups\\full.7z");
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        ASSERT_EQ(controller->getWizardMode(), WIZARD_MODE_FULL_BACKUP);
        ASSERT_EQ(controller->getPageSequence().getCurrentPageId(), PAGE_INSTALLATION);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(InstallerController::runSilent(controller), c.silentResult);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(controller->getInstallResult(), c.installResult);
        EXPECT_EQ(device.exists(u"\\Backups\\full.7z"), c.withSettings);
    }
}
