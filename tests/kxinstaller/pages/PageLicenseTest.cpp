// The licence page over its real logic, the licence downloaded from the loopback server: what the
// page shows while the text comes and after each end of the download, the acceptance that enables
// Next, Back during a download, and a huge licence with NULs and broken UTF-8.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "httpserver/TestHttpServer.h"
#include "platform/ui/controls/EditApi.h"
#include "kxinstaller/pages/PageTestSupport.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "zellibs/zelutils/digest/Sha1.h"

using namespace pagetest;
using dlgtest::Script;

namespace {

CString digestOf(const std::string& bytes)
{
    Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.hexDigest(Sha1::kDigestSize);
}

// Runs the page's messages (only: the script's steps wait) until the condition holds or 10 s pass.
bool pumpUntil(CInstallerWizard& wizard, const std::function<bool()>& done)
{
    HWND page = wizard.getPageDialog() ? wizard.getPageDialog()->m_hWnd : nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message;
        while (PeekMessageW(&message, page, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LicensePage : public PageFixture {
protected:
    LicensePage() : PageFixture({PAGE_LICENSE}) { }
    void SetUp() override
    {
        PageFixture::SetUp();
        licence_->setLocaleId(1033);
        controller_->getInstallData()->findNode(u"ExtraData/EULA")->addSubFeature(licence_);
    }
    // The licence is downloaded from the server's path, its package holding these bytes.
    void downloadFrom(const std::string& path, const std::string& packagedBytes, bool rightDigest = true)
    {
        const std::string package = packageOf(packagedBytes);
        serve("eula.lzma", package);
        licence_->setDigest(digestOf(rightDigest ? package : std::string("other")));
        controller_->getItemMap().removeAll(*licence_);
        const std::string url = server().url(path);
        controller_->getItemMap().addItem(*licence_, ITEM_DOWNLOAD, CString(std::u16string(url.begin(), url.end())), 0);
    }
    std::string packageOf(const std::string& fileBytes) const
    {
        const std::string stream = StreamWriter().folder(u"<TARGETDIR>", 1).file(u"license.txt", fileBytes).finish();
        const std::filesystem::path scratch =
                std::filesystem::temp_directory_path() / ("kx-licence-page-" + std::to_string(getpid()));
        std::string package = xzLzma(scratch, stream);
        std::filesystem::remove(scratch);
        return package;
    }
    PageLicenseLogic* logic() const { return dynamic_cast<PageLicenseLogic*>(controller_->getCurrentPage()); }

    static TestHttpServer& server()
    {
        if (!server_) {
            std::filesystem::create_directories(servedFolder());
            server_ = std::make_unique<TestHttpServer>(servedFolder().string());
        }
        return *server_;
    }
    static void serve(const std::string& name, const std::string& bytes) { writeHostFile(servedFolder() / name, bytes); }
    static void TearDownTestSuite()
    {
        server_.reset();
        std::filesystem::remove_all(servedFolder());
    }

    std::shared_ptr<Feature> licence_ = Feature::create(u"EULA_en");

private:
    static std::filesystem::path servedFolder()
    {
        return std::filesystem::temp_directory_path() / ("kx-licence-page-served-" + std::to_string(getpid()));
    }
    static inline std::unique_ptr<TestHttpServer> server_;
};

}  // namespace

TEST_F(LicensePage, TheTextComesAndOnlyAnAcceptedLicenceLetsTheUserOn)
{
    const std::u16string downloading = u"Downloading license agreement...";
    struct Case {
        const char* what;
        std::string path;
        std::string bytes;
        bool rightDigest;
        std::u16string shown;  // once the download ended
        bool acceptable;
        std::u16string logicText;
    } cases[] = {
            // The logic keeps the mark of a UTF-8 file; the page does not show it.
            {"downloaded with a byte-order mark", "/files/eula.lzma", "\xEF\xBB\xBFTerms", true, u"Terms", true,
             u"\uFEFFTerms"},
            {"downloaded without a mark", "/files/eula.lzma", "Plain terms", true, u"Plain terms", true, u"Plain terms"},
            {"wrong digest", "/files/eula.lzma", "Terms", false, u"Error in reading EULA", false, u""},
            {"no licence on the server", "/status/404", "Terms", true, u"No EULA found on the server", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        downloadFrom(c.path, c.bytes, c.rightDigest);
        usePages({PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] {
                           EXPECT_EQ(itemText(wizard, kPageTitleId), u"License Agreement");
                           EXPECT_EQ(itemText(wizard, kLicenseInstructionId),
                                     u"Please read the following license agreement carefully.");
                           EXPECT_FALSE(itemVisible(wizard, kLicensePrintId));
                           // A quick failure may have ended the download already.
                           if (itemText(wizard, kLicenseTextId) == downloading) {
                               EXPECT_FALSE(itemEnabled(wizard, kLicenseAcceptId));
                           }
                           EXPECT_FALSE(itemEnabled(wizard, kPageNextId));
                           ASSERT_TRUE(pumpUntil(wizard, [&] { return itemText(wizard, kLicenseTextId) != downloading; }));
                           EXPECT_EQ(itemText(wizard, kLicenseTextId), c.shown);
                           EXPECT_EQ(itemEnabled(wizard, kLicenseAcceptId), c.acceptable);
                           EXPECT_EQ(logic()->getLicenceText().str(), c.logicText);
                           if (!c.acceptable)
                               return;
                           clickItem(wizard, kLicenseAcceptId);
                           EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                           EXPECT_EQ(controller_->getAcceptedEula(), licence_);
                           clickItem(wizard, kLicenseAcceptId);
                           EXPECT_FALSE(itemEnabled(wizard, kPageNextId));
                           EXPECT_EQ(controller_->getAcceptedEula(), nullptr);
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
    }
}

TEST_F(LicensePage, ALicenceAtHandOrAcceptedBeforeNeedsNoDownload)
{
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        // No source: nothing to read and nothing to accept, unless the licence was accepted before.
        controller_->getItemMap().removeAll(*licence_);
        controller_->setAcceptedEula(accepted ? licence_ : nullptr);
        usePages({PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] {
                           EXPECT_EQ(itemText(wizard, kLicenseTextId), u"");
                           EXPECT_FALSE(itemEnabled(wizard, kLicenseAcceptId));
                           EXPECT_EQ(itemChecked(wizard, kLicenseAcceptId), accepted);
                           EXPECT_EQ(itemEnabled(wizard, kPageNextId), accepted);
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
    }
}

// Back while the licence downloads stops the download without a question; the page heard of the
// end no more.
TEST_F(LicensePage, BackDuringTheDownloadStopsItWithoutAsking)
{
    downloadFrom("/slowbody/2000/64", "Terms");
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
    controller_->getPageSequence().next();
    CInstallerWizard wizard(options_, controller_);
    const auto started = std::chrono::steady_clock::now();
    Script script({[&] { clickItem(wizard, kPageBackId); },
                   [&] {
                       EXPECT_EQ(currentPageId(), PAGE_WELCOME);
                       EXPECT_EQ(questions_->exitQuestions, 0);
                   },
                   [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
    wizard.DoModal();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

// A 10 MiB licence full of NULs and broken UTF-8 shows what comes before its first NUL and leaves
// the page usable.
TEST_F(LicensePage, AHugeBrokenLicenceLeavesThePageUsable)
{
    std::string bytes = "Terms";
    bytes.reserve(10u << 20);
    for (size_t i = 0; bytes.size() < (10u << 20); ++i)
        bytes += (i % 3 == 0) ? std::string("\xC3", 1) : (i % 3 == 1) ? std::string("\0", 1) : std::string("\xE2\x82", 2);
    downloadFrom("/files/eula.lzma", bytes);
    usePages({PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
    CInstallerWizard wizard(options_, controller_);
    Script script({[&] {
                       ASSERT_TRUE(pumpUntil(wizard, [&] { return itemEnabled(wizard, kLicenseAcceptId); }));
                       EXPECT_EQ(itemText(wizard, kLicenseTextId).rfind(u"Terms", 0), 0u);
                       clickItem(wizard, kLicenseAcceptId);
                       EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                   },
                   [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
    wizard.DoModal();
}

// Next, Back, Cancel and the wizard's end while the worker reports the download: every round ends,
// and no report reaches a page that went (the address sanitizer build sees such a report).
TEST_F(LicensePage, LeavingWhileTheDownloadReportsNeverHangs)
{
    downloadFrom("/slowbody/3/256", "Terms");
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        controller_->setAcceptedEula(licence_);  // Next enabled from the start
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
        controller_->getPageSequence().next();
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] { leavePage(wizard, round); }});
        wizard.DoModal();
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
    }
}

// The page opens with the focus on the accept box and the text unselected, and the text stays
// unselected when the user taps into it to scroll: it is there to be read, not covered in the
// selection's accent colour.
TEST_F(LicensePage, TheTextOpensAndStaysUnselected)
{
    device_.write("licence.lzma", packageOf("Terms of use\r\nOne device at a time."));
    controller_->getItemMap().removeAll(*licence_);
    controller_->getItemMap().addItem(*licence_, ITEM_PACKAGE_FILE, u"\\licence.lzma", 0);
    usePages({PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
    CInstallerWizard wizard(options_, controller_);
    const auto selection = [&] {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(pageItem(wizard, kLicenseTextId), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return end - start;
    };
    Script script({[&] { EXPECT_EQ(itemText(wizard, kLicenseTextId), u"Terms of use\r\nOne device at a time."); },
                   [&] {
                       EXPECT_EQ(GetFocus(), pageItem(wizard, kLicenseAcceptId));
                       EXPECT_EQ(selection(), 0u);
                       SetFocus(pageItem(wizard, kLicenseTextId));
                   },
                   [&] {
                       EXPECT_EQ(GetFocus(), pageItem(wizard, kLicenseTextId));
                       EXPECT_EQ(selection(), 0u);
                   },
                   [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
    wizard.DoModal();
}
