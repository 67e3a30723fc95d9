// The nine pages of the wizard in their main states on the four screen types, compared with the
// golden pictures in golden/ (a picture of the whole wizard: frame, title bar and page). Each
// screen runs in a process of its own, as the dialog fonts follow the first screen of a process.
// The pages run over their real logics with content that does not change from run to run (no
// times, no temporary paths). KX_UPDATE_GOLDEN=1 writes the pictures anew (look at them first).
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "common/GoldenPicture.h"
#include "httpserver/TestHttpServer.h"
#include "kxinstaller/pages/FeaturePagesTestSupport.h"
#include "kxinstaller/pages/PagePrerequisitesTestSupport.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "kxinstlogic/pages/NewVersionTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"
#include "zellibs/zelutils/digest/Sha1.h"

using dlgtest::Script;

namespace page_golden_test {

std::string screenName(SIZE screen)
{
    return std::to_string(screen.cx) + "x" + std::to_string(screen.cy);
}

std::string screenName(const ::testing::TestParamInfo<SIZE>& info)
{
    return screenName(info.param);
}

const auto kScreens = ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480});

// Compares the wizard as it shows now with its golden picture "page_<screen>_<state>.png".
void expectWizardLikeGolden(CInstallerWizard& wizard, const TempDeviceRoot& device, const std::string& state)
{
    expectLikeGolden(wizard.m_hWnd, device, KX_PAGE_GOLDEN,
                     "page_" + screenName(platform::ui::currentScreenSize()) + "_" + state + ".png");
}

// An uninstallation whose removal waits until the test lets it end, so that the test makes the
// run's reports itself meanwhile.
class HeldSteps : public InstallationSteps {
public:
    explicit HeldSteps(std::shared_ptr<std::promise<void>> released) : released_(std::move(released)) { }
    bool uninstallProgram() override
    {
        started_.set_value();
        released_->get_future().wait();
        return true;
    }
    bool hasPackages() override { return packages; }
    std::future<void> started() { return started_.get_future(); }

    std::atomic<bool> packages {false};

private:
    std::promise<void> started_;
    std::shared_ptr<std::promise<void>> released_;
};

// Runs the messages of the wizard and its page, timers included, and the other windows' messages
// but not the thread's timers (the script's steps), until `done` holds; false after 10 s.
bool serveUntil(CInstallerWizard& wizard, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        CWizardPage* page = wizard.getPageDialog();
        MSG message {};
        if (PeekMessageW(&message, wizard.m_hWnd, 0, 0, PM_REMOVE) ||
            (page && PeekMessageW(&message, page->m_hWnd, 0, 0, PM_REMOVE)) ||
            PeekMessageW(&message, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
            PeekMessageW(&message, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

CString digestOf(const std::string& bytes)
{
    Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.hexDigest(Sha1::kDigestSize);
}

// Every page but the prerequisites over its real logic, on an emulated device with two storages.
class PageGolden : public pagetest::FeaturePagesFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    PageGolden() : FeaturePagesFixture(GetParam().cx, GetParam().cy) { }
    void SetUp() override
    {
        FeaturePagesFixture::SetUp();
        for (int id : {PAGE_NEW_VERSION, PAGE_WELCOME, PAGE_LICENSE, PAGE_END})
            setPageLogicMaker(id, {});
        for (int id = PAGE_CUSTOM_FIRST; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
        setPageLogicMaker(PAGE_INSTALLATION, [this](InstallerController& controller, int) {
            auto steps = std::make_unique<HeldSteps>(released_);
            runStarted_ = steps->started();
            steps_ = steps.get();
            auto logic = std::make_unique<PageInstallationLogic>(controller, std::move(steps));
            installation_ = logic.get();
            return logic;
        });
        storages->addStorage(u"/", 512u << 20, 200u << 20);
        storages->addStorage(u"\\Storage Card", 1u << 30, 3u << 20);
        hal_ = storages;
    }
    void TearDown() override
    {
        releaseRun();
        CPageWelcome::forgetBanners();
        FeaturePagesFixture::TearDown();
    }
    // A fresh run of the project in this mode; the test adds what the run shows, then its pages.
    void freshRun(int mode = WIZARD_MODE_NEW_INSTALL)
    {
        makeController(InstallerOptions());
        controller_->setWizardMode(mode);
        controller_->getPathContext().setBaseFolder(u"\\Program Files\\Field Maps");
    }
    // Runs the wizard on its first page: `ready` brings the page into its state (the messages it
    // posted run before the next step), then the wizard is compared with its picture and ends.
    void compareFirstPage(const std::string& state, const std::function<void(CInstallerWizard&)>& ready = {})
    {
        SCOPED_TRACE(state);
        pagetest::PagesWizard wizard(options_, controller_);
        Script script({[&] {
                           ASSERT_NE(wizard.getPageDialog(), nullptr);
                           if (ready)
                               ready(wizard);
                       },
                       [&] { expectWizardLikeGolden(wizard, device_, state); },
                       [&] { wizard.endWizard(IDCANCEL); }});
        wizard.DoModal();
    }

    // Lets the held removal end (once).
    void releaseRun()
    {
        if (!runReleased_)
            released_->set_value();
        runReleased_ = true;
    }

    void welcomePages();
    void licencePage();
    void installationPage();
    void otherPages();

    std::shared_ptr<std::promise<void>> released_ = std::make_shared<std::promise<void>>();
    std::future<void> runStarted_;
    bool runReleased_ = false;
    PageInstallationLogic* installation_ = nullptr;
    HeldSteps* steps_ = nullptr;
};

void PageGolden::welcomePages()
{
    // A new installation, and the maintenance of an installed program with its two actions.
    freshRun();
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
    compareFirstPage("welcome_new");
    freshRun(WIZARD_MODE_CHANGE);
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, WIZARD_MODE_CHANGE);
    compareFirstPage("welcome_maintenance");
    // The newer version on offer, with its release notes and the choice to keep the current one.
    freshRun();
    InstallerConfiguration ours = controller_->getInstallerInfo();
    ours.installerPlatform = 1;
    ours.installerType = 0;
    controller_->setInstallerInfo(ours);
    controller_->setUpdateBulletin(bulletinOffering(ours, u"Faster maps"));
    usePages({PAGE_NEW_VERSION, PAGE_WELCOME, PAGE_END});
    compareFirstPage("new_version");
}

void PageGolden::licencePage()
{
    // The licence downloaded from the loopback server, then accepted.
    const std::filesystem::path served = device_.host("served");
    std::filesystem::create_directories(served);
    TestHttpServer server(served.string());
    const std::string stream =
            StreamWriter()
                    .folder(u"<TARGETDIR>", 1)
                    .file(u"license.txt",
                          "END USER LICENSE AGREEMENT\r\n\r\nField Maps may be used on one device at a time. "
                          "The maps it shows are for planning only.\r\n")
                    .finish();
    const std::string package = xzLzma(device_.host("lzma-work"), stream);
    writeHostFile(served / "eula.lzma", package);
    // The downloaded text passes through the run's work folder on the device.
    hal_ = std::make_shared<LocalHal>();
    freshRun();
    hal_ = storages;
    ASSERT_TRUE(CreateDirectoryW(controller_->getWorkFolder(), nullptr));
    auto licence = Feature::create(u"EULA_en");
    licence->setLocaleId(1033);
    licence->setDigest(digestOf(package));
    controller_->getInstallData()->findNode(u"ExtraData/EULA")->addSubFeature(licence);
    const std::string url = server.url("/files/eula.lzma");
    controller_->getItemMap().addItem(*licence, ITEM_DOWNLOAD, CString(std::u16string(url.begin(), url.end())), 0);
    usePages({PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
    compareFirstPage("license", [&](CInstallerWizard& wizard) {
        const HWND page = wizard.getPageDialog()->m_hWnd;
        ASSERT_TRUE(prereqtest::pumpUntil([&] { return pagetest::itemEnabled(page, kLicenseAcceptId); }));
        pagetest::clickItem(wizard, kLicenseAcceptId);
    });
}

void PageGolden::installationPage()
{
    // An uninstallation's page while its removal runs: the test makes the run's reports.
    freshRun(WIZARD_MODE_UNINSTALL);
    usePages({PAGE_INSTALLATION, PAGE_END}, WIZARD_MODE_UNINSTALL);
    pagetest::PagesWizard wizard(options_, controller_);
    Script script({[&] {
                       ASSERT_TRUE(serveUntil(wizard, [&] {
                           return runStarted_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                       }));
                       installation_->begin(200);
                       installation_->onFile(u"maps.db", 120);
                       installation_->remainingTime(90, 90);
                   },
                   [&] { expectWizardLikeGolden(wizard, device_, "installation_running"); },
                   [&] {
                       // Packages to download: the installation's status shows both groups.
                       steps_->packages = true;
                       installation_->installStarted();
                       installation_->begin(200);
                       installation_->onFile(u"maps.db", 120);
                       installation_->downloadsStarted(3145728);
                       installation_->downloadMessage(u"Maps of Denmark", 1572864);
                   },
                   [&] { expectWizardLikeGolden(wizard, device_, "installation_downloading"); },
                   [&] {
                       releaseRun();
                       wizard.endWizard(IDCANCEL);
                   }});
    wizard.DoModal();
}

void PageGolden::otherPages()
{
    // Features: a tree two levels deep, the optional feature selected with its description.
    freshRun();
    const auto maps = addFeature(nullptr, u"Maps");
    addFeature(maps, u"Base map");
    addFeature(maps, u"Satellite tiles", FEATURE_NOT_PRESELECTED);
    const auto editor = addFeature(nullptr, u"Editor", FEATURE_NOT_PRESELECTED);
    editor->setPrompt(u"Drawing editor");
    editor->setDescription(u"Draws notes and shapes on the map.");
    addFeature(nullptr, u"Core", FEATURE_REQUIRED);
    usePages({PAGE_FEATURE_SELECTION, PAGE_DEVICE_DESTINATION, PAGE_END});
    compareFirstPage("features", [&](CInstallerWizard& wizard) {
        auto* page = dynamic_cast<CPageFeatureSelection*>(wizard.getPageDialog());
        ASSERT_NE(page, nullptr);
        page->tree().SelectItem(page->itemOf(editor.get()));
    });

    // The destination once the scan of both storages ended.
    freshRun();
    usePages({PAGE_DEVICE_DESTINATION, PAGE_END});
    compareFirstPage("destination", [&](CInstallerWizard& wizard) {
        dynamic_cast<PageDeviceDestinationLogic*>(controller_->getCurrentPage())->stopStorageScan();
        pagetest::pumpMessages(wizard.getPageDialog()->m_hWnd);
        // The storage list shows its field only: its dropped list opens below it.
        HWND list = GetDlgItem(wizard.getPageDialog()->m_hWnd, CPageDeviceDestination::kStorageListId);
        RECT rect {};
        GetWindowRect(list, &rect);
        EXPECT_EQ(rect.bottom - rect.top, SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    });

    // A custom page: a text above a folder edit with its browse button.
    freshRun();
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(u"DataDir");
    variable->setPersistent(true);
    variable->setValue(PLATFORM_ALL, false, u"\\My Documents\\Field Maps");
    controller_->getInstallData()->add(variable);
    auto root = std::make_shared<LinearLayout>();
    root->setId(u"root");
    auto text = std::make_shared<TextView>();
    text->setId(u"hint");
    text->setText(u"Choose the folder where Field Maps keeps its survey data.");
    root->addChild(text);
    auto edit = std::make_shared<EditBox>();
    edit->setId(u"dir");
    edit->setText(u"Data folder");
    edit->setVariable(u"DataDir");
    edit->setIsAPath(true);
    root->addChild(edit);
    auto description = std::make_shared<CustomPage>();
    description->setName(u"Data");
    description->setTitle(u"Data folder");
    description->setLayout(root);
    controller_->getInstallData()->addCustomPage(description);
    controller_->getInstallData()->setCustomPagesSequence(u"[Welcome page]Data;");
    controller_->setTargetPlatform(PLATFORM_WIN32);
    usePages({PAGE_WELCOME, PAGE_CUSTOM_FIRST, PAGE_END});
    controller_->goNext();
    compareFirstPage("custom");

    // The end of a successful installation and of a failed one.
    for (auto [state, result] : {std::pair {"end_success", 0}, std::pair {"end_failure", 1}}) {
        freshRun();
        controller_->setInstallResult(result);
        usePages({PAGE_END});
        compareFirstPage(state);
    }
}

TEST_P(PageGolden, MainStatesLikeTheirGoldenPictures)
{
    runInOwnProcess([&] {
        welcomePages();
        licencePage();
        installationPage();
        otherPages();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, PageGolden, kScreens, [](const auto& info) { return screenName(info); });

// The prerequisites page over its real logic, its checks run against the loopback server.
class PrerequisitesGolden : public prereqtest::PrerequisitesWizardFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    void SetUp() override
    {
        PrerequisitesWizardFixture::SetUp();
        device_.profile("[Screen]\nWidth=" + std::to_string(GetParam().cx) +
                        "\nHeight=" + std::to_string(GetParam().cy) + "\n");
    }
};

TEST_P(PrerequisitesGolden, PassedAndFailedChecksLikeTheirGoldenPictures)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
            {
                // Every check passed; a damaged payload failed the first check.
                for (auto [name, damaged] : {std::pair {"prerequisites_passed", false},
                                             std::pair {"prerequisites_failed", true}}) {
                    const char* state = name;  // a lambda below takes it
                    SCOPED_TRACE(state);
                    makeController(bulletinUrl(prereqtest::bulletinXml("5.1")), {}, damaged);
                    CInstallerWizard wizard(InstallerOptions(), controller_);
                    Script script({[&] {
                                       auto* page = dynamic_cast<CPagePrerequisites*>(wizard.getPageDialog());
                                       ASSERT_NE(page, nullptr);
                                       page->SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
                                       auto* logic = dynamic_cast<PagePrerequisitesLogic*>(controller_->getCurrentPage());
                                       ASSERT_TRUE(prereqtest::pumpUntil([&] {
                                           return logic->areChecksCompleted() ||
                                                  logic->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed;
                                       }));
                                       // The page shows the end once the logic's last report arrives.
                                       prereqtest::pumpUntil([&] { return pagetest::itemEnabled(page->m_hWnd, kPageNextId); });
                                   },
                                   [&] { expectWizardLikeGolden(wizard, device_, state); },
                                   [&] { wizard.endWizard(IDCANCEL); }});
                    wizard.DoModal();
                    controller_.reset();
                }
                const bool failed = ::testing::Test::HasFailure();
                TearDown();
                std::exit(failed ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, PrerequisitesGolden, kScreens, [](const auto& info) { return screenName(info); });

}  // namespace page_golden_test
