// The prerequisites page over its real logic: the rows, icons and buttons through whole check
// runs against the loopback server, the reports the page stores and posts, and Next and Cancel.
#include "PagePrerequisitesTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

#include "source/kx/instlogic/controller/PageSequence.h"

using namespace prereqtest;
using dlgtest::Script;
using wizardtest::windowText;

namespace prereq_page_test {

class PagePrerequisitesRuns : public PrerequisitesWizardFixture {
protected:
    CPagePrerequisites* page(CInstallerWizard& wizard) const
    {
        return dynamic_cast<CPagePrerequisites*>(wizard.getPageDialog());
    }
    PagePrerequisitesLogic* logic() const
    {
        return dynamic_cast<PagePrerequisitesLogic*>(controller_->getCurrentPage());
    }
};

// What the page shows once its checks ended.
struct PrereqShown {
    std::u16string integrity, device, internet, update, next;
    UINT integrityIcon = 0, deviceIcon = 0, internetIcon = 0, updateIcon = 0;
    bool nextEnabled = false, retryVisible = false, progressVisible = false, backVisible = false;
};

void clickNext(CWizardPage& page)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page.m_hWnd, kPageNextId)));
}

PrereqShown look(CPagePrerequisites& page)
{
    const HWND window = page.m_hWnd;
    PrereqShown shown;
    shown.integrity = itemText(window, kPrereqIntegrityTextId);
    shown.device = itemText(window, kPrereqDeviceTextId);
    shown.internet = itemText(window, kPrereqInternetTextId);
    shown.update = itemText(window, kPrereqUpdateTextId);
    shown.next = itemText(window, kPageNextId);
    shown.integrityIcon = page.getIconBitmap(kPrereqIntegrityIconId);
    shown.deviceIcon = page.getIconBitmap(kPrereqDeviceIconId);
    shown.internetIcon = page.getIconBitmap(kPrereqInternetIconId);
    shown.updateIcon = page.getIconBitmap(kPrereqUpdateIconId);
    shown.nextEnabled = itemEnabled(window, kPageNextId);
    shown.retryVisible = itemVisible(window, kPrereqRetryId);
    shown.progressVisible = itemVisible(window, kPrereqProgressId);
    shown.backVisible = itemVisible(window, kPageBackId);
    return shown;
}

// The icons on the 480 x 640 screen (the VGA class).
constexpr UINT kPassed = 219;
constexpr UINT kFailed = 218;
constexpr UINT kWarning = 222;

}  // namespace prereq_page_test

using namespace prereq_page_test;

// Whole runs: the checks start from the page's timer, the workers report, and the page ends with
// the rows of the run; Next then goes on, or ends the wizard after a failed integrity check.
TEST_F(PagePrerequisitesRuns, RowsIconsAndNextAfterTheChecks)
{
    struct Case {
        const char* name;
        bool damaged;
        bool online;
        bool onlineData;  // update_mode newversion: the run needs the bulletin
        PrereqShown expected;
        int pageAfterNext;
        INT_PTR result;
    } cases[] = {
            {"bulletin found",
             false,
             true,
             false,
             {u"Installer data validated", u"Found a compatible Windows OS version", u"Internet connection available",
              u"Check for updates completed", u"Next", kPassed, kPassed, kPassed, kPassed, true, false, false, false},
             PAGE_WELCOME,
             IDCANCEL},
            {"server unreachable",
             false,
             false,
             false,
             {u"Installer data validated", u"Found a compatible Windows OS version", u"No Internet connection",
              u"Update server is unreachable", u"Next", kPassed, kPassed, kWarning, kWarning, true, true, false, false},
             PAGE_WELCOME,
             IDCANCEL},
            {"damaged payload",
             true,
             true,
             false,
             {u"Installer data is corrupted", u"Checking target platform...", u"Checking Internet connection...",
              u"Scanning for updates...", u"Finish", kFailed, 0, 0, 0, true, false, false, false},
             PAGE_PREREQUISITES,
             IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController(c.online ? bulletinUrl(bulletinXml("5.1")) : closedUrl(), {}, c.damaged);
        CInstallerWizard wizard(InstallerOptions(), controller_);
        PrereqShown shown;
        int pageAfterNext = 0;
        Script script({
                [&] {
                    ASSERT_NE(page(wizard), nullptr);
                    EXPECT_EQ(itemText(page(wizard)->m_hWnd, kPageTitleId), u"Prerequisites");
                    EXPECT_FALSE(itemEnabled(page(wizard)->m_hWnd, kPrereqDeviceTextId));
                    page(wizard)->SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
                    ASSERT_TRUE(pumpUntil([&] {
                        return logic()->areChecksCompleted() ||
                               logic()->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed;
                    }));
                    // The last reports are posted: let the page show them.
                    pumpPending();
                    shown = look(*page(wizard));
                    clickNext(*page(wizard));
                    pumpPending();
                    pageAfterNext = currentPageId();
                    wizard.endWizard(IDCANCEL);
                },
        });
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(shown.integrity, c.expected.integrity);
        EXPECT_EQ(shown.device, c.expected.device);
        EXPECT_EQ(shown.internet, c.expected.internet);
        EXPECT_EQ(shown.update, c.expected.update);
        EXPECT_EQ(shown.next, c.expected.next);
        EXPECT_EQ(shown.integrityIcon, c.expected.integrityIcon);
        EXPECT_EQ(shown.deviceIcon, c.expected.deviceIcon);
        EXPECT_EQ(shown.internetIcon, c.expected.internetIcon);
        EXPECT_EQ(shown.updateIcon, c.expected.updateIcon);
        EXPECT_EQ(shown.nextEnabled, c.expected.nextEnabled);
        EXPECT_EQ(shown.retryVisible, c.expected.retryVisible);
        EXPECT_EQ(shown.progressVisible, c.expected.progressVisible);
        EXPECT_EQ(shown.backVisible, c.expected.backVisible);
        EXPECT_EQ(pageAfterNext, c.pageAfterNext);
        controller_.reset();
    }
}
