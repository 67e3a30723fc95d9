// The device destination page over its real logic on an emulated device: the storages offered,
// the warnings, the space the scan reports, the wipe choice, Next and Back, and its scan stopped
// before the page goes.
#include <atomic>
#include <thread>

#include "kxinstaller/pages/FeaturePagesTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"

using namespace pagetest;
using namespace wizardtest;
using dlgtest::Script;
using Page = CPageDeviceDestination;

namespace {

// These texts are compared whole with what the warning control holds, so a change to the page's
// wording has to be made here as well.
constexpr const char16_t* kReadOnlyText = u"The location you have selected seems to be read-only or write protected.";
constexpr const char16_t* kInternalOnlyText =
        u"On this device you can install the program only on the internal storage location.";
constexpr const char16_t* kPowerButtonText =
        u"Remember to exit the application before suspending the device with Power button";

// Supplies the helpers the tests share on top of the controller, the options and the emulated
// storages of the base fixture. Each test fills the storages and sets the page sequence before it
// builds the wizard, then lists its steps in a Script, which DoModal runs.
class DeviceDestinationPage : public FeaturePagesFixture {
protected:
    PageDeviceDestinationLogic& logic() const
    {
        // Holds only while the destination page is the controller's current one: on another page
        // the cast gives null. The reference should not be kept across Next or Back.
        return *dynamic_cast<PageDeviceDestinationLogic*>(controller_->getCurrentPage());
    }
    // Lets the running scan end and shows what it posted.
    void finishScan(const PagesWizard& wizard)
    {
        // The order matters: once the scan has ended it posts nothing more, so a single pump
        // afterwards delivers its last report and the space label is final.
        logic().stopStorageScan();
        if (CWizardPage* page = wizard.getPageDialog())
            pumpMessages(page->m_hWnd);
    }
    // Gives the entries in the order of the list, so a test checks order and texts in one
    // comparison; an empty list gives an empty vector.
    std::vector<std::u16string> listTexts(Page& page) const
    {
        std::vector<std::u16string> texts;
        CComboBox& list = page.storageList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetLBText(i, text);
            texts.emplace_back(text.GetString());
        }
        return texts;
    }
};

// A click on the page's control as the control reports it.
void click(HWND page, int id)
{
    // Posted, not sent, so the page handles it after the current step has gone on; the tests look
    // for the effect in a later step. Only the page hears of the click, as the control itself
    // receives no message.
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// The user picks the storage from the list.
void chooseStorage(Page& page, int index)
{
    // Setting the selection from code raises no CBN_SELCHANGE, so the notification has to follow
    // by hand or the page would not learn of the choice. It is sent, so the page has handled it by
    // the time this returns and the caller may go straight on to the scan or Next.
    page.storageList().SetCurSel(index);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(Page::kStorageListId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(page.storageList().m_hWnd));
}

// One emulated storage as a row of the table gives it. The last field defaults to true, so {u"/",
// 0, 0} answers with a size of zero, while {u"/", 0, 0, false} gives no answer.
struct Storage {
    const char16_t* root;
    std::uint64_t total;
    std::uint64_t free;
    bool answers = true;
};

// Runs one wizard per row: the first step compares the whole page with the row, the second
// cancels.
TEST_F(DeviceDestinationPage, ShowsTheStoragesWarningsAndSpaceOfEachDevice)
{
    // The rows that select \Card expect no warning, so it has to exist. This test creates neither
    // \Locked nor an extended storage, and the rows selecting those expect the read-only text.
    ASSERT_TRUE(CreateDirectoryW(u"\\Card", nullptr));
    struct Case {
        const char* name;
        DeviceCode code;
        // The order counts: the list shows the storages in this order, and selected is an index
        // into it.
        std::vector<Storage> storages;
        const char16_t* chosen;  // chosen before, or null
        bool wipeAllowed;
        std::vector<std::u16string> list;
        // An empty list has no selection, which GetCurSel reports as -1.
        int selected;
        // False only for the Dv11 row; even the row without storages keeps the list enabled.
        bool choice;                // list and label enabled, Refresh shown
        const char16_t* warning;    // null: text and icon hidden
        // False in three rows: no answer, a size of zero, and no storage. A single free byte is
        // enough for Next, as the extended storage row shows.
        bool nextEnabled;
        // The free space of the selected storage in units of 1024: 9000 / 1024 = 8.789 gives "8.79
        // kB", 2048 gives "2.00 kB", and 512 stays in bytes. With no storage the text is empty.
        const char16_t* space;      // 1065 once the scan ended
    } cases[] = {
            {"a choice of storages", DeviceCode::InvalidDevice, {{u"/", 100000, 9000}, {u"\\Card", 50000, 2048}},
             nullptr, true, {u"Internal Storage", u"\\Card"}, 0, true, nullptr, true, u"8.79 kB"},
            {"the storage chosen before", DeviceCode::InvalidDevice, {{u"/", 100000, 9000}, {u"\\Card", 50000, 2048}},
             u"\\Card", false, {u"Internal Storage", u"\\Card"}, 1, true, nullptr, true, u"2.00 kB"},
            {"no choice on this device", DeviceCode::Dv11, {{u"/", 100000, 9000}, {u"\\Card", 50000, 2048}}, nullptr,
             true, {u"Internal Storage", u"\\Card"}, 0, false, kInternalOnlyText, true, u"8.79 kB"},
            {"a storage that cannot be written", DeviceCode::InvalidDevice, {{u"\\Locked", 100000, 512}}, nullptr,
             true, {u"\\Locked"}, 0, true, kReadOnlyText, true, u"512 bytes"},
            {"the extended storage", DeviceCode::Dv41, {{u"\\Card", 50000, 2048}, {u"Extended Storage", 1, 1}},
             u"Extended Storage", true, {u"\\Card", u"Extended Storage"}, 1, true, kReadOnlyText, true, u"1 bytes"},
            {"a storage that does not answer", DeviceCode::InvalidDevice, {{u"/", 0, 0, false}}, nullptr, true,
             {u"Internal Storage"}, 0, true, nullptr, false, u"0 bytes"},
            {"a storage of no size", DeviceCode::InvalidDevice, {{u"/", 0, 0}}, nullptr, true, {u"Internal Storage"}, 0,
             true, nullptr, false, u"0 bytes"},
            {"no storage at all", DeviceCode::InvalidDevice, {}, nullptr, true, {}, -1, true, kReadOnlyText, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so the storages of the row before do not pile up in the list.
        storages = std::make_shared<StorageHal>(c.code);
        for (const Storage& storage : c.storages)
            storages->addStorage(storage.root, storage.total, storage.free, storage.answers);
        // The chosen storage is static and outlives logic and wizard. Without the reset, the \Card
        // chosen for the second row could come back selected in the third, which also offers it
        // but expects index 0.
        PageDeviceDestinationLogic::resetChosenStorage();
        if (c.chosen) {
            // A storage chosen earlier in the run comes back selected.
            PageDeviceDestinationLogic earlier(*controller_, storages);
            // The storages have to be read first, so that the index passed to selectStorage has an
            // entry to refer to.
            earlier.refreshStorages();
            // Compares texts, not pointers, because one side is a CString. It looks only at the
            // second entry, so a row with a chosen storage needs at least two; \Card matches there
            // and gives index 1.
            earlier.selectStorage(c.storages[1].root == CString(c.chosen) ? 1 : 0);
        }
        // The controller serves all rows, so each row sets the property anew, before its wizard is
        // built.
        controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowWipe,
                                                                 c.wipeAllowed ? u"Yes" : u"No");
        usePages({PAGE_DEVICE_DESTINATION, PAGE_END});
        PagesWizard wizard(options_, controller_);
        Script script({
                [&] {
                    Page* page = wizard.page<Page>();
                    // A failed ASSERT leaves only this lambda. The cancel is a step of its own, so
                    // the wizard still gets it.
                    ASSERT_NE(page, nullptr);
                    // Needed before the space is read: until the scan's last message is handled,
                    // the label may show an earlier state.
                    finishScan(wizard);
                    HWND dialog = page->m_hWnd;
                    EXPECT_EQ(itemText(dialog, kPageTitleId), u"Destination selection");
                    EXPECT_EQ(itemText(dialog, Page::kHeadingId),
                              u"Select folder where Field Maps Installer will install files.");
                    EXPECT_EQ(listTexts(*page), c.list);
                    EXPECT_EQ(page->storageList().GetCurSel(), c.selected);
                    EXPECT_EQ(itemEnabled(dialog, Page::kStorageListId), c.choice);
                    EXPECT_EQ(itemEnabled(dialog, Page::kLocationLabelId), c.choice);
                    EXPECT_EQ(itemVisible(dialog, Page::kRefreshId), c.choice);
                    EXPECT_EQ(itemVisible(dialog, Page::kWarningId), c.warning != nullptr);
                    EXPECT_EQ(itemVisible(dialog, Page::kWarningIconId), c.warning != nullptr);
                    if (c.warning) {
                        EXPECT_EQ(itemText(dialog, Page::kWarningId), c.warning);
                    }
                    EXPECT_EQ(itemVisible(dialog, Page::kWipeId), c.wipeAllowed);
                    EXPECT_EQ(itemEnabled(dialog, kPageNextId), c.nextEnabled);
                    EXPECT_EQ(itemText(dialog, kPageNextId), u"Next");
                    EXPECT_EQ(itemText(dialog, Page::kSpaceId), c.space);
                },
                [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
        });
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    }
}

// The extended storage of its device type gets its own warning when it can be written.
TEST_F(DeviceDestinationPage, TheWritableExtendedStorageWarnsAboutThePowerButton)
{
    // Makes the storage writable; the same storage without its directory gets the read-only text
    // in the table above. The storage's name has no leading backslash, the directory's path has
    // one.
    ASSERT_TRUE(CreateDirectoryW(u"\\Extended Storage", nullptr));
    storages = std::make_shared<StorageHal>(DeviceCode::Dv41);
    storages->addStorage(u"/", 100000, 9000);
    storages->addStorage(u"Extended Storage", 100000, 9000);
    usePages({PAGE_DEVICE_DESTINATION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    Script script({
            [&] {
                Page* page = wizard.page<Page>();
                ASSERT_NE(page, nullptr);
                // The list opens on another storage or may do so, so the choice is made
                // explicitly; index 1 is the extended storage, added second.
                chooseStorage(*page, 1);
                finishScan(wizard);
            },
            [&] {
                HWND dialog = wizard.getPageDialog()->m_hWnd;
                EXPECT_EQ(PageDeviceDestinationLogic::getChosenStorage(), u"Extended Storage");
                EXPECT_TRUE(itemVisible(dialog, Page::kWarningId));
                EXPECT_EQ(itemText(dialog, Page::kWarningId), kPowerButtonText);
            },
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    wizard.DoModal();
}

// The scan's reports in order: not finished shows "Computing...", finished the size; a report
// from another thread changes nothing until the page's own thread reads the message it posted.
TEST_F(DeviceDestinationPage, ScanReportsShowOnTheMainThreadOnly)
{
    // The 9000 free bytes are the "8.79 kB" that the label starts from.
    storages->addStorage(u"/", 100000, 9000);
    usePages({PAGE_DEVICE_DESTINATION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    std::vector<std::u16string> shown;
    Script script({
            [&] {
                Page* page = wizard.page<Page>();
                ASSERT_NE(page, nullptr);
                // Ends the page's own scan first, so that from here on only the reports made below
                // can change the label.
                finishScan(wizard);
                HWND dialog = page->m_hWnd;
                shown.push_back(itemText(dialog, Page::kSpaceId));
                // The join makes sure the report has been made before the label is read. The
                // page's thread is blocked meanwhile, so a report that sent its message instead of
                // posting it would hang here.
                std::thread([page] { page->scanReport(false, 0); }).join();
                shown.push_back(itemText(dialog, Page::kSpaceId));
                pumpMessages(dialog);
                shown.push_back(itemText(dialog, Page::kSpaceId));
                // 5000 / 1024 = 4.883, shown as "4.88 kB", but only after the next pump; until
                // then "Computing..." stays.
                std::thread([page] { page->scanReport(true, 5000); }).join();
                shown.push_back(itemText(dialog, Page::kSpaceId));
                pumpMessages(dialog);
                shown.push_back(itemText(dialog, Page::kSpaceId));
                // 3 * 2^30 = 3221225472 bytes, more than a signed 32-bit number holds, so the size
                // has to travel through the message whole to come out as "3.00 GB".
                page->scanReport(true, 3ull << 30);  // the main thread posts too
                shown.push_back(itemText(dialog, Page::kSpaceId));
                pumpMessages(dialog);
                shown.push_back(itemText(dialog, Page::kSpaceId));
            },
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    wizard.DoModal();
    // The starting text, then a pair for each of the three reports: the label before the pump,
    // still the old text, and after it, the new one.
    EXPECT_EQ(shown, (std::vector<std::u16string> {u"8.79 kB", u"8.79 kB", u"Computing...", u"Computing...",
                                                    u"4.88 kB", u"4.88 kB", u"3.00 GB"}));
}

// The wipe choice goes to the controller and restarts the scan, which then measures the existing
// installation; Refresh reads the storages again.
TEST_F(DeviceDestinationPage, WipeChoiceAndRefreshRestartTheScan)
{
    storages->addStorage(u"/", 100000, 9000);
    // Offers the wipe box on the page; the table above expects it hidden when the property is
    // "No".
    controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowWipe, u"Yes");
    usePages({PAGE_DEVICE_DESTINATION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    std::vector<bool> choices;
    Script script({
            [&] {
                finishScan(wizard);
                choices.push_back(controller_->getDestinationChoice());
                EXPECT_EQ(logic().getScanState(), PageDeviceDestinationLogic::kScanDone);
                // Only posted here, so the new choice is read in the next step.
                click(wizard.getPageDialog()->m_hWnd, Page::kWipeId);
            },
            [&] {
                choices.push_back(controller_->getDestinationChoice());
                // The restarted scan may be running or already done by now, so the check only
                // rules out that none was started.
                EXPECT_NE(logic().getScanState(), PageDeviceDestinationLogic::kScanNone);
                finishScan(wizard);
                EXPECT_EQ(logic().getScanState(), PageDeviceDestinationLogic::kScanDone);
                // Added after the list was filled and the scan ended, so only the Refresh below
                // can bring it into the list.
                storages->addStorage(u"\\Card", 5000, 100);
                tapWindow(GetDlgItem(wizard.getPageDialog()->m_hWnd, Page::kRefreshId));
            },
            [&] {
                Page* page = wizard.page<Page>();
                EXPECT_EQ(page->storageList().GetCount(), 2);
                // A second click takes the choice back, which the last entry of choices records as
                // false.
                click(page->m_hWnd, Page::kWipeId);
            },
            [&] {
                choices.push_back(controller_->getDestinationChoice());
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
    // Before any click, after the first and after the second.
    EXPECT_EQ(choices, (std::vector<bool> {false, true, false}));
}

// Next checks the space against the chosen storage and goes on; Back goes back; both leave the
// logic, whose scan ends before the next page.
TEST_F(DeviceDestinationPage, NextAndBackMoveOnAndTheNextPageShowsTheSameChoice)
{
    storages->addStorage(u"/", 100000, 9000);
    storages->addStorage(u"\\Card", 100000, 50000);
    // Lets \Card, chosen below, be written to.
    ASSERT_TRUE(CreateDirectoryW(u"\\Card", nullptr));
    // The destination page needs a page on either side, so that both Back and Next have somewhere
    // to go.
    usePages({PAGE_WELCOME, PAGE_DEVICE_DESTINATION, PAGE_LICENSE, PAGE_END});
    PagesWizard wizard(options_, controller_);
    std::vector<int> pages;
    // Called first in each step after the opening one, so pages records where the move made by the
    // step before has led.
    auto note = [&] { pages.push_back(currentPageId()); };
    Script script({
            [&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); },
            [&] {
                note();
                Page* page = wizard.page<Page>();
                ASSERT_NE(page, nullptr);
                chooseStorage(*page, 1);
                // There is no finishScan before this, so the page may be left while its scan still
                // runs.
                tapWindow(GetDlgItem(page->m_hWnd, kPageNextId));
            },
            [&] {
                note();
                tapWindow(GetDlgItem(wizard.getPageDialog()->m_hWnd, kPageBackId));
            },
            [&] {
                note();
                Page* page = wizard.page<Page>();
                ASSERT_NE(page, nullptr);
                // The choice made on the first visit comes back because it is kept outside the
                // page and its logic.
                EXPECT_EQ(page->storageList().GetCurSel(), 1);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page->m_hWnd, kPageBackId)));
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->m_hWnd, kPageBackId)));
                // This time Back comes as a notification to the page, where the license page got a
                // tap on its button.
                click(page->m_hWnd, kPageBackId);
            },
            [&] {
                note();
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
    // Next from the destination to the license page, Back to the destination, Back again to the
    // welcome page.
    EXPECT_EQ(pages, (std::vector<int> {PAGE_DEVICE_DESTINATION, PAGE_LICENSE, PAGE_DEVICE_DESTINATION, PAGE_WELCOME}));
}

// Storage names of 32,000 characters: listed, chosen and measured, and the page moves on.
TEST_F(DeviceDestinationPage, HugeStorageNamesLeaveThePageUsable)
{
    // 32001 characters with the backslash, far beyond the 260 of MAX_PATH, so code that copies a
    // name into a fixed path buffer would fail here.
    const CString longName = CString(u"\\") + CString(u'x', 32000);
    storages->addStorage(longName, 100000, 9000);
    // Differs from the first name in its second character, so the two are distinct entries of
    // equal length.
    storages->addStorage(CString(u"\\") + CString(u'y', 32000), 100000, 9000);
    usePages({PAGE_DEVICE_DESTINATION, PAGE_LICENSE, PAGE_END});
    PagesWizard wizard(options_, controller_);
    Script script({
            [&] {
                Page* page = wizard.page<Page>();
                ASSERT_NE(page, nullptr);
                finishScan(wizard);
                EXPECT_EQ(page->storageList().GetCount(), 2);
                // The first storage is selected, and its 9000 free bytes are shown despite the
                // name's length.
                EXPECT_EQ(itemText(page->m_hWnd, Page::kSpaceId), u"8.79 kB");
                tapWindow(GetDlgItem(page->m_hWnd, kPageNextId));
            },
            [&] {
                EXPECT_EQ(currentPageId(), PAGE_LICENSE);
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
}

// Next, Back, Cancel and the wizard's end while the scan reports, round after round: the page
// stops the scan of a logic that outlives it, and no report reaches a page that is gone.
TEST_F(DeviceDestinationPage, LeavingWhileTheScanReportsIsSafe)
{
    storages->addStorage(u"/", 100000, 9000);
    controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowWipe, u"Yes");
    // Set once, since the controller is shared by all the rounds.
    controller_->setDestinationChoice(true);  // every scan measures the existing installation
    // The scan and the leaving race each other, and one round shows only one timing. 200 rounds
    // give each of the four ways out 50 tries.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        usePages({PAGE_WELCOME, PAGE_DEVICE_DESTINATION, PAGE_END});
        // Moves the sequence past the welcome page before the wizard exists, so the wizard opens
        // directly on the destination page with its scan started.
        controller_->getPageSequence().next();
        PagesWizard wizard(options_, controller_);
        // 0 is Next, 1 is Back, 2 is Cancel and 3 ends the wizard directly; round 5, for example,
        // goes Back.
        const int action = round % 4;
        Script script({[&] {
            ASSERT_NE(wizard.page<Page>(), nullptr);
            // The way out is taken in the step that first sees the page, with no wait for the
            // scan.
            if (action == 0)
                wizard.PostMessage(kWizardNextPageMessage, 0, 0);
            else if (action == 1)
                wizard.PostMessage(kWizardPreviousPageMessage, 0, 0);
            else if (action == 2)
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else
                wizard.EndDialog(IDOK);
            // Next and Back leave the wizard open, so a cancel is queued behind them. Posted
            // messages arrive in order, so the page changes first and the wizard closes from the
            // page it reached.
            if (action < 2)
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
        }});
        wizard.DoModal();
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
        // Cancel and the wizard's end leave the logic to the controller, with nothing reporting
        // to the page that went.
        if (auto* living = dynamic_cast<PageDeviceDestinationLogic*>(controller_->getCurrentPage())) {
            // Checked after Cancel and the direct end; after Next or Back another page is current,
            // the cast gives null and the block is skipped.
            EXPECT_EQ(living->getObserver(), nullptr);
            // A scan that ended and one that did not start are both accepted; only one still
            // running would be wrong once the page has gone.
            EXPECT_NE(living->getScanState(), PageDeviceDestinationLogic::kScanRunning);
        }
    }
}

}  // namespace
