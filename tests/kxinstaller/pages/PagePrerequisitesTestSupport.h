// The wizard on the prerequisites page over the real page logic: an emulated Win32 target with a
// small payload, the loopback HTTP server for the bulletin, the installer's resource module, and
// helpers that wait for the page while its workers report.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/pages/PageTestSupport.h"
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "kxinstlogic/pages/PrerequisitesTestSupport.h"
#include "source/kx/installer/pages/CPagePrerequisites.h"

namespace prereqtest {

// The messages the pages and the wizard post: only these are run by the waits below, never the
// timers that drive the test's script.
constexpr UINT kFirstPageMessage = 0x400;
constexpr UINT kLastPageMessage = 0x7FFF;

// Runs the page messages until `done` holds; false after 5 s.
inline bool pumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message {};
        if (PeekMessageW(&message, nullptr, kFirstPageMessage, kLastPageMessage, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Runs the page messages waiting now, and those they post in turn.
inline void pumpPending()
{
    MSG message {};
    while (PeekMessageW(&message, nullptr, kFirstPageMessage, kLastPageMessage, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A bulletin of the installer version with one program version.
inline std::string bulletinXml(const std::string& installerVersion, const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Bulletin>\n <Installer InstallerVersion=\"" +
           installerVersion + "\"/>\n" + extra + " <Version Ver=\"2.1\" RevNum=\"5\"></Version>\n</Bulletin>\n";
}

using pagetest::itemEnabled;
using pagetest::itemText;
using pagetest::itemVisible;

// A device with a bulletin server, the toolkit and the installer's module; the pages after the
// prerequisites have fake logics.
class PrerequisitesWizardFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startToolkit(); }

    void SetUp() override
    {
        device_.profile("[Screen]\nWidth=480\nHeight=640\n");
        std::filesystem::create_directories(device_.host("served"));
        server_ = std::make_unique<TestHttpServer>(device_.host("served").string());
        module_ = platform::ui::setCurrentResourceModule(kxInstallerResources());
        for (int id = PAGE_NEW_VERSION; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, [](InstallerController& controller, int pageId) {
                return std::make_unique<wizardtest::FakeLogic>(controller, pageId);
            });
        productKind_ = getProductKind();
        setProductKind(PRODUCT_KIND_INSTALLER, &product_);
    }
    void TearDown() override
    {
        setProductKind(productKind_, nullptr);
        controller_.reset();
        for (int id = PAGE_NEW_VERSION; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
        platform::ui::setCurrentResourceModule(module_);
    }
    std::string bulletinUrl(const std::string& xml)
    {
        writeHostFile(device_.host("served") / "b.xml", xml);
        return server_->url("/files/b.xml");
    }
    std::string closedUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/files/b.xml";
    }
    // A controller for the location on the prerequisites page, then the welcome and licence pages.
    void makeController(const std::string& url, const InstallerOptions& options = {}, bool damaged = false)
    {
        // Each run checks its payload again: a pass is otherwise kept for the process.
        PagePrerequisitesLogic::resetProcessStateForTests();
        controller_ = device_.makeController(url, options);
        std::filesystem::remove(device_.host("payload.kxres"));  // the archive is appended otherwise
        device_.usePayload(*controller_, {{u"First", ARCHIVE_METHOD_STORED, "first entry"}, {u"Second", 0, "second"}},
                           damaged);
        questions_ = std::make_shared<wizardtest::TestQuestions>();
        controller_->setQuestions(questions_);
        PageSequence& sequence = controller_->getPageSequence();
        sequence.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        sequence.resetTo(PAGE_PREREQUISITES);
        sequence.insertPage(PAGE_LICENSE);
        sequence.insertPage(PAGE_WELCOME);
    }
    int currentPageId() const { return controller_->getPageSequence().getCurrentPageId(); }

    ScopedEnv noProxy_ {"http_proxy", nullptr};
    ScopedEnv noProxyUpper_ {"HTTP_PROXY", nullptr};
    PrerequisitesDevice device_;
    std::unique_ptr<TestHttpServer> server_;
    std::shared_ptr<InstallerController> controller_;
    std::shared_ptr<wizardtest::TestQuestions> questions_;
    HINSTANCE module_ = nullptr;
    wizardtest::MenuButtonProduct product_;
    int productKind_ = PRODUCT_KIND_FIELD;
};

}  // namespace prereqtest
