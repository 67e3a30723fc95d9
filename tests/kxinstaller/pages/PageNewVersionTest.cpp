// The new-version page over its real logic: the announcement, release notes and choices by what
// the bulletin offers, and where Next goes: on with the current version, or to the download of the
// new installer, which the end page then starts.
#include <filesystem>

#include "kxinstaller/wizard/WizardTestSupport.h"
#include "kxinstlogic/pages/NewVersionTestSupport.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/installer/pages/CPageNewVersion.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"

using namespace wizardtest;
using dlgtest::Script;

namespace new_version_page_test {

// The page with the release notes it would show recorded instead.
class NotesPage : public CPageNewVersion {
public:
    NotesPage(PageNewVersionLogic* logic, CInstallerWizard* wizard, std::vector<std::u16string>& shown)
        : CPageNewVersion(logic, wizard), shown_(shown)
    {
    }

protected:
    void showReleaseNotes(const CString& notes) override { shown_.push_back(notes.GetString()); }

private:
    std::vector<std::u16string>& shown_;
};

class NotesWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;
    std::vector<std::u16string> notesShown;

protected:
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        if (auto* page = dynamic_cast<PageNewVersionLogic*>(logic); page && pageId == PAGE_NEW_VERSION)
            return std::make_unique<NotesPage>(page, this, notesShown);
        return CInstallerWizard::makePageDialog(pageId, logic);
    }
};

class PageNewVersionFixture : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        setPageLogicMaker(PAGE_NEW_VERSION, [](InstallerController& controller, int) {
            return std::make_unique<PageNewVersionLogic>(controller);
        });
        ours_ = controller_->getInstallerInfo();
        ours_.installerPlatform = 1;
        ours_.installerType = 0;
        controller_->setInstallerInfo(ours_);
    }
    // A fresh controller of this installer, offered the new version with room for it on the device.
    void offerDownload()
    {
        makeController(InstallerOptions());
        controller_->setInstallerInfo(ours_);
        controller_->setUpdateBulletin(bulletinOffering(ours_, u""));
        device_.profile("[Screen]\nWidth=480\nHeight=640\n[DiskSpace]\n\\=10000000,20000000\n");
    }
    InstallerConfiguration ours_;
};

bool isChecked(HWND page, int id)
{
    return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The choice the next page logic starts from.
void rememberChoice(InstallerController& controller, std::uint8_t choice)
{
    PageNewVersionLogic(controller).setChoice(choice);
}

void click(CWnd& page, int id)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page.m_hWnd, id)));
}

}  // namespace new_version_page_test

using namespace new_version_page_test;

TEST_F(PageNewVersionFixture, ShowsTheOfferAndKeepingTheVersionGoesOn)
{
    InstallerConfiguration otherPlatform = ours_;
    otherPlatform.installerPlatform = 0;
    const std::u16string offer =
            u"A more recent version of Field Maps (version 2.0.3) is currently available for download.\n"
            u"Please make sure you have an active subscription before continue.";
    struct Case {
        const char* name;
        InstallerConfiguration offered;
        const char16_t* notes;
        std::u16string text;
        bool notesShown;
        bool choicesShown;
        bool keep;  // the user chooses to keep the current version
    } cases[] = {
            {"a version to download, kept", ours_, u"Faster", offer, true, true, true},
            {"a version without notes, kept", ours_, u"", offer, false, true, true},
            {"a version that may not be downloaded", otherPlatform, u"Notes",
             u"A more recent version of Field Maps (version 2.0.3) has been released.", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_->setUpdateBulletin(bulletinOffering(c.offered, c.notes));
        usePages({PAGE_NEW_VERSION, PAGE_WELCOME, PAGE_END});
        NotesWizard wizard(options_, controller_);
        int after = 0;
        Script script({[&] {
            CWizardPage& page = *wizard.getPageDialog();
            const HWND window = page.m_hWnd;
            EXPECT_EQ(windowText(GetDlgItem(window, kPageTitleId)), u"New version available");
            EXPECT_EQ(windowText(GetDlgItem(window, kNewVersionTextId)), c.text);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(window, kNewVersionNotesId)) != FALSE, c.notesShown);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(window, kNewVersionDownloadId)) != FALSE, c.choicesShown);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(window, kNewVersionKeepId)) != FALSE, c.choicesShown);
            if (c.choicesShown) {
                EXPECT_EQ(windowText(GetDlgItem(window, kNewVersionDownloadId)), u"Download and install the new version");
                EXPECT_EQ(windowText(GetDlgItem(window, kNewVersionKeepId)), u"Keep the current version");
            }
            if (c.notesShown)
                click(page, kNewVersionNotesId);
            if (c.keep)
                click(page, kNewVersionKeepId);
            EXPECT_EQ(static_cast<PageNewVersionLogic*>(controller_->getCurrentPage())->getChoice(),
                      PageNewVersionLogic::kKeepCurrent);
            click(page, kPageNextId);
        },
                       [&] {
                           after = currentPageId();
                           wizard.endWizard(IDCANCEL);
                       }});
        wizard.DoModal();
        EXPECT_EQ(after, PAGE_WELCOME);
        EXPECT_EQ(wizard.notesShown, c.notesShown ? std::vector<std::u16string> {c.notes} : std::vector<std::u16string> {});
    }
}

// The radio buttons show the choice the page starts from and follow a tap. Next with Download
// chosen saves the installer's place and turns the run into the download of the new installer:
// the installation page follows, and the end page starts the saved installer (its start is in the
// device's record of started programs), or says that it could not and ends the wizard with Cancel.
// Next with Keep goes on to the welcome page as before.
TEST_F(PageNewVersionFixture, NextWithDownloadFetchesTheInstallerAndTheEndPageStartsIt)
{
    constexpr INT_PTR kLeftByTest = 77;
    const std::u16string failed = u"Failed to launch the installer of the new version";
    struct Case {
        const char* name;
        std::uint8_t remembered;
        int tapped;       // the radio button tapped, 0 none
        std::uint8_t chosen;
        bool copyThere;   // the download left a program at the saved place
        int pageAfterNext;
        INT_PTR result;
        std::u16string box;
        std::string started;
    } cases[] = {
            {"Keep remembered, Download tapped, the installer starts", PageNewVersionLogic::kKeepCurrent,
             kNewVersionDownloadId, PageNewVersionLogic::kDownload, true, PAGE_INSTALLATION, IDOK, u"",
             "/setup2.exe\tdont_check_unique_instance\n"},
            {"Download remembered, the installer does not start", PageNewVersionLogic::kDownload, 0,
             PageNewVersionLogic::kDownload, false, PAGE_INSTALLATION, IDCANCEL, failed, ""},
            {"Download remembered, Keep tapped", PageNewVersionLogic::kDownload, kNewVersionKeepId,
             PageNewVersionLogic::kKeepCurrent, false, PAGE_WELCOME, kLeftByTest, u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerDownload();
        // Remembered before the pages are made: a page starts from the choice made last.
        rememberChoice(*controller_, c.remembered);
        usePages({PAGE_NEW_VERSION, PAGE_WELCOME, PAGE_END}, WIZARD_MODE_CHANGE);
        controller_->setWizardMode(WIZARD_MODE_CHANGE);
        controller_->setInstallResult(0);
        std::filesystem::remove(device_.host(".device/processes.log"));
        NotesWizard wizard(options_, controller_);
        std::vector<bool> marksFirst, marksChosen;
        int after = 0, atEnd = 0, sequenceMode = 0, controllerMode = 0;
        CString url, path;
        std::uint32_t size = 0;
        std::u16string box;
        auto marks = [&] {
            const HWND window = wizard.getPageDialog()->m_hWnd;
            return std::vector<bool> {isChecked(window, kNewVersionDownloadId), isChecked(window, kNewVersionKeepId)};
        };
        std::vector<Script::Step> steps {
                [&] {
                    marksFirst = marks();
                    if (c.tapped)
                        tapWindow(GetDlgItem(wizard.getPageDialog()->m_hWnd, c.tapped));
                },
                [&] {
                    marksChosen = marks();
                    EXPECT_EQ(static_cast<PageNewVersionLogic*>(controller_->getCurrentPage())->getChoice(), c.chosen);
                    click(*wizard.getPageDialog(), kPageNextId);
                },
                [&] {
                    after = currentPageId();
                    sequenceMode = controller_->getPageSequence().getWizardMode();
                    controllerMode = controller_->getWizardMode();
                    controller_->getInstallerUpdateDownload(url, size, path);
                    if (after != PAGE_INSTALLATION) {
                        wizard.endWizard(kLeftByTest);
                        return;
                    }
                    // What the installation's download leaves: any program of the host.
                    if (c.copyThere)
                        std::filesystem::copy_file("/bin/true", device_.host("setup2.exe"),
                                                   std::filesystem::copy_options::overwrite_existing);
                    wizard.PostMessage(kWizardNextPageMessage, 0, 0);
                },
        };
        if (c.pageAfterNext == PAGE_INSTALLATION) {
            steps.push_back([&] {
                atEnd = currentPageId();
                wizard.PostMessage(kWizardNextPageMessage, 0, 0);
            });
        }
        if (!c.box.empty())
            steps.push_back(answerBox(box, IDOK));
        {
            Script script(std::move(steps));
            EXPECT_EQ(wizard.DoModal(), c.result);
        }
        const bool download = c.chosen == PageNewVersionLogic::kDownload;
        EXPECT_EQ(marksFirst, (std::vector<bool> {c.remembered == PageNewVersionLogic::kDownload,
                                                  c.remembered == PageNewVersionLogic::kKeepCurrent}));
        EXPECT_EQ(marksChosen, (std::vector<bool> {download, !download}));
        EXPECT_EQ(after, c.pageAfterNext);
        EXPECT_EQ(sequenceMode, download ? WIZARD_MODE_NEWER_INSTALLER : WIZARD_MODE_CHANGE);
        EXPECT_EQ(controllerMode, download ? WIZARD_MODE_NEWER_INSTALLER : WIZARD_MODE_CHANGE);
        EXPECT_EQ(path.str(), download ? u"/setup2.exe" : u"");
        EXPECT_EQ(url.str(), download ? u"http://127.0.0.1/updates/setup2.exe" : u"");
        EXPECT_EQ(atEnd, download ? PAGE_END : 0);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(device_.exists(".device/processes.log") ? device_.read(".device/processes.log") : "", c.started);
        std::filesystem::remove(device_.host("setup2.exe"));
    }
}
