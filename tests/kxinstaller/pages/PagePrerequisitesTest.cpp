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

// The two helpers cast whatever page is current at the moment of the call, so they give null once
// the wizard has moved on to another kind of page. A wait that may see the page change must
// therefore test currentPageId() and not go through them.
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
    // The first test's table fills this struct by position: five texts, four icon bitmaps, four
    // flags. Swapping two fields of one type would still compile and silently change what every
    // case expects.
    std::u16string integrity, device, internet, update, next;
    // Stays 0 for a row whose icon is not shown, as for the three checks that a damaged payload
    // never reaches.
    UINT integrityIcon = 0, deviceIcon = 0, internetIcon = 0, updateIcon = 0;
    bool nextEnabled = false, retryVisible = false, progressVisible = false, backVisible = false;
};

// Sends the notification straight to the page, so the page's handler has run when this returns.
// The button itself is bypassed: a disabled Next would reach the handler as well, which is why the
// caller looks at its state first.
void clickNext(CWizardPage& page)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page.m_hWnd, kPageNextId)));
}

// Copies the controls' state into plain values while the page's window exists; the test compares
// them after DoModal, when the window is gone.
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

// A bulletin whose later version comes with a full installer for this installer and target.
std::string bulletinOfferingInstaller()
{
    std::string xml = bulletinXml("5.1");
    const std::string later = " <Version Ver=\"3.0\">\n  <FullInstaller prog-platform-mask=\"Win32\" "
                              "inst-platform=\"PC\" inst-type=\"Full\" url=\"setup3.exe\" size=\"1000\"/>\n"
                              " </Version>\n";
    // Inserting before the last closing tag makes the new version the last child of the bulletin.
    // If bulletinXml ever came without that tag, rfind would give npos and insert would throw
    // std::out_of_range, so the mistake would not pass unnoticed.
    return xml.insert(xml.rfind("</Bulletin>"), later);
}

// The icons on the 480 x 640 screen (the VGA class).
constexpr UINT kPassed = 219;
// A failed row does not by itself say what Next does: after a failed integrity check Next is
// enabled and reads Finish, after a failed update row it stays disabled.
constexpr UINT kFailed = 218;
// A warning does not hold the user up: the unreachable server gives two of them and Next is still
// enabled.
constexpr UINT kWarning = 222;

}  // namespace prereq_page_test

using namespace prereq_page_test;

// Whole runs: the checks start from the page's timer, the workers report, and the page ends with
// the rows of the run; Next then goes on, fetches the newer installer of an update to the new
// version, or ends the wizard itself after a failed integrity check.
TEST_F(PagePrerequisitesRuns, RowsIconsAndNextAfterTheChecks)
{
    // Differs from IDOK and IDCANCEL, so the result of DoModal tells a wizard that closed itself
    // from one the test had to close.
    constexpr INT_PTR kLeftByTest = 77;
    InstallerOptions newVersion;
    // In this mode the bulletin decides whether the run can go on: with bulletinXml("5.1") alone
    // Next stays disabled, with the 3.0 installer added it leads to the installation page.
    newVersion.updateMode = UPDATE_MODE_NEW_VERSION;
    struct Case {
        const char* name;
        bool damaged;
        std::string bulletin;  // served; empty: the server does not answer
        InstallerOptions options;
        PrereqShown expected;
        // Remains PAGE_PREREQUISITES both where Next is disabled and where it ends the wizard
        // without moving on.
        int pageAfterNext;
        int modeAfterNext;  // the sequence's wizard mode
        INT_PTR result;     // the wizard's own, or kLeftByTest when the test closed it
    } cases[] = {
            {"bulletin found",
             false,
             bulletinXml("5.1"),
             {},
             {u"Installer data validated", u"Found a compatible Windows OS version", u"Internet connection available",
              u"Check for updates completed", u"Next", kPassed, kPassed, kPassed, kPassed, true, false, false, false},
             PAGE_WELCOME,
             WIZARD_MODE_NEW_INSTALL,
             kLeftByTest},
            {"server unreachable",
             false,
             "",
             {},
             {u"Installer data validated", u"Found a compatible Windows OS version", u"No Internet connection",
              u"Update server is unreachable", u"Next", kPassed, kPassed, kWarning, kWarning, true, true, false, false},
             PAGE_WELCOME,
             WIZARD_MODE_NEW_INSTALL,
             kLeftByTest},
            {"damaged payload",
             true,
             bulletinXml("5.1"),
             {},
             {u"Installer data is corrupted", u"Checking target platform...", u"Checking Internet connection...",
              u"Scanning for updates...", u"Finish", kFailed, 0, 0, 0, true, false, false, false},
             PAGE_PREREQUISITES,
             WIZARD_MODE_PREREQUISITES,
             IDCANCEL},
            // An update to the new version needs a bulletin that offers one.
            {"new version, none offered",
             false,
             bulletinXml("5.1"),
             newVersion,
             {u"Installer data validated", u"Found a compatible Windows OS version", u"Internet connection available",
              u"Update bulletin not found", u"Next", kPassed, kPassed, kPassed, kFailed, false, false, false, false},
             PAGE_PREREQUISITES,
             WIZARD_MODE_PREREQUISITES,
             kLeftByTest},
            {"new version offered: Next fetches its installer",
             false,
             bulletinOfferingInstaller(),
             newVersion,
             {u"Installer data validated", u"Found a compatible Windows OS version", u"Internet connection available",
              u"Check for updates completed", u"Next", kPassed, kPassed, kPassed, kPassed, true, false, false, false},
             PAGE_INSTALLATION,
             WIZARD_MODE_NEWER_INSTALLER,
             kLeftByTest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController(c.bulletin.empty() ? closedUrl() : bulletinUrl(c.bulletin), c.options, c.damaged);
        CInstallerWizard wizard(c.options, controller_);
        PrereqShown shown;
        int pageAfterNext = 0;
        Script script({
                [&] {
                    // A failed ASSERT returns from this step alone, before shown is filled, so the
                    // comparisons after the dialog would then report against an empty PrereqShown.
                    ASSERT_NE(page(wizard), nullptr);
                    EXPECT_EQ(itemText(page(wizard)->m_hWnd, kPageTitleId), u"Prerequisites");
                    // Has to be read before the timer message below: the device row is still
                    // disabled because no check has begun.
                    EXPECT_FALSE(itemEnabled(page(wizard)->m_hWnd, kPrereqDeviceTextId));
                    // Delivers the start timer's message by hand, so the checks begin at this
                    // point and not whenever the timer's interval runs out.
                    page(wizard)->SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
                    ASSERT_TRUE(pumpUntil([&] {
                        // The second condition is for the damaged payload. There the other rows
                        // keep their starting texts, so a wait for completed checks alone might
                        // never be satisfied.
                        return logic()->areChecksCompleted() ||
                               logic()->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed;
                    }));
                    // The logic counts the checks ended before its last report is posted: wait
                    // for the page to show it (the update row's text comes last).
                    pumpUntil([&] {
                        // The damaged case expects exactly this text to remain, so it must not
                        // wait for a change. The result of the wait is not tested, because a wait
                        // that ran out shows up as a wrong row text further down.
                        return itemText(page(wizard)->m_hWnd, kPrereqUpdateTextId) != u"Scanning for updates..." ||
                               c.damaged;
                    });
                    // Only cases that expect Next enabled wait for it; in the others the condition
                    // would stay false and the wait would run its full time for nothing.
                    if (c.expected.nextEnabled)
                        pumpUntil([&] { return itemEnabled(page(wizard)->m_hWnd, kPageNextId); });
                    // Runs what the workers have posted so far, so that icons and buttons are up
                    // to date before they are read.
                    pumpPending();
                    // Taken before the click, because Next may replace the page or end the wizard,
                    // and page(wizard) could then be null.
                    shown = look(*page(wizard));
                    // A button that is off takes no tap.
                    if (shown.nextEnabled)
                        clickNext(*page(wizard));
                    // Lets messages posted in answer to Next run, so that currentPageId() sees the
                    // page the wizard ended up on.
                    pumpPending();
                    pageAfterNext = currentPageId();
                    // With the damaged payload Next has already ended the wizard with IDCANCEL. A
                    // second endWizard could put kLeftByTest in place of that result, so it is
                    // called only while the modal loop still runs.
                    if (wizard.ContinueModal())
                        wizard.endWizard(static_cast<int>(kLeftByTest));
                },
        });
        // The script's step runs inside DoModal, so shown and pageAfterNext hold their values only
        // after this line.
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
        EXPECT_EQ(controller_->getPageSequence().getWizardMode(), c.modeAfterNext);
        // Comes last because the check above still reads the page sequence through the controller;
        // the next case makes its own.
        controller_.reset();
    }
}

// With use_config nobody answers the page: Next is hidden, and once the checks completed the page
// goes on by itself, or ends the wizard where the run cannot go on (an update to the new version
// that the bulletin does not offer).
TEST_F(PagePrerequisitesRuns, UnderUseConfigThePageGoesOnOrEndsTheWizardItself)
{
    constexpr INT_PTR kLeftByTest = 77;
    InstallerOptions replay;
    replay.configMode = CONFIG_MODE_USE;
    // Starts as a copy of replay, so the two cases differ in the update mode alone and any
    // difference in outcome comes from it.
    InstallerOptions replayNewVersion = replay;
    replayNewVersion.updateMode = UPDATE_MODE_NEW_VERSION;
    struct Case {
        const char* name;
        InstallerOptions options;
        // With the same bulletin a user's Next leads to the welcome page in the test above; here
        // the page's own move leads to the installation page.
        int pageAfter;
        INT_PTR result;
    } cases[] = {
            {"the checks pass", replay, PAGE_INSTALLATION, kLeftByTest},
            {"no new version to update to", replayNewVersion, PAGE_PREREQUISITES, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController(bulletinUrl(bulletinXml("5.1")), c.options);
        CInstallerWizard wizard(c.options, controller_);
        // Starts as true so that a step that never got to read the button fails the EXPECT_FALSE
        // below.
        bool nextVisible = true;
        int pageAfter = 0;
        Script script({[&] {
            // Read before the checks start, since the page may be gone once they have completed.
            nextVisible = itemVisible(page(wizard)->m_hWnd, kPageNextId);
            page(wizard)->SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
            // Waits for either outcome, the page left or the wizard ended. Neither condition
            // touches the page, which may disappear while the messages run.
            ASSERT_TRUE(pumpUntil([&] { return currentPageId() != PAGE_PREREQUISITES || !wizard.ContinueModal(); }));
            pageAfter = currentPageId();
            // Where the wizard ended itself, its IDCANCEL must stay the result; only a wizard that
            // went on is closed here.
            if (wizard.ContinueModal())
                wizard.endWizard(static_cast<int>(kLeftByTest));
        }});
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_FALSE(nextVisible);
        EXPECT_EQ(pageAfter, c.pageAfter);
        controller_.reset();
    }
}

// Reports in order, as the logic's threads make them, against what the page shows. Each row runs
// with the reports made on the main thread and on a worker: off the main thread the page only
// stores and posts, so nothing on the page changes until its messages run.
TEST_F(PagePrerequisitesRuns, ReportsInOrderShowTheirRows)
{
    using Report = std::function<void(PrerequisiteObserver&)>;
    // One control to look at after the reports. A bitmap other than 0 makes it an icon check that
    // ignores the text; otherwise the text is compared.
    struct Expected {
        UINT id;
        std::u16string text;  // for a text control
        UINT bitmap;          // for an icon (0: hidden)
    };
    // The order of a row's reports matters. Code 3 sets "Update bulletin is corrupted" and code 4
    // after it must leave that text alone. Likewise internetCheckEnded(false) is expected to fill
    // the update row too, without any report about the update itself. For an older system the
    // given name becomes part of the sentence: "Windows 10" gives "Windows 10 or later is
    // required", while an empty name gives the general text.
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::vector<Expected> expected;
    } cases[] = {
            {"device code 1 passes with the failed icon",
             {[](auto& o) { o.deviceCheckEnded(1, u"", static_cast<DeviceCode>(1)); }},
             {{kPrereqDeviceTextId, u"Running on a valid device", 0}, {kPrereqDeviceIconId, u"", kFailed}}},
            {"a recognised device",
             {[](auto& o) { o.deviceCheckEnded(1, u"", static_cast<DeviceCode>(3)); }},
             {{kPrereqDeviceTextId, u"Orvane DV-11 device found", 0}, {kPrereqDeviceIconId, u"", kPassed}}},
            {"a requirement failed without a text",
             {[](auto& o) { o.deviceCheckEnded(2, u"", DeviceCode::Win32); }},
             {{kPrereqDeviceTextId, u"Some required components are missing", 0}, {kPrereqDeviceIconId, u"", kFailed}}},
            {"a requirement's own text",
             {[](auto& o) { o.deviceCheckEnded(2, u"Needs the survey kit", DeviceCode::Win32); }},
             {{kPrereqDeviceTextId, u"Needs the survey kit", 0}}},
            {"an older system with the required one's name",
             {[](auto& o) { o.deviceCheckEnded(9, u"Windows 10", DeviceCode::Win32); }},
             {{kPrereqDeviceTextId, u"Windows 10 or later is required", 0}}},
            {"an older system without a name",
             {[](auto& o) { o.deviceCheckEnded(9, u"", DeviceCode::Win32); }},
             {{kPrereqDeviceTextId, u"Your Windows OS version is unsupported", 0}}},
            {"offline without needing online data",
             {[](auto& o) { o.internetCheckStarted(); }, [](auto& o) { o.internetCheckEnded(false); }},
             {{kPrereqInternetTextId, u"No Internet connection", 0},
              {kPrereqInternetIconId, u"", kWarning},
              {kPrereqUpdateTextId, u"Update server is unreachable", 0},
              {kPrereqUpdateIconId, u"", kWarning}}},
            {"an update code without a text keeps the row's text",
             {[](auto& o) { o.downloadsFinished(3); }, [](auto& o) { o.downloadsFinished(4); }},
             {{kPrereqUpdateTextId, u"Update bulletin is corrupted", 0}, {kPrereqUpdateIconId, u"", kWarning}}},
            {"stopped downloads",
             {[](auto& o) { o.downloadsFinished(5); }},
             {{kPrereqUpdateTextId, u"Operation cancelled by user", 0}}},
            {"integrity progress",
             {[](auto& o) { o.integrityCheckProgress(7); }},
             {{kPrereqIntegrityTextId, u"Checking data integrity (07%)...", 0}}},
            {"a download shows its bar and Stop",
             {[](auto& o) { o.downloadStarted(1000); }},
             {{kPrereqRetryId, u"Stop", 0}}},
    };
    for (bool worker : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (worker ? " (worker)" : " (main thread)"));
            // A new controller and wizard for each row and thread, so that no text or icon of an
            // earlier row can satisfy a later one.
            makeController(closedUrl());
            CInstallerWizard wizard(InstallerOptions(), controller_);
            Script script({[&] {
                CPagePrerequisites& shown = *page(wizard);
                shown.KillTimer(kPrereqStartTimerId);  // the checks stay still: only the reports run
                // Kept in the order of c.expected, so that the same index finds a control's
                // earlier text after the worker has run.
                std::vector<std::u16string> before;
                for (const Expected& e : c.expected)
                    before.push_back(itemText(shown.m_hWnd, e.id));
                // Both variants run this same sequence, so main thread and worker differ only in
                // the thread the page is called from.
                auto report = [&] {
                    for (const Report& r : c.reports)
                        r(shown);
                };
                if (worker) {
                    // The main thread handles no messages while it waits in join, so a text that
                    // differs afterwards was changed by the worker itself. The wait also guards
                    // the rule that reports are posted: a SendMessage from the worker to the page
                    // would wait for this thread and hang here.
                    std::thread(report).join();
                    for (size_t i = 0; i < c.expected.size(); ++i)
                        EXPECT_EQ(itemText(shown.m_hWnd, c.expected[i].id), before[i]) << "changed off the main thread";
                } else {
                    report();
                }
                // Now the stored reports reach the controls, and from here on both variants have
                // to show the same.
                pumpPending();
                for (const Expected& e : c.expected) {
                    if (e.bitmap)
                        EXPECT_EQ(shown.getIconBitmap(e.id), e.bitmap) << e.id;
                    else
                        EXPECT_EQ(itemText(shown.m_hWnd, e.id), e.text) << e.id;
                }
                wizard.endWizard(IDCANCEL);
            }});
            wizard.DoModal();
            controller_.reset();
        }
    }
}

// The bar's percentage is posted only when it changes, and not at all for a download of unknown
// size; the last report's percentage is the bar's.
TEST_F(PagePrerequisitesRuns, DownloadProgressPostsOnlyChangedPercentages)
{
    // The blocks are sizes, not running totals, and the percentage is rounded down. For 1000 bytes
    // the blocks 1, 1, 1, 7, 10 add up to 1, 2, 3, 10, 20, which is 0, 0, 0, 1, 2 percent; 0 is
    // where the bar starts, so only 1 and 2 are posted. For 10 bytes the blocks 5 and 20 add up to
    // 5 and 25, giving 50 and then 100, as the percentage is capped when more arrives than was
    // announced.
    struct Case {
        const char* name;
        std::uint64_t total;
        std::vector<std::uint64_t> blocks;
        std::vector<WPARAM> posted;
    } cases[] = {
            {"unknown size", 0, {5, 5}, {}},
            {"small blocks", 1000, {1, 1, 1, 7, 10}, {1, 2}},
            {"the whole at once", 3, {3}, {100}},
            {"more than announced", 10, {5, 20}, {50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController(closedUrl());
        CInstallerWizard wizard(InstallerOptions(), controller_);
        Script script({[&] {
            CPagePrerequisites& shown = *page(wizard);
            shown.KillTimer(kPrereqStartTimerId);
            // Joined before any message is handled, so the queue holds the complete series of
            // posts when the loop below reads it.
            std::thread([&] {
                shown.downloadStarted(c.total);
                for (std::uint64_t block : c.blocks)
                    shown.downloadAdvanced(block);
            }).join();
            std::vector<WPARAM> posted;
            MSG message {};
            // Takes only the page's own range of messages, in the order they were posted, and ends
            // when none is left. As the worker has finished, an empty queue means that nothing
            // more will come.
            while (PeekMessageW(&message, shown.m_hWnd, kFirstPageMessage, kLastPageMessage, PM_REMOVE)) {
                if (message.message == kPrereqDownloadPercentMessage)
                    posted.push_back(message.wParam);
                // Recording a message is not enough: it has to be dispatched as well, or the page
                // would neither show the bar nor move it for the checks below.
                DispatchMessageW(&message);
            }
            EXPECT_EQ(posted, c.posted);
            // Holds for the unknown size too: the bar appears although no percentage is ever
            // posted for it.
            EXPECT_TRUE(itemVisible(shown.m_hWnd, kPrereqProgressId));
            // With an unknown size there is no last percentage to compare, and back() on an empty
            // vector would be undefined.
            if (!c.posted.empty()) {
                const HWND bar = GetDlgItem(shown.m_hWnd, kPrereqProgressId);
                EXPECT_EQ(static_cast<WPARAM>(SendMessageW(bar, PBM_GETPOS, 0, 0)), c.posted.back());
            }
            wizard.endWizard(IDCANCEL);
        }});
        wizard.DoModal();
        controller_.reset();
    }
}

namespace prereq_page_test {

// The page with the language file dialog answered by the test.
class LanguageFilePage : public CPagePrerequisites {
public:
    using CPagePrerequisites::CPagePrerequisites;
    // Counts the calls, so the test can tell that "<Other...>" asked for a file exactly once.
    int fileQuestions = 0;

protected:
    // Answers in place of a dialog that would wait for a user. False means that no file was
    // chosen, and the path is left as it came.
    bool chooseLanguageFile(CString&) override
    {
        ++fileQuestions;
        return false;
    }
};

// Puts LanguageFilePage in the place of the normal prerequisites page; the test relies on this
// when it casts the wizard's page with static_cast.
class LanguageWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;

protected:
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        // The type of the logic decides, not the page id; pages with any other logic are made by
        // the base class as usual.
        if (auto* page = dynamic_cast<PagePrerequisitesLogic*>(logic))
            return std::make_unique<LanguageFilePage>(page, this);
        return CInstallerWizard::makePageDialog(pageId, logic);
    }
};

}  // namespace prereq_page_test

// The language list once the checks completed: every language of the project with the current
// one selected and "<Other...>" last; choosing another language applies it, and giving up the
// file dialog of "<Other...>" selects the current language again. A project of 500 languages
// gives a list of them all.
TEST_F(PagePrerequisitesRuns, LanguageListAndChoice)
{
    // Three gives only the named languages, 500 adds 497 generated ones.
    for (int count : {3, 500}) {
        SCOPED_TRACE(count);
        makeController(closedUrl());
        {
            InstallData& project = *controller_->getInstallData();
            auto group = Feature::create(u"AdditionalLanguages");
            // Locale ids for the first three languages, in the order of the names below: English
            // 1033, German 1031, Danish 1030. The test later looks for 1031.
            const std::uint16_t known[] = {1033, 1031, 1030};
            for (int i = 0; i < count; ++i) {
                auto language = Feature::create(i < 3 ? (i == 0 ? CString(u"English") : i == 1 ? CString(u"German")
                                                                                                  : CString(u"Danish"))
                                                      : CString(u"Language ") + CString(std::to_string(i).c_str()));
                // Generated ids start well above the known ones and are all different: i = 3 gives
                // 0x2003 and i = 499 gives 0x21F3, which still fits in 16 bits. A repeated id
                // would make the search by item data ambiguous.
                language->setLocaleId(i < 3 ? known[i] : static_cast<std::uint16_t>(0x2000 + i));
                group->addSubFeature(language);
            }
            project.getFeatureRoot()->addSubFeature(group);
            auto languageTemplate = std::make_shared<LanguageTemplate>();
            // Refers to the group by its name, so this string has to match the one the group was
            // created with.
            languageTemplate->setFeature(u"AdditionalLanguages");
            languageTemplate->setMain(true);
            project.addLanguageTemplate(languageTemplate);
        }
        // Sets the language that the list must show as selected once the checks have completed.
        controller_->setLanguage(1033, u"English");
        LanguageWizard wizard(InstallerOptions(), controller_);
        Script script({[&] {
            auto& shown = *static_cast<LanguageFilePage*>(wizard.getPageDialog());
            const HWND combo = GetDlgItem(shown.m_hWnd, kPrereqLanguageComboId);
            EXPECT_TRUE(IsWindowVisible(combo));
            // The list is visible from the start but cannot be used until the checks have
            // completed.
            EXPECT_FALSE(IsWindowEnabled(combo));
            shown.SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
            ASSERT_TRUE(pumpUntil([&] { return logic()->areChecksCompleted(); }));
            // The last report is posted after the logic counts the checks ended.
            pumpUntil([&] { return IsWindowEnabled(combo) != FALSE; });
            pumpPending();
            EXPECT_TRUE(IsWindowEnabled(combo));
            EXPECT_TRUE(itemEnabled(shown.m_hWnd, kPrereqLanguageLabelId));
            const int items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            // One item more than there are languages, for "<Other...>": 4 items for 3 languages,
            // 501 for 500.
            EXPECT_EQ(items, count + 1);
            // The item data of a language is its locale id; 0 marks the one item that stands for
            // no language.
            EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, items - 1, 0), 0);
            // CB_GETLBTEXT is given no buffer size, so the array must have room for the whole text
            // and its terminator.
            WCHAR last[64] {};
            SendMessageW(combo, CB_GETLBTEXT, items - 1, reinterpret_cast<LPARAM>(last));
            EXPECT_EQ(std::u16string(last), u"<Other...>");
            // Compares by item data and not by index, so the test does not depend on the order in
            // which the list holds the languages.
            const auto selected = [&] {
                return SendMessageW(combo, CB_GETITEMDATA, SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
            };
            EXPECT_EQ(selected(), 1033);
            // CB_SETCURSEL does not notify the parent, so the selection change a user would cause
            // is sent to the page separately.
            auto choose = [&](int item) {
                SendMessageW(combo, CB_SETCURSEL, item, 0);
                shown.SendMessage(WM_COMMAND, MAKEWPARAM(kPrereqLanguageComboId, CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(combo));
            };
            // Finds German by its id and leaves out the last item, which is not a language.
            for (int item = 0; item < items - 1; ++item)
                if (SendMessageW(combo, CB_GETITEMDATA, item, 0) == 1031) {
                    choose(item);
                    break;
                }
            EXPECT_EQ(controller_->getLanguageId(), 1031);
            choose(items - 1);
            EXPECT_EQ(shown.fileQuestions, 1);
            // The selection returns to German, chosen just before, and not to English, with which
            // the run began. The page must therefore go by the controller's current language and
            // not by a remembered first one.
            EXPECT_EQ(selected(), 1031);
            EXPECT_EQ(controller_->getLanguageId(), 1031);
            wizard.endWizard(IDCANCEL);
        }});
        wizard.DoModal();
        controller_.reset();
    }
}

// Cancel after the checks: a failed integrity check ends the wizard at once, a passed one leaves
// the exit question to the wizard. Retry after the checks starts them again.
TEST_F(PagePrerequisitesRuns, CancelAndRetryAfterTheChecks)
{
    // The first case never uses its answer, since no question is expected after a failed integrity
    // check. The other two differ only in the answer, which alone decides whether the wizard
    // closes.
    struct Case {
        const char* name;
        bool damaged;
        bool answer;         // to the wizard's exit question
        int exitQuestions;   // asked by the wizard
        bool wizardEnds;     // by Cancel
    } cases[] = {
            {"failed integrity check", true, true, 0, true},
            {"passed, the user leaves", false, true, 1, true},
            {"passed, the user stays", false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing answers at this address, so a run with a good payload ends with the update
        // server unreachable, the state in which Retry is shown.
        makeController(closedUrl(), {}, c.damaged);
        questions_->exitAnswer = c.answer;
        CInstallerWizard wizard(InstallerOptions(), controller_);
        // Only the second step sets this to false, and that step exists only where the wizard
        // should survive Cancel. In the other cases the proof is that DoModal returns although no
        // step calls endWizard.
        bool endedByCancel = true;
        int restarts = 0;
        std::vector<Script::Step> steps = {[&] {
                           CWizardPage& shown = *wizard.getPageDialog();
                           shown.SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
                           ASSERT_TRUE(pumpUntil([&] {
                               return logic()->areChecksCompleted() ||
                                      logic()->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed;
                           }));
                           // Next becomes enabled after both outcomes, as Finish after the failed
                           // integrity check and as Next after the unreachable server, so one
                           // condition shows for all cases that the page has caught up with its
                           // logic.
                           pumpUntil([&] { return itemEnabled(shown.m_hWnd, kPageNextId); });
                           pumpPending();
                           // Goes to the wizard and not to the page. The send returns only after
                           // Cancel has been handled, including the exit question, which
                           // questions_ answers.
                           wizard.SendMessage(WM_COMMAND, IDCANCEL, 0);
                       }};
        if (!c.wizardEnds)
            steps.push_back([&] {
                           // Still here: Retry (shown after the unreachable server) runs the checks again.
                           endedByCancel = false;
                           CWizardPage& shown = *wizard.getPageDialog();
                           EXPECT_TRUE(itemVisible(shown.m_hWnd, kPrereqRetryId));
                           shown.SendMessage(WM_COMMAND, MAKEWPARAM(kPrereqRetryId, BN_CLICKED), 0);
                           // No messages are pumped between the click and these two checks, so
                           // they see the page as Retry itself left it, even if the workers have
                           // already posted new results.
                           EXPECT_FALSE(itemVisible(shown.m_hWnd, kPrereqRetryId));
                           EXPECT_EQ(itemText(shown.m_hWnd, kPrereqUpdateTextId), u"Scanning for updates...");
                           ++restarts;
                           ASSERT_TRUE(pumpUntil([&] { return logic()->areChecksCompleted(); }));
                           // Retry appearing again shows that the last report of the second run
                           // has reached the page, so the text can be compared.
                           pumpUntil([&] { return itemVisible(shown.m_hWnd, kPrereqRetryId); });
                           pumpPending();
                           EXPECT_EQ(itemText(shown.m_hWnd, kPrereqUpdateTextId), u"Update server is unreachable");
                           wizard.endWizard(IDCANCEL);
                       });
        // The steps refer to wizard, endedByCancel and restarts by reference; these are declared
        // earlier and so outlive the script.
        Script script(std::move(steps));
        wizard.DoModal();
        EXPECT_EQ(endedByCancel, c.wizardEnds);
        EXPECT_EQ(restarts, c.wizardEnds ? 0 : 1);
        EXPECT_EQ(questions_->exitQuestions, c.exitQuestions);
        controller_.reset();
    }
}
