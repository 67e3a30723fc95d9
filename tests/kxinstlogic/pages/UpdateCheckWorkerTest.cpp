// The update check without a page: the silent run of the prerequisites logic and the worker's
// wait for the downloads, against the loopback HTTP server.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "PrerequisitesTestSupport.h"
#include "httpserver/TestHttpServer.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/UpdateCheckWorker.h"

TEST(UpdateCheckWorker, WaitsForTheDownloadsToEndOrForASilence)
{
    PrerequisitesDevice device;
    TestHttpServer server;
    // The bulletin's server answers only after every run gave up: only the reports below count.
    auto controller = device.makeController(server.url("/slowhead/1000"));
    constexpr int kWaitMs = 100;
    struct Case {
        const char* name;
        int progress;  // progress reports before the end or the silence
        int finished;  // the downloads' end with this code, or -1 for none
        bool result;
        std::int32_t code;
    } cases[] = {
            {"no report at all", 0, -1, false, UpdateCheckWorker::kNoResult},
            {"silence after a report", 1, -1, false, UpdateCheckWorker::kNoResult},
            {"silence after several reports", 3, -1, false, UpdateCheckWorker::kNoResult},
            {"downloads ended well", 2, 0, true, 0},
            {"downloads failed", 0, 2, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto logic = std::make_unique<PagePrerequisitesLogic>(*controller, controller->getDownloader());
        {
            UpdateCheckWorker worker(*logic);
            // Taken before the reporter starts: its sleeps count from here even when the thread
            // starts late under load.
            const auto start = std::chrono::steady_clock::now();
            std::thread reporter([&] {
                for (int i = 0; i < c.progress; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    worker.downloadAdvanced(1);
                }
                if (c.finished >= 0)
                    worker.downloadsFinished(c.finished);
            });
            EXPECT_EQ(worker.run(kWaitMs), c.result);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            reporter.join();
            if (c.finished < 0) {
                EXPECT_GE(elapsed, std::chrono::milliseconds(kWaitMs + 20 * c.progress));
            }
            EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
            EXPECT_EQ(worker.getResultCode(), c.code);
            EXPECT_EQ(worker.getSecondCode(), 0);
            EXPECT_FALSE(worker.isInstallerUpdateOffered());
        }
        // The logic goes while its bulletin is still on the way: the job ends without reaching it.
        logic.reset();
    }
}

TEST(PrerequisitesLogic, UnattendedRunChecksOnlineAndPreparesTheTarget)
{
    ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr);
    PrerequisitesDevice device;
    const std::filesystem::path served = device.host("served");
    writeHostFile(served / "b.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Bulletin>\n <Installer "
                                    "InstallerVersion=\"5.1\"/>\n <Version Ver=\"2.1\"></Version>\n</Bulletin>\n");
    TestHttpServer server(served.string());
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort());
    struct Case {
        const char* name;
        std::string url;
        bool offline;  // the controller was told so before
        bool result;
        bool bulletin;
    } cases[] = {
            {"bulletin fetched", server.url("/files/b.xml"), false, true, true},
            {"bulletin unreachable", closed + "/b.xml", false, false, false},
            {"offline run does not look", closed + "/b.xml", true, true, false},
            {"no live-update location", "", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = device.makeController(c.url);
        controller->setOffline(c.offline);
        PagePrerequisitesLogic logic(*controller, controller->getDownloader());
        EXPECT_EQ(logic.runUnattended(), c.result);
        EXPECT_EQ(controller->hasUpdateBulletin(), c.bulletin);
        EXPECT_EQ(controller->getTargetPlatform(), PLATFORM_WIN32);
        if (c.result) {
            EXPECT_TRUE(controller->isInstalledStateLoaded());
            EXPECT_EQ(controller->getPageSequence().getWizardMode(), WIZARD_MODE_NEW_INSTALL);
        }
        EXPECT_EQ(logic.getObserver(), nullptr);
    }
}
