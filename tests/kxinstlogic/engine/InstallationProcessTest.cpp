// Installation runs on an emulated device from a payload that the builder made: what the run
// leaves (files, "InstalledLog.xml"), its states and results, pause, resume and cancel from another
// thread, a full card in the middle of the copy and the questions that follow.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/EventGate.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "platform/base/Utf8.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Logger.h"

namespace {

// Records the events; "INSTALL-UNINSTPREV" can hold the run until the test lets it go on.
class ScriptedSteps : public InstallationSteps {
public:
    // Runs on the thread of the installation. The event is recorded before the gate is looked at,
    // so a run that is held has already listed "INSTALL-UNINSTPREV" as its last event.
    void fireEvent(const CString& name) override
    {
        {
            // The inner block gives the mutex back before the gate may block; otherwise it would
            // stay locked for as long as the test holds the run.
            std::lock_guard<std::mutex> lock(mutex_);
            events.push_back(std::string(name.GetString(), name.GetString() + name.GetLength()));
        }
        if (holdAtUninstPrev && name == u"INSTALL-UNINSTPREV")
            gate_.hold();
    }
    void waitUntilHeld() { gate_.waitUntilHeld(); }
    void release() { gate_.release(); }

    // Has to be set before start(), since the run reads it without the lock.
    bool holdAtUninstPrev = false;
    // Tests read this directly and without the lock, which is sound after join() has returned and
    // no run adds to it.
    std::vector<std::string> events;

private:
    std::mutex mutex_;
    EventGate gate_;
};

// Sets up one device per test with a built payload of three files, an opened archive and a
// controller whose single selected feature is mapped to the payload's package. A test then makes
// its own InstallationProcess from these members, starts it, joins it and looks at the device.
// Controller, feature and device keep their state between runs within one test, so tests that loop
// over cases reset what matters to them.
class InstallationRun : public ::testing::Test {
protected:
    InstallationRun()
    {
        // The sizes matter later: 300000 bytes here, 0 for the empty file and 8 for "read me\n"
        // make the 300008 bytes that the tests expect as total and as last progress value.
        writeHostFile(product / "tree/bin/app.dll", sampleText(300000, 4));
        writeHostFile(product / "tree/bin/empty.txt", "");
        writeHostFile(product / "tree/doc/readme.txt", "read me\n");
        // The content of "tree" goes directly below the target folder, without a "tree" level:
        // tree/bin/app.dll becomes \Program Files\App\bin\app.dll.
        writeHostFile(product / "payload.txt", "package Feature/Main lzma\n"
                                               "  folder <TARGETDIR> tree\n");
        // Checked with EXPECT, because the fatal ASSERT macros return from the function and cannot
        // be used in a constructor. After a failure here the test body still runs.
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
        int error = 0;
        EXPECT_TRUE(archive.open(u"\\setup.kxres", error));

        top->addSubFeature(main);
        main->setRequiredSpace(300000 + 8);
        controller.getSelectedFeatures().insert(main);
        // Ties the feature to the package of the same name in the payload script. Without this
        // entry the feature has no source, and a run fails before its first real step.
        controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        controller.setInstalledLog(std::make_shared<InstalledLog>());
        useFolder(u"\\Program Files\\App");
    }

    void useFolder(const CString& folder)
    {
        // Only the parent folder is made on the device. "App" itself is left to the run, which is
        // why the first test finds it among the added paths.
        controller.getPathContext().setBaseFolder(folder);
        device.makeFolder(u"\\Program Files");
    }

    // The installed log lies in the program's installation folder of the installer.
    CString installedLogPath() const { return joinPath(controller.getTargetInstallFolder(), u"InstalledLog.xml"); }

    // Compares the three installed files byte for byte with their sources on the host. The ASSERT
    // inside leaves this helper alone, so the calling test goes on after a missing file.
    void expectInstalledTree(const char16_t* folder)
    {
        for (const char* file : {"bin/app.dll", "bin/empty.txt", "doc/readme.txt"}) {
            SCOPED_TRACE(file);
            std::u16string path = std::u16string(folder) + u"\\";
            // Turns the host spelling into the device's: "bin/app.dll" below \Program Files\App is
            // looked up as \Program Files\App\bin\app.dll. Widening character by character is
            // enough for these ASCII names.
            for (const char* c = file; *c; ++c)
                path += *c == '/' ? u'\\' : char16_t(*c);
            ASSERT_TRUE(device.exists(path.c_str()));
            EXPECT_EQ(device.read(path.c_str()), TempDeviceRoot::readHost(product / "tree" / file));
        }
    }

    // Declared first because product, archive and controller are initialized from it; for the same
    // reason it is destroyed after them.
    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.hal};
    InstallerController controller {device.hal, device.hal};
    // The two names together give "Feature/Main", the path under which the payload script, the
    // item map and the installed log know the feature.
    std::shared_ptr<Feature> top = Feature::create(u"Feature");
    std::shared_ptr<Feature> main = Feature::create(u"Main");
    ScriptedSteps steps;
    InstallationTestListener listener;
};

}  // namespace

TEST_F(InstallationRun, APayloadInstallsWithItsInstalledLog)
{
    const DeviceSnapshotOptions options {false, {u"\\logs", u"\\Temp"}, {}};
    // Taken after the fixture has built the payload and made \Program Files, so neither shows up
    // as a difference. Both snapshots use the same options, or the diff would report more than the
    // run's own changes.
    const DeviceSnapshot before = DeviceSnapshot::take(options);
    {
        InstallationProcess process(controller, archive, &listener, steps);
        EXPECT_EQ(process.getTotalBytes(), 300008u);
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);
    }
    expectInstalledTree(u"\\Program Files\\App");
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\_kx_tm")) << "the timing files are gone";

    // The run only adds: the program's files, the installed log and the project data in the
    // installation folder, and the PC installer's copy in the deployment folder.
    std::vector<std::string> added;
    for (const auto& difference : DeviceSnapshot::diff(before, DeviceSnapshot::take(options))) {
        EXPECT_EQ(difference.kind, DeviceSnapshot::Difference::Kind::Added) << difference.line;
        added.push_back(std::string(difference.where.begin(), difference.where.end()));
    }
    const CString targetFolder = controller.getTargetInstallFolder();
    const CString deploymentFolder = controller.getDeploymentFolder();
    const std::string target(targetFolder.str().begin(), targetFolder.str().end());
    std::string deployment(deploymentFolder.str().begin(), deploymentFolder.str().end());
    std::replace(deployment.begin(), deployment.end(), '/', '\\');  // as the device names it
    // Without a program id the installation folder is the device's installer folder itself.
    ASSERT_EQ(target, "\\Windows\\_OrvaneSuperInstaller");
    // The comparison depends on the order too: the diff has to name a folder before what lies in
    // it. One unexpected file, or one left out, fails the test.
    EXPECT_EQ(added, (std::vector<std::string> {
                             "\\Program Files\\App", "\\Program Files\\App\\bin", "\\Program Files\\App\\bin\\app.dll",
                             "\\Program Files\\App\\bin\\empty.txt", "\\Program Files\\App\\doc",
                             "\\Program Files\\App\\doc\\readme.txt", "\\Windows", target, deployment,
                             deployment + "\\setup.kxres", target + "\\InstalledLog.xml", target + "\\data.xml"}));
    EXPECT_EQ(controller.getInstallResult(), 0);
    EXPECT_TRUE(controller.hasMadeChanges());
    // "INSTALL-UNINSTPREV" comes before "INSTALL-COPYFILES"; the pause and cancel test relies on
    // this when it holds a run there and expects no copied file.
    EXPECT_EQ(steps.events, (std::vector<std::string> {"INSTALL-BEGIN", "INSTALL-UNINSTPREV", "INSTALL-REDIST",
                                                       "INSTALL-UNINST", "INSTALL-COPYFILES", "INSTALL-REGISTRY",
                                                       "INSTALL-SCRIPT", "INSTALL-IIS", "INSTALL-EXIT"}));
    EXPECT_EQ(listener.lines(), (std::vector<std::string> {"featureRemovalStarted", "installStarted", "copyStarted",
                                                           "installSucceeded"}));
    EXPECT_EQ(listener.lastBytes, 300008u);

    // The log is read from the device and parsed into a fresh object, so the check covers what was
    // written and not what the controller still holds in memory.
    const std::string xml = device.read(installedLogPath().GetString());
    const std::vector<BYTE> bytes(xml.begin(), xml.end());
    InstalledLog readBack;
    ASSERT_TRUE(readBack.parse(bytes));
    auto recorded = readBack.findFeature(u"Feature/Main");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->getRequiredSpace(), 300008u);
    EXPECT_TRUE(treeHoldsFileNamed(*recorded->getContentTree(), u"app.dll"));
    EXPECT_TRUE(treeHoldsFileNamed(*recorded->getContentTree(), u"readme.txt"));
    // An independent parser has to accept the file as well; --noout makes xmllint check it without
    // printing it, and exit code 0 means it is well-formed.
    EXPECT_EQ(runPeer({"xmllint", "--noout", device.host(installedLogPath().GetString()).string()}).exitCode, 0);
}

// The test program lies outside the device root, where the device sees its folder as "\Host": a
// package folder on the system drive named "Host" (in any case) is installed below the root all
// the same, and nothing is written beside the program.
TEST_F(InstallationRun, PackageFoldersNamedHostStayBelowTheRoot)
{
    // The link /proc/self/exe leads to the running test binary, so its parent is the real host
    // folder in which a misdirected file would turn up.
    const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string planted = "kx-planted-" + std::to_string(::getpid());  // a name nobody else uses
    // One plain file below "Host" and one folder below "hOsT": the pair covers both spellings as
    // well as both kinds of entry.
    writeHostFile(product / "drive/Host" / planted, "planted");
    writeHostFile(product / "drive/hOsT" / (planted + "-dir") / "below.txt", "below");
    // The second folder line puts the content of "drive" on the system drive itself, so
    // drive/Host/name is meant for \Host\name on the device.
    writeHostFile(product / "hostile.txt", "package Feature/Main lzma\n"
                                           "  folder <TARGETDIR> tree\n"
                                           "  folder <SYSTEMDRIVE> drive\n");
    ASSERT_EQ(runBuilder({(product / "hostile.txt").string(), device.host("hostile.kxres").string()}), 0);
    PayloadArchive hostile {device.hal};
    int error = 0;
    ASSERT_TRUE(hostile.open(u"\\hostile.kxres", error));
    {
        InstallationProcess process(controller, hostile, &listener, steps);
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);
    }
    // The result is collected first and checked after the loop, so that stray files are removed
    // from the program's folder even when the test is about to fail.
    bool besideProgram = false;
    for (const std::string& name : {planted, planted + "-dir"}) {
        besideProgram = besideProgram || std::filesystem::exists(programFolder / name);
        std::filesystem::remove_all(programFolder / name);
    }
    EXPECT_FALSE(besideProgram);
    expectInstalledTree(u"\\Program Files\\App");
    // Both spellings are expected in the one folder "Host" below the device root, although the
    // host's file system held them as two.
    EXPECT_EQ(device.read("Host/" + planted), "planted");
    EXPECT_EQ(device.read("Host/" + planted + "-dir/below.txt"), "below");
}

TEST_F(InstallationRun, AFeatureWithoutAPackageSourceFailsBeforeAnyStep)
{
    // The feature stays selected and loses just its source, which is the condition under test.
    controller.getItemMap().removeAll(*main);
    InstallationProcess process(controller, archive, &listener, steps);
    // The question can be asked before start(). Starting all the same is allowed and ends in
    // Failed with result 1, as the checks below show.
    EXPECT_FALSE(process.isInstallPossible());
    process.start();
    process.join();
    EXPECT_EQ(process.getState(), InstallationProcess::Failed);
    EXPECT_EQ(controller.getInstallResult(), 1);
    // The begin and exit events frame a failed run too, with no step between them. The listener
    // likewise hears of the failure without an "installStarted" before it.
    EXPECT_EQ(steps.events, (std::vector<std::string> {"INSTALL-BEGIN", "INSTALL-EXIT"}));
    EXPECT_EQ(listener.lines(), (std::vector<std::string> {"installFailed"}));
    EXPECT_FALSE(device.exists(installedLogPath().GetString()));
}

TEST_F(InstallationRun, AFullCardMidCopyAsksAndTheAnswersDecide)
{
    // One row gives the feature's settings, the answers and the expected outcome. Take "resume,
    // then skip": the copy fails, the one resume question gets a yes, the retry fails again, the
    // skip question gets a yes, and the run ends Done with one question of each kind and a retry
    // reported.
    struct Case {
        const char* name;
        bool skippable;
        bool skipFlagBefore;
        int resumes;  // the questions to resume answered yes before one is answered no
        bool skip;
        int state;
        int resumeAsked;
        int skipAsked;
        bool retried;
    } cases[] = {
            {"no resume: the run fails", true, false, 0, false, InstallationProcess::Failed, 1, 0, false},
            {"resume, then skip", true, false, 1, true, InstallationProcess::Done, 1, 1, true},
            // A flag left by an earlier feature never skips one that may not be skipped: after a
            // resume it is copied again, and fails again on the full card.
            {"old skip flag, not skippable", false, true, 0, true, InstallationProcess::Failed, 1, 0, false},
            {"old skip flag, not skippable, resumed", false, true, 1, true, InstallationProcess::Failed, 2, 0, true},
            {"old skip flag, skippable", true, true, 0, true, InstallationProcess::Done, 0, 0, false},
    };
    // Answers yes to the first `resumes` questions to resume, then no.
    struct ResumingListener : InstallationTestListener {
        // The base call stands on the left because it raises resumeAsked before the comparison
        // reads it. With resumes = 1 the first question gives 1 <= 1, a yes, and the second 2 <=
        // 1, a no.
        bool askResumeInstall() override { return InstallationTestListener::askResumeInstall() && resumeAsked <= resumes; }
        int resumes = 0;
    };
    device.mkdir("Storage Card");
    // Leaves the card too small for the payload, where app.dll alone takes 300000 bytes. A retry
    // therefore meets the same full card again, and only a skip can end the run as Done.
    device.profile("[DiskSpace]\n\\Storage Card=100000,1000000\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResumingListener answers;
        answers.resumeAnswer = true;
        answers.resumes = c.resumes;
        answers.skipAnswer = c.skip;
        main->setSkippable(c.skippable);
        // The feature and the controller outlive the case, so what the previous run left is reset
        // here. The second row, for one, follows a failed run with result 1 and expects 0.
        main->setFailed(false);
        // Stands in for an earlier feature's skip. With a skippable feature the set flag leads to
        // Done without a question; with one that may not be skipped the resume question is asked
        // as usual.
        controller.setCopyFailed(c.skipFlagBefore);
        controller.setInstallResult(0);
        controller.getPathContext().setBaseFolder(u"\\Storage Card\\App");
        InstallationProcess process(controller, archive, &answers, steps);
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), c.state);
        EXPECT_EQ(controller.getInstallResult(), c.state == InstallationProcess::Done ? 0 : 1);
        EXPECT_EQ(answers.resumeAsked, c.resumeAsked);
        EXPECT_EQ(answers.skipAsked, c.skipAsked);
        EXPECT_EQ(answers.saw("installFailed"), c.state == InstallationProcess::Failed);
        EXPECT_EQ(answers.saw("featureRetryStarted"), c.retried);
        // Removes what the broken copy left on the card, so the next case starts with the same
        // free space and without old files.
        std::filesystem::remove_all(device.host("Storage Card/App"));
    }
}

TEST_F(InstallationRun, PauseResumeAndCancelFromAnotherThread)
{
    // The expected result goes with the state: 0 for a run that ends Done and 3 for a cancelled
    // one, whether the cancel meets a paused or a running installation.
    struct Case {
        const char* name;
        bool pause;
        bool resume;
        bool cancel;
        int state;
        int result;
    } cases[] = {
            {"pause, resume", true, true, false, InstallationProcess::Done, 0},
            {"pause, cancel", true, false, true, InstallationProcess::Cancelled, 3},
            {"cancel while running", false, false, true, InstallationProcess::Cancelled, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends Done and leaves a tree and a log. Left in place, they would make the
        // later checks for a missing app.dll and a missing log fail.
        std::filesystem::remove_all(device.host("Program Files/App"));
        std::filesystem::remove(device.host(installedLogPath().GetString()));
        ScriptedSteps held;
        held.holdAtUninstPrev = true;
        InstallationTestListener seen;
        controller.setInstallResult(0);
        InstallationProcess process(controller, archive, &seen, held);
        process.start();
        // From here the run is known to stand inside its "INSTALL-UNINSTPREV" event, so the
        // request below lands at the same point in each case and not at a moment of chance.
        held.waitUntilHeld();
        // pause() and cancel() have to return while the run is still held: release() comes after
        // them, so a call that waited for the run to react would block for good.
        if (c.pause)
            process.pause();
        if (c.cancel && !c.pause)
            process.cancel();
        held.release();
        if (c.pause) {
            // After the release the run needs a moment to notice the request. The same wait gives
            // a run that ignored the pause time to write app.dll, which the check below would then
            // find.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(process.getState(), InstallationProcess::Paused);
            EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\app.dll")) << "a paused run writes nothing";
            if (c.resume)
                process.resume();
            // A cancel has to wake the paused run by itself. No resume() comes before it in this
            // case, and join() would otherwise not return.
            if (c.cancel)
                process.cancel();
        }
        process.join();
        EXPECT_EQ(process.getState(), c.state);
        EXPECT_EQ(controller.getInstallResult(), c.result);
        // The log is tied to the outcome: present after Done, absent after a cancel.
        EXPECT_EQ(device.exists(installedLogPath().GetString()), c.state == InstallationProcess::Done);
        if (c.state == InstallationProcess::Done)
            expectInstalledTree(u"\\Program Files\\App");
    }
}

TEST_F(InstallationRun, CancelsAtRandomMomentsEndInADefinedState)
{
    // The cancel moments spread over the time one whole run takes in this build (a sanitized
    // build is several times slower), so every step of the run gets its share of them.
    const auto begin = std::chrono::steady_clock::now();
    {
        // A complete run, measured from construction to join(). It has to end Done, since a run
        // broken off early would give too short a span to draw the cancel moments from. Its files
        // stay, so the runs below install over an existing tree.
        InstallationTestListener seen;
        InstallationProcess process(controller, archive, &seen, steps);
        process.start();
        process.join();
        ASSERT_EQ(process.getState(), InstallationProcess::Done);
    }
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    // A fixed seed gives the same sequence of raw numbers each time; the moments made from them
    // still scale with the measured duration.
    std::mt19937 random(12);
    for (int run = 0; run < 30; ++run) {
        InstallationTestListener seen;
        InstallationProcess process(controller, archive, &seen, steps);
        process.start();
        // The + 1 includes the full duration in the range and keeps the divisor from being zero: a
        // whole run of 5000 microseconds gives waits from 0 to 5000.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole.count() + 1)));
        // May come after the run has already finished, which is why Done is accepted below beside
        // Cancelled.
        process.cancel();
        process.join();
        const int state = process.getState();
        ASSERT_TRUE(state == InstallationProcess::Cancelled || state == InstallationProcess::Done) << state;
        // The two checks together demand exactly the report that fits the state: success with
        // Done, failure with Cancelled, and not both or neither.
        ASSERT_EQ(seen.saw("installSucceeded"), state == InstallationProcess::Done);
        ASSERT_EQ(seen.saw("installFailed"), state == InstallationProcess::Cancelled);
    }
}


namespace {

// Cancels a run from another thread the moment the run writes a log line holding the marker: the
// writing thread waits (a second at the most) until the cancel is done, so it lands right there.
class CancelAtLogLine {
public:
    CancelAtLogLine(InstallationProcess& process, std::string marker)
        : process_(process), marker_(std::move(marker)), canceller_([this] { cancelWhenSeen(); })
    {
        Logger::instance();  // its first line is written when it is made
        // Set last, when the waiting thread exists and the logger has been made. From then on the
        // threads that write log text pass through onPiece().
        platform::setDebugOutputSink([this](std::u16string_view piece) { onPiece(piece); });
    }
    // The order matters: the sink goes first so that no new text arrives, then stopped_ wakes a
    // thread whose marker did not appear, and join() keeps the members alive until that thread has
    // left them.
    ~CancelAtLogLine()
    {
        platform::setDebugOutputSink({});
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        signal_.notify_all();
        canceller_.join();
    }
    CancelAtLogLine(const CancelAtLogLine&) = delete;
    CancelAtLogLine& operator=(const CancelAtLogLine&) = delete;

    // The line was seen and the cancel was done while the run waited on it.
    bool landed() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_ && cancelledInTime_;
    }

private:
    // Runs on the thread that writes the log, so blocking here is what stops the installation at
    // the marker. Once the marker was seen, later text passes through without waiting.
    void onPiece(std::u16string_view piece)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (seen_)
            return;
        // The text arrives in pieces that need not be whole lines, so it is gathered until a line
        // end is there. From "ab\r\ncd" the line "ab" is examined, and "cd" stays for the next
        // piece.
        pending_ += platform::utf16ToUtf8Lossy(std::u16string(piece));
        for (size_t end = pending_.find("\r\n"); end != std::string::npos; end = pending_.find("\r\n")) {
            const bool found = pending_.substr(0, end).find(marker_) != std::string::npos;
            pending_.erase(0, end + 2);
            if (!found)
                continue;
            seen_ = true;
            signal_.notify_all();
            // The wait releases the mutex, which the other thread needs to report the finished
            // cancel. It yields false after a second without one, so a cancel that itself waited
            // for the run would show up in landed() instead of hanging the test.
            cancelledInTime_ = signal_.wait_for(lock, std::chrono::seconds(1), [this] { return cancelled_; });
            return;
        }
    }
    void cancelWhenSeen()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition covers a signal given before this thread began to wait, and wakeups
        // without a cause. If the object is destroyed before the marker came, the thread ends
        // without cancelling.
        signal_.wait(lock, [this] { return seen_ || stopped_; });
        if (!seen_)
            return;
        // cancel() runs without the mutex: a log line written during the call goes through
        // onPiece(), which locks the same mutex.
        lock.unlock();
        process_.cancel();
        lock.lock();
        cancelled_ = true;
        signal_.notify_all();
    }

    // Held by reference, so the process has to outlive this object; the test opens an inner scope
    // for that.
    InstallationProcess& process_;
    const std::string marker_;
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::string pending_;
    bool seen_ = false;
    bool cancelled_ = false;
    bool cancelledInTime_ = false;
    bool stopped_ = false;
    // Declared last, so the mutex, the condition variable and the flags are initialized before the
    // thread that uses them starts.
    std::thread canceller_;
};

}  // namespace

// Random moments miss the short steps; here the cancel lands the moment each step writes its first
// log line, whatever the build's speed. A cancel before the copy has ended stops it, every cancel
// ends as one, and the installed log is there exactly when the whole program is.
TEST_F(InstallationRun, ACancelAtEachStepsFirstLogLineEndsInADefinedState)
{
    // The marker is searched as part of a log line, so it has to match the run's text character by
    // character, mixed slashes included. copyEnded says whether the line is written after the
    // files are complete.
    const struct {
        const char* step;
        const char* line;
        bool copyEnded;
    } cases[] = {
            {"the running-program check", "Folder \\Program Files\\App is not there", false},
            {"placing the installer's copies", "The payload holds no entry DeviceInstaller_", false},
            {"the copy timing", "RTE initialized", false},
            {"the feature copy", "<--- Starting installation of Feature/Main", false},
            {"the copy of the large file", "Created file \\Program Files\\App/bin/app.dll", false},
            {"the records after the copy", "<--- Installation of Feature/Main successfull", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::filesystem::remove_all(device.host("Program Files/App"));
        std::filesystem::remove(device.host(installedLogPath().GetString()));
        controller.setInstallResult(0);
        // The failure reason is kept outside the process. All cases expect the same text, so one
        // left by the previous case would hide a cancel that set none.
        clearFailureReason();
        InstallationTestListener seen;
        InstallationProcess process(controller, archive, &seen, steps);
        {
            // This scope spans start() and join(), so the sink is in place for the whole run and
            // is taken away before the process is looked at and destroyed.
            CancelAtLogLine cancel(process, c.line);
            process.start();
            process.join();
            EXPECT_TRUE(cancel.landed()) << "the line was written and the run waited for the cancel";
        }
        EXPECT_EQ(process.getState(), InstallationProcess::Cancelled);
        EXPECT_EQ(controller.getInstallResult(), 3);
        EXPECT_EQ(platform::utf16ToUtf8Lossy(getFailureReason().str()), "The installation was cancelled")
                << "not what the cancel stopped";
        EXPECT_TRUE(seen.saw("installFailed"));
        EXPECT_FALSE(seen.saw("installSucceeded"));
        // True if the three files are there with their full content. A partly written app.dll
        // counts as not whole, just like a missing one.
        bool whole = true;
        for (const char* file : {"bin/app.dll", "bin/empty.txt", "doc/readme.txt"}) {
            const std::string path = std::string("Program Files/App/") + file;
            whole = whole && device.exists(path) && device.read(path) == TempDeviceRoot::readHost(product / "tree" / file);
        }
        if (!c.copyEnded) {
            EXPECT_FALSE(whole) << "a cancel before the copy has ended stops it";
        }
        // Holds for both kinds of case: a cancel during the copy leaves neither a whole tree nor a
        // log, while after the copy either outcome passes as long as the log matches the tree.
        EXPECT_EQ(device.exists(installedLogPath().GetString()), whole);
        EXPECT_FALSE(device.exists(u"\\Program Files\\App\\_kx_tm")) << "the timing files are gone";
    }
}
