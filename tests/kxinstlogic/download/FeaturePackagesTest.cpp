// The package stage against the loopback server: packages collected from the item map, checked,
// downloaded into place under their final names only once verified, and the user's retry and skip
// choices; a failure cancels the rest from inside the worker's listener call.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kxcore/DeviceFixture.h"
#include "kxinstlogic/FakeServices.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "kxinstlogic/download/PackageStageTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/FeaturePackages.h"
#include "source/kx/instlogic/download/NoPackageCache.h"

namespace {

using Events = std::vector<std::string>;

// The server is shared by the suite, while device, controller and recorder are new for each test.
// That matters because a cancel-all lasts for the rest of a controller's run. The hal is declared
// before the controller, which is built from it.
class FeaturePackagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<TestHttpServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static CString url(const std::string& path) { return wide(server_->url(path)); }

    // A feature whose package of n pattern bytes is at the path on the server.
    std::shared_ptr<Feature> downloadable(const std::string& name, const std::string& path, std::uint64_t n,
                                          bool skippable = false)
    {
        auto feature = Feature::create(wide(name));
        feature->setDigest(patternDigest(n));  // before the item: part of its key
        feature->setCompressedSize(n);
        feature->setSkippable(skippable);
        // The 2 marks a record to be downloaded from a url; the tests below use 1 for a package
        // file in the payload.
        controller.getItemMap().addItem(*feature, 2, url(path), n);
        return feature;
    }
    // Runs the stage over the features to the end of every download.
    void run(const std::vector<std::shared_ptr<Feature>>& features)
    {
        // The stage is local on purpose: its destructor waits for started downloads, so the
        // recorder is complete when run() returns.
        FeaturePackages stage(recorder, controller);
        std::vector<std::shared_ptr<Feature>> fromPayload, downloaded;
        stage.collectPackages(features, fromPayload, downloaded);
        // A failed ASSERT leaves run() only; the calling test goes on with an empty paths list.
        ASSERT_EQ(downloaded.size(), features.size());
        // The paths are copied now because the stage and its packages are gone once run() returns.
        for (const auto& package : stage.getPackages())
            paths.push_back(package->getPath());
        stage.startDownloads(&recorder);
    }
    bool onDevice(const CString& path) const { return device.exists(path.GetString()); }

    static std::unique_ptr<TestHttpServer> server_;
    DeviceFixture device;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    InstallerController controller {hal, hal};
    PackageStageRecorder recorder;
    std::vector<CString> paths;
};
std::unique_ptr<TestHttpServer> FeaturePackagesTest::server_;

// A feature counts as downloaded when it has a single record, of the download kind and with a size
// above 0. All others go to the payload list, even when they have a url.
TEST_F(FeaturePackagesTest, CollectsOnlyFeaturesWithOneDownloadRecordAndKeepsNamesInTheFolder)
{
    auto inPayload = Feature::create(u"Local");
    controller.getItemMap().addItem(*inPayload, 1, u"Local.pkg", 10);
    auto zeroSize = Feature::create(u"Empty");
    controller.getItemMap().addItem(*zeroSize, 2, url("/ok/1"), 0);
    auto twoRecords = Feature::create(u"Both");
    controller.getItemMap().addItem(*twoRecords, 2, url("/ok/1"), 1);
    controller.getItemMap().addItem(*twoRecords, 1, u"Both.pkg", 1);
    auto first = downloadable("First", "/ok/10", 10);
    // Only the part after the last backslash is kept, so a name with parent folders cannot lead
    // out of the work folder.
    auto hostile = downloadable("..\\..\\Windows\\evil", "/ok/10", 10);
    // A name of dots alone leaves nothing usable and is replaced by "package".
    auto dots = downloadable("..", "/ok/10", 10);

    FeaturePackages stage(recorder, controller);
    std::vector<std::shared_ptr<Feature>> fromPayload, downloaded;
    // The two kinds are mixed in the input to show that both lists keep its order.
    stage.collectPackages({inPayload, first, zeroSize, hostile, twoRecords, dots}, fromPayload, downloaded);

    EXPECT_EQ(fromPayload, (std::vector<std::shared_ptr<Feature>> {inPayload, zeroSize, twoRecords}));
    EXPECT_EQ(downloaded, (std::vector<std::shared_ptr<Feature>> {first, hostile, dots}));
    const CString folder = controller.getWorkFolder();
    ASSERT_EQ(stage.getPackages().size(), 3u);
    // The number counts the packages to download, not the place in the input: the fourth feature
    // passed in gets 0001.
    EXPECT_EQ(stage.getPackages()[0]->getPath(), joinPath(folder, u"tmp0000_First"));
    EXPECT_EQ(stage.getPackages()[1]->getPath(), joinPath(folder, u"tmp0001_evil"));
    EXPECT_EQ(stage.getPackages()[2]->getPath(), joinPath(folder, u"tmp0002_package"));
    // Three packages of 10 bytes; the records of the features sent to the payload list add
    // nothing.
    EXPECT_EQ(stage.getTotalSize(), 30u);
}

TEST_F(FeaturePackagesTest, NewerInstallerModeCollectsTheInstallerAlone)
{
    // Mode and self-update data have to be set before collectPackages, which reads them from the
    // controller.
    controller.setWizardMode(WIZARD_MODE_NEWER_INSTALLER);
    controller.setSelfUpdate(url("/ok/64"), 64, u"\\Temp\\new.exe");
    FeaturePackages stage(recorder, controller);
    std::vector<std::shared_ptr<Feature>> fromPayload, downloaded;
    // The feature passed in is downloadable, yet in this mode it lands in neither list.
    stage.collectPackages({downloadable("Ignored", "/ok/1", 1)}, fromPayload, downloaded);
    EXPECT_TRUE(fromPayload.empty());
    EXPECT_TRUE(downloaded.empty());
    ASSERT_EQ(stage.getPackages().size(), 1u);
    // The entry is one made for the installer and not the feature passed in, and its path is the
    // one given to setSelfUpdate instead of a numbered name in the work folder.
    EXPECT_EQ(stage.getPackages()[0]->getEntry()->getName(), CString(u"64"));
    EXPECT_EQ(stage.getPackages()[0]->getPath(), CString(u"\\Temp\\new.exe"));
}

TEST_F(FeaturePackagesTest, NothingToDownloadReportsNothingAndNeverWaits)
{
    {
        FeaturePackages stage(recorder, controller);
        // An empty list counts as present.
        EXPECT_TRUE(stage.checkPresence());
        stage.startDownloads(&recorder);
    }
    {
        // Packages that were never started are not waited for either.
        FeaturePackages stage(recorder, controller);
        stage.addPackage(Feature::create(u"A"), url("/ok/10"), 10, u"\\a");
        stage.addPackage(Feature::create(u"B"), url("/ok/10"), 0, u"\\b");  // no size: not added
        EXPECT_EQ(stage.getPackages().size(), 1u);
    }
    // Checked after both stages are destroyed, so their destructors must have reported nothing
    // either, not even a total or "all done".
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(FeaturePackagesTest, PresenceCheckFailsAtTheFirstMissingPackageAndForgetsTheList)
{
    FeaturePackages stage(recorder, controller);
    stage.addPackage(Feature::create(u"A"), url("/ok/10"), 10, u"\\a");
    stage.addPackage(Feature::create(u"B"), url("/ok/11"), 10, u"\\b");  // wrong size on the server
    stage.addPackage(Feature::create(u"C"), url("/status/404"), 10, u"\\c");
    EXPECT_FALSE(stage.checkPresence());
    // The whole list is dropped, package A included although it was found, so the next addPackage
    // starts from an empty list.
    EXPECT_TRUE(stage.getPackages().empty());

    // The same stage can be filled and checked again after a failed check.
    stage.addPackage(Feature::create(u"A"), url("/ok/10"), 10, u"\\a");
    EXPECT_TRUE(stage.checkPresence());
}

TEST_F(FeaturePackagesTest, VerifiedPackagesArriveUnderTheirNamesWithTheirBytes)
{
    // B comes without a length header, so its end has to be judged by the size in the item map and
    // the digest.
    run({downloadable("A", "/ok/1000", 1000), downloadable("B", "/nolength/70000", 70000)});
    // The total is 1000 + 70000. Packages report started and ready one by one, but "finished"
    // comes once for the whole stage.
    EXPECT_EQ(recorder.events(),
              (Events {"total 71000", "started A", "ready A", "started B", "ready B", "finished 0", "all done"}));
    ASSERT_EQ(paths.size(), 2u);
    const auto a = TestHttpServer::pattern(0, 1000), b = TestHttpServer::pattern(0, 70000);
    EXPECT_EQ(device.read(paths[0].GetString()), std::string(a.begin(), a.end()));
    EXPECT_EQ(device.read(paths[1].GetString()), std::string(b.begin(), b.end()));
    // The .part name belongs to a download that is not yet verified and must be gone once the
    // final name exists.
    EXPECT_FALSE(onDevice(paths[0] + u".part"));
    EXPECT_EQ(recorder.readyPaths().size(), 2u);
    // The progress runs on across packages; if it began again with B, the last value would be
    // 70000.
    EXPECT_EQ(recorder.lastBytesDone(), 71000u);
}

// Each case runs a stage with a single package to its end and then looks for both the final name
// and the .part name.
TEST_F(FeaturePackagesTest, AFailedPackageLeavesNoFileUnderEitherName)
{
    const CString lowerDigest = [] {
        CString digest = patternDigest(100);
        for (auto& c : digest.str())
            c = static_cast<char16_t>(c >= u'A' && c <= u'F' ? c + 32 : c);
        return digest;
    }();
    struct Case {
        const char* what;
        std::string path;
        CString digest;
        // Goes with the code: a refused request gives 2 without "started", a bad body gives 3
        // after it.
        bool started;  // the request succeeded and the body began
        int code;
    } cases[] = {
            {"wrong digest", "/ok/100", patternDigest(99), true, 3},
            {"lower-case digest never matches", "/ok/100", lowerDigest, true, 3},
            {"body cut short", "/cut/100", patternDigest(100), true, 3},
            {"fewer bytes than the item map says, no digest", "/ok/90", u"", true, 3},
            {"not found", "/status/404", patternDigest(100), false, 2},
            {"server error", "/status/500", patternDigest(100), false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder keeps the events of earlier cases out. No answers are set on it, and the
        // retry question is then taken as a no.
        PackageStageRecorder fresh;
        InstallerController runController(hal, hal);  // a failure cancels the rest of its controller's run
        auto feature = Feature::create(u"F");
        feature->setDigest(c.digest);
        feature->setCompressedSize(100);
        // The item map says 100 bytes in every case, so /ok/90 is caught by its size even though
        // it has no digest.
        runController.getItemMap().addItem(*feature, 2, url(c.path), 100);
        CString path;
        {
            // The block ends the stage, and with it the wait for the download, before events and
            // files are looked at.
            FeaturePackages stage(fresh, runController);
            std::vector<std::shared_ptr<Feature>> fromPayload, downloaded;
            stage.collectPackages({feature}, fromPayload, downloaded);
            path = stage.getPackages().at(0)->getPath();
            stage.startDownloads(&fresh);
        }
        const std::string code = std::to_string(c.code);
        Events expected {"total 100"};
        if (c.started)
            expected.push_back("started F");
        // For "not found" the full list is total 100, retry? F 2, failed, finished 2, all done.
        expected.insert(expected.end(), {"retry? F " + code, "failed", "finished " + code, "all done"});
        EXPECT_EQ(fresh.events(), expected);
        EXPECT_FALSE(onDevice(path));
        EXPECT_FALSE(onDevice(path + u".part"));
    }
}

TEST_F(FeaturePackagesTest, AbortCancelsTheRestFromInsideTheListenerAndFailsOnce)
{
    // A single "no" is enough: B's failure is asked about once, and cancelling C asks nothing.
    recorder.retryAnswers = {false};
    run({downloadable("A", "/ok/10", 10), downloadable("B", "/status/500", 10), downloadable("C", "/ok/10", 10)});
    // The stage ends with 5, the code of the cancelled C, where a lone failing package ends with
    // its own 2. "failed" still appears just once.
    EXPECT_EQ(recorder.events(),
              (Events {"total 30", "started A", "ready A", "retry? B 2", "failed", "finished 5", "all done"}));
    // A was verified before the abort, and its file is kept.
    EXPECT_TRUE(onDevice(paths[0]));
    EXPECT_FALSE(onDevice(paths[1]));
    EXPECT_FALSE(onDevice(paths[2]));
    // The cancel-all stays for the rest of the run: a later stage's packages are cancelled too.
    PackageStageRecorder later;
    {
        FeaturePackages stage(later, controller);
        stage.addPackage(Feature::create(u"D"), url("/ok/10"), 10, u"\\d");
        stage.startDownloads(&later);
    }
    // The total is still announced, but the package neither starts nor raises a retry question or
    // a "failed".
    EXPECT_EQ(later.events(), (Events {"total 10", "finished 5", "all done"}));
}

TEST_F(FeaturePackagesTest, RetryRunsTheJobAgainAndSkippingLeavesTheFeatureOut)
{
    // First failure: retry (yes). Second: the skip question (no), then retry (yes). Third: skip
    // question (yes): the feature is skipped and the run goes on.
    recorder.retryAnswers = {true, true};
    // Answers are used in order. The skip question comes first at each failure, and the retry
    // question follows only after a no, so two failures use up both skip answers but one retry
    // answer fewer than a run without skipping would.
    recorder.skipAnswers = {false, true};
    run({downloadable("S", "/status/500", 10, true), downloadable("T", "/ok/10", 10)});
    // A skipped package does not spoil the result: T runs after it and the stage finishes with 0.
    EXPECT_EQ(recorder.events(), (Events {"total 20", "retry? S 2", "skip? S", "retry? S 2", "skip? S", "skipped S",
                                          "started T", "ready T", "finished 0", "all done"}));
    // The skip is remembered on the controller instead, as a copy failure.
    EXPECT_TRUE(controller.getCopyFailed());
}

TEST_F(FeaturePackagesTest, CancellingTheStageReportsNoFailure)
{
    const CString path = joinPath(controller.getWorkFolder(), u"slow");
    // Held by pointer so that the stage can be destroyed at a chosen point, before the events are
    // checked.
    auto stage = std::make_unique<FeaturePackages>(recorder, controller);
    stage->addPackage(Feature::create(u"Slow"), url("/slowbody/1500/100000"), 100000, path);
    stage->startDownloads(&recorder);
    // Waits up to 5 seconds for "total" and "started". The body is held back for 1500 ms, so the
    // cancel falls between the start and the first bytes.
    for (int i = 0; i < 500 && recorder.events().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stage->cancelDownloads();
    stage.reset();  // waits for the cancelled download's end
    // A cancel by the stage's owner ends with 5 but brings no retry question and no "failed".
    EXPECT_EQ(recorder.events(), (Events {"total 100000", "started Slow", "finished 5", "all done"}));
    EXPECT_FALSE(onDevice(path));
    EXPECT_FALSE(onDevice(path + u".part"));
}

TEST(NoPackageCache, UsesTheWorkFolderAndDeletesReleasedPackages)
{
    DeviceFixture device;
    FakeDevice run(std::make_shared<LocalHal>());
    NoPackageCache cache(run);
    CString folder;
    cache.getDownloadFolder(folder);
    EXPECT_EQ(folder, run.getWorkFolder());
    // Starts as false, so the check below shows that planPackages did not set it.
    bool drop = false;
    EXPECT_FALSE(cache.planPackages(1, 2, drop));
    EXPECT_FALSE(drop);
    EXPECT_FALSE(cache.isCaching());
    CString out;
    cache.storeDownloaded(Feature::create(u"A"), u"\\x\\p", out);
    // Without a cache the package stays where it was downloaded, and the same path is handed back.
    EXPECT_EQ(out, CString(u"\\x\\p"));
    // The file must exist first, or the check after the release would prove nothing.
    device.write(u"\\pkg", "data");
    cache.releasePackage(u"\\pkg");
    EXPECT_FALSE(device.exists(u"\\pkg"));
}

}  // namespace
