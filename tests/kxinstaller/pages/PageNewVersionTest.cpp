// The new-version page over its real logic: the announcement, release notes and choices by what
// the bulletin offers, and where Next goes.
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
    InstallerConfiguration ours_;
};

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
