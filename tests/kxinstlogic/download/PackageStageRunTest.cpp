// An installation run whose feature package is only to be had from the loopback server: the run
// checks it, downloads it, installs it and deletes the downloaded file; a package the server
// spoils fails the run without installing anything.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

// Each test gets its own device, controller and feature, while the package and the server are
// shared and must stay unchanged. A test first calls offerDownload() and then runs the process,
// which finds the download in the controller's item map.
class DownloadedPackageRun : public ::testing::Test {
protected:
    // One package and one server for the whole suite: the package is the builder's stream of a
    // small tree, served under /files/.
    static void SetUpTestSuite()
    {
        // mkdtemp() replaces the X characters in place, so the path has to be a writable string,
        // and it is read only after the call.
        std::string folder = (std::filesystem::temp_directory_path() / "kx-served-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        served_ = folder;
        const auto product = served_ / "product";
        // The installed file is later compared with sampleText() called again with these same
        // arguments; a change here has to be made there too.
        writeHostFile(product / "tree/bin/app.dll", sampleText(200000, 4));
        writeHostFile(product / "tree/doc/readme.txt", "read me\n");
        writeHostFile(product / "payload.txt", "package Feature/Main lzma\n"
                                               "  folder <TARGETDIR> tree\n");
        ASSERT_EQ(runBuilder({"--stream", "Feature/Main", (product / "payload.txt").string(),
                              (served_ / "main.kxf").string()}),
                  0);
        // Kept in memory because the tests need its exact size and digest for what they announce.
        package_ = TempDeviceRoot::readHost(served_ / "main.kxf");
        server_ = std::make_unique<TestHttpServer>(served_.string());
    }
    static void TearDownTestSuite()
    {
        // The server goes first, since it serves out of the folder that is deleted next.
        server_.reset();
        // With an error code the removal does not throw, so a leftover folder cannot fail the
        // suite.
        std::error_code ignored;
        std::filesystem::remove_all(served_, ignored);
    }

    DownloadedPackageRun()
    {
        // The digest is taken over the package exactly as served, so an undamaged download matches
        // it.
        Sha1 sha;
        sha.update(reinterpret_cast<const std::uint8_t*>(package_.data()), package_.size());
        main->setDigest(sha.hexDigest(Sha1::kDigestSize));
        // The unpacked sizes: 200000 bytes of app.dll and the 8 of "read me\n".
        main->setRequiredSpace(200000 + 8);

        auto top = Feature::create(u"Feature");
        // Gives the feature the place "Feature/Main", the name under which the builder packed it.
        // Only the sub-feature is selected.
        top->addSubFeature(main);
        controller.getSelectedFeatures().insert(main);
        controller.setInstalledLog(std::make_shared<InstalledLog>());
        controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
        // Only the parent is made here; the "App" folder is left to the installation.
        device.makeFolder(u"\\Program Files");
    }

    // Announces the real package's size whatever the path answers with. The URL is widened
    // character by character, which holds for plain ASCII only.
    void offerDownload(const std::string& path)
    {
        const std::string url = server_->url(path);
        controller.getItemMap().addItem(*main, ITEM_DOWNLOAD, CString(std::u16string(url.begin(), url.end())),
                                        package_.size());
    }

    // Runs the installation to its end; the downloads have all reported when it returns.
    int run()
    {
        // The process lives only inside this call, so a test may call run() again on the same
        // controller. The state is read after join(), when it can no longer change.
        InstallationProcess process(controller, archive, &listener, steps);
        EXPECT_TRUE(process.hasPackages());
        process.start();
        process.join();
        return process.getState();
    }

    // Looks for names that begin with "tmp" on the host side of the work folder. The folder has to
    // exist, because the directory iterator throws otherwise.
    bool workFolderHoldsPackages() const
    {
        const auto folder = device.host(controller.getWorkFolder().GetString());
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("tmp", 0) == 0)
                return true;
        return false;
    }

    static inline std::filesystem::path served_;
    static inline std::string package_;
    static inline std::unique_ptr<TestHttpServer> server_;
    // Declared ahead of the archive and the controller, which are built from its hal; members are
    // initialised in this order and destroyed in reverse.
    ArchiveDevice device;
    PayloadArchive archive {device.hal};  // nothing in it: the package comes from the server
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<Feature> main = Feature::create(u"Main");
    InstallationSteps steps;
    InstallationTestListener listener;
};

}  // namespace

TEST_F(DownloadedPackageRun, InstallsThePackageFromTheServerAndDeletesTheDownload)
{
    offerDownload("/files/main.kxf");
    EXPECT_EQ(run(), InstallationProcess::Done);
    EXPECT_EQ(controller.getInstallResult(), 0);
    // The content is compared, not just the file's presence, so a package cut short or unpacked
    // wrongly shows here.
    EXPECT_EQ(device.read(u"\\Program Files\\App\\bin\\app.dll"), sampleText(200000, 4));
    EXPECT_EQ(device.read(u"\\Program Files\\App\\doc\\readme.txt"), "read me\n");
    EXPECT_FALSE(workFolderHoldsPackages()) << "the downloaded package is deleted once installed";
}

TEST_F(DownloadedPackageRun, ASpoiltOrMissingPackageFailsTheRunAndInstallsNothing)
{
    struct Case {
        const char* what;
        const char* path;
        const char* digest;  // null: the package's own
    } cases[] = {
            {"missing on the server", "/status/404", nullptr},
            {"other bytes than announced", "/files/main.kxf", "0000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows share one controller: without this the second run would still find the first
        // row's download.
        controller.getItemMap().removeAll(*main);
        // A SHA-1 digest has 40 hex digits. The new digest stays on the feature, so a row that
        // relies on the package's own has to come before this one.
        if (c.digest != nullptr)
            main->setDigest(CString(std::u16string(c.digest, c.digest + 40)));
        offerDownload(c.path);
        EXPECT_EQ(run(), InstallationProcess::Failed);
        EXPECT_EQ(controller.getInstallResult(), 1);
        EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\app.dll"));
        EXPECT_FALSE(workFolderHoldsPackages()) << "no partial download is left";
    }
}

TEST_F(DownloadedPackageRun, CancelWhileThePackageDownloadsEndsTheRunCancelledWithNoFileLeft)
{
    // The body starts late, so the cancel meets the transfer under way.
    offerDownload("/slowbody/800/" + std::to_string(package_.size()));
    {
        // Built here instead of through run(), because the cancel has to fall between start() and
        // join().
        InstallationProcess process(controller, archive, &listener, steps);
        process.start();
        // Until "copyStarted" (a wide bound: sanitizer builds on a loaded machine start slowly).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // "copyStarted" is the third line the listener gets, so three lines mean that the run has
        // come that far.
        while (listener.lines().size() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(listener.lines().back(), "copyStarted");
        process.cancel();
        // cancel() is followed by join() before the state and the files are checked, so the run's
        // thread has finished its clean-up by then.
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Cancelled);
    }
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\app.dll"));
    EXPECT_FALSE(workFolderHoldsPackages()) << "no partial download is left";
}

TEST_F(DownloadedPackageRun, ARunThatNeverStartedDoesNotWaitForDownloads)
{
    // With a download on offer the process has packages although nothing was started. The test
    // then ends by destroying it, and would hang there if the destructor waited for downloads.
    offerDownload("/files/main.kxf");
    InstallationProcess process(controller, archive, &listener, steps);
    EXPECT_TRUE(process.hasPackages());
}
