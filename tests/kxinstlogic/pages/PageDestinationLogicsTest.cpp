// The destination and users pages' logics on an emulated device: the storages offered and the
// default one, the installation folder each choice gives, the storage scan reported through the
// observer, and the redistributables page the default selection decides.
#include <gtest/gtest.h>

#include <condition_variable>

#include "kxcore/FixedDeviceHal.h"
#include "kxinstlogic/pages/SelectionTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/pages/PageDestinationLogic.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PageUsersLogic.h"
#include "source/kx/instlogic/pages/StorageScanObserver.h"

namespace {

using Lines = std::vector<std::string>;

// The storages of a device with this device code: "/" unless the device has none of its own, and
// every folder marked as a card.
class StorageDevice : public PageDevice {
public:
    // Each card folder is created first and then marked, because the attribute can only be set on
    // a folder that exists. A failed mark is recorded as a test failure but does not stop the
    // construction.
    explicit StorageDevice(DeviceCode code, std::vector<const char16_t*> cards = {})
        : hal(std::make_shared<FixedDeviceHal>(code))
    {
        for (const char16_t* card : cards) {
            makeFolder(card);
            // The temporary attribute is what tells a storage card's folder from an ordinary one,
            // as on Windows CE. Without it the folder would not be offered as a storage.
            EXPECT_TRUE(SetFileAttributesW(card, FILE_ATTRIBUTE_TEMPORARY));
        }
        // The chosen storage is static and outlives each logic and device, so it is cleared both
        // here and in the destructor. Otherwise one case's choice would be taken as the starting
        // choice of the next.
        PageDeviceDestinationLogic::resetChosenStorage();
    }
    ~StorageDevice() override { PageDeviceDestinationLogic::resetChosenStorage(); }

    // Hides the member of the same name that the plain page device has, so tests on this class
    // pass the logic a HAL with the wanted device code.
    std::shared_ptr<FixedDeviceHal> hal;
};

// A device that lists exactly these storages.
class ListedStorageHal : public FixedDeviceHal {
public:
    ListedStorageHal(DeviceCode code, std::vector<CString> roots) : FixedDeviceHal(code), roots_(std::move(roots)) { }
    // Replaces whatever the caller's list held instead of adding to it, so repeated refreshes give
    // the same indexes. The roots are handed out exactly as spelt in the test, and the result is
    // their number.
    int getStorageRoots(std::vector<CString>& roots) override
    {
        roots = roots_;
        return static_cast<int>(roots.size());
    }

private:
    std::vector<CString> roots_;
};

// The scan's reports, "<finished> <bytes>" each, and a wait for the finished one.
class RecordingScanObserver : public StorageScanObserver {
public:
    // Runs on the scan's thread while the test may be reading, hence the lock. The flag is written
    // as a number, so an intermediate report of nothing yet is "0 0" and a finished one with 9000
    // bytes is "1 9000".
    void scanReport(bool finished, std::uint64_t bytes) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        reports_.push_back(std::to_string(finished) + " " + std::to_string(bytes));
        finishedCount_ += finished ? 1 : 0;
        changed_.notify_all();
    }
    // The reports once `count` scans have finished (empty after 2 s without).
    Lines waitFinished(int count = 1)
    {
        // The count covers the observer's whole life, not just the time since the last call. A
        // count of 0 is met at once, so the call then returns what has been recorded so far
        // without waiting.
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is tested before sleeping and after each wake-up, so a scan that finished
        // before this call is not missed.
        if (!changed_.wait_for(guard, std::chrono::seconds(2), [&] { return finishedCount_ >= count; }))
            return {};
        return reports_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    Lines reports_;
    int finishedCount_ = 0;
};

// Reads the names through the count and index calls, as a page listing them would, and keeps their
// order. An empty result means that no storage is offered.
std::vector<std::string> texts(const PageDeviceDestinationLogic& logic)
{
    std::vector<std::string> names;
    for (int i = 0; i < logic.getStorageCount(); ++i)
        names.push_back(toUtf8(logic.getStorageName(i)));
    return names;
}

}  // namespace

// Without any storage the run must fail and leave the base folder as it was. With several, the
// device's own storage comes before the card, so "/Storage Card" is listed but not installed to. A
// device that has only a card installs onto that card.
TEST(PageDeviceDestinationLogic, TheUnattendedRunInstallsToTheFirstStorageWithoutWipe)
{
    const struct {
        const char* what;
        DeviceCode code;
        std::vector<const char16_t*> cards;
        Lines names;
        bool installs;
        const char16_t* baseFolder;
    } cases[] = {
            {"no storage", DeviceCode::Dv71, {}, {}, false, u"\\Before"},
            {"one", DeviceCode::InvalidDevice, {}, {"Internal Storage"}, true, u"\\Program Files/Field Maps"},
            {"several",
             DeviceCode::InvalidDevice,
             {u"\\Storage Card"},
             {"Internal Storage", "/Storage Card"},
             true,
             u"\\Program Files/Field Maps"},
            {"cards only", DeviceCode::Mx71, {u"\\SD Card"}, {"/SD Card"}, true, u"/SD Card/Program Files/Field Maps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StorageDevice device(c.code, c.cards);
        // A folder that no case would produce, so finding it afterwards proves that the path was
        // left untouched.
        device.controller->getPathContext().setBaseFolder(u"\\Before");
        // Starts as true so that the false expected below has to come from the logic and not from
        // a default.
        device.controller->setDestinationChoice(true);
        PageDeviceDestinationLogic logic(*device.controller, device.hal);
        EXPECT_EQ(logic.runUnattended(), c.installs);
        // No refresh was asked for here, so the names also show that the unattended run fills the
        // storage list itself.
        EXPECT_EQ(texts(logic), c.names);
        EXPECT_FALSE(device.controller->getDestinationChoice());
        // The comparison is literal, mixed separators included: the first storage gives "\Program
        // Files/Field Maps", while a card gives "/SD Card/Program Files/Field Maps".
        EXPECT_EQ(device.controller->getPathContext().getBaseFolder(), c.baseFolder);
        // Nothing reads past the list.
        EXPECT_EQ(logic.getStorageName(c.names.size()), u"");
        EXPECT_EQ(logic.getStorageName(-1), u"");
        // This index is one past the last storage. Selecting it must be ignored, so the folder
        // checked next is still the one from the unattended run.
        logic.selectStorage(static_cast<int>(c.names.size()));
        EXPECT_EQ(device.controller->getPathContext().getBaseFolder(), c.baseFolder);
        EXPECT_EQ(logic.isChosenStorageWritable(), c.installs);
        // The question whether the storage is writable, asked just above, must leave no folder or
        // file of this name behind on the device.
        EXPECT_FALSE(device.exists(u"\\testInstaller"));
    }
}

// The project's own mobile folder takes the place of the program name as the last part of the
// path; the storage and "Program Files" still come before it.
TEST(PageDeviceDestinationLogic, TheProjectsMobileFolderGoesOntoTheChosenStorage)
{
    StorageDevice device(DeviceCode::InvalidDevice, {u"\\Storage Card"});
    device.controller->getInstallData()->getProperties().setValue(ProjectProperty::InstallFolderMobile, u"Survey");
    PageDeviceDestinationLogic logic(*device.controller, device.hal);
    // Storages are selected by index, so the list has to be filled before a choice can be made.
    logic.refreshStorages();
    // Index 0 is the device's own storage and index 1 the card. The folder is then put together
    // from "/Storage Card", "Program Files" and "Survey".
    logic.selectStorage(1);
    EXPECT_EQ(device.controller->getPathContext().getBaseFolder(), u"/Storage Card/Program Files/Survey");
    EXPECT_EQ(PageDeviceDestinationLogic::getChosenStorage(), u"/Storage Card");
    // The choice outlives the page's logic.
    PageDeviceDestinationLogic again(*device.controller, device.hal);
    // The new logic finds the remembered "/Storage Card" in its own list and derives index 1 from
    // it. What is kept between the logics is the storage's name, not its index.
    again.refreshStorages();
    EXPECT_EQ(again.getChosenStorageIndex(), 1);
}

// The proposal depends on the device code alone: the same two roots are listed each time, and
// three of the four proposals are not among them.
TEST(PageDeviceDestinationLogic, SomeDevicesProposeTheirOwnStorageWhateverTheyReport)
{
    // The defaults are spelt as the devices expect them, "SystemCF" without a separator included.
    const struct {
        DeviceCode code;
        const char16_t* proposed;
    } cases[] = {
            {DeviceCode::Dv71, u"SystemCF"},
            {DeviceCode::Mx71, u"/HardDisk"},
            {DeviceCode::Dv41, u"/Extended Storage"},
            {DeviceCode::InvalidDevice, u"/Storage Card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // A new device per case also clears the static choice. Without that, the first case's
        // proposal would still stand when the next device code is tried.
        StorageDevice device(c.code);
        auto hal = std::make_shared<ListedStorageHal>(c.code, std::vector<CString> {u"/Storage Card", u"/SD Card"});
        PageDeviceDestinationLogic logic(*device.controller, hal);
        logic.refreshStorages();
        // The proposal is kept as the chosen storage even when it is not listed. For Dv71 the name
        // stays "SystemCF" although the index falls back to 0, which is "/Storage Card".
        EXPECT_EQ(PageDeviceDestinationLogic::getChosenStorage(), c.proposed);
        // A proposal none of the roots is (case counts) gives the first.
        EXPECT_EQ(logic.getChosenStorageIndex(), 0);
        logic.selectStorage(1);
        // Once the user has chosen "/SD Card", a further refresh must keep that choice and not
        // bring the device's proposal back.
        logic.refreshStorages();
        EXPECT_EQ(logic.getChosenStorageIndex(), 1);
    }
}

// Two roots that differ only in the leading separator show that the extended storage is recognised
// by its exact spelling, and on one device code only.
TEST(PageDeviceDestinationLogic, StorageChoiceAndExtendedStorageDependOnTheDevice)
{
    const struct {
        DeviceCode code;
        bool choice;
    } cases[] = {
            {DeviceCode::Dv11, false},      {DeviceCode::Dv61, false},         {DeviceCode::Dv21, false},
            {DeviceCode::TsOnboard, false}, {DeviceCode::TsVr500k, false},     {DeviceCode::TsTsheron, false},
            {DeviceCode::Dv41, true},       {DeviceCode::InvalidDevice, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        StorageDevice device(c.code);
        auto hal = std::make_shared<ListedStorageHal>(c.code,
                                                      std::vector<CString> {u"/Extended Storage", u"Extended Storage"});
        PageDeviceDestinationLogic logic(*device.controller, hal);
        // Asked before the list is filled, and with the same two roots in each case, so the answer
        // can only follow from the device code.
        EXPECT_EQ(logic.hasStorageChoice(), c.choice);
        logic.refreshStorages();
        // Index 0 is "/Extended Storage", with the separator. It does not count as the extended
        // storage, even on Dv41, where it is the proposed one.
        EXPECT_FALSE(logic.isExtendedStorageSelected());
        logic.selectStorage(1);
        // Index 1 is spelt without the separator, and that is the spelling that counts on Dv41.
        // The other codes answer no for the very same name.
        EXPECT_EQ(logic.isExtendedStorageSelected(), c.code == DeviceCode::Dv41);
    }
}

// With a wipe, the space that the old installation will free is added to the free space: 9000 +
// 300 = 9300. The 200 bytes of the job file match the wipe exception and stay on the device, so
// they are not added.
TEST(PageDeviceDestinationLogic, TheScanReportsTheFreeSpaceAndTheInstallationToBeWiped)
{
    const struct {
        const char* what;
        bool wipe;
        const char16_t* storage;
        Lines reports;
        std::uint64_t existing;
        int state;
    } cases[] = {
            {"free space only", false, u"/", {"1 9000"}, 0, PageDeviceDestinationLogic::kScanDone},
            {"with the old installation", true, u"/", {"0 0", "1 9300"}, 300, PageDeviceDestinationLogic::kScanDone},
            {"a storage that does not answer", true, u"/Gone", {"1 0"}, 77, PageDeviceDestinationLogic::kScanRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StorageDevice device(DeviceCode::InvalidDevice);
        // The first number is the free space, which the scan reports, and the second the total.
        device.profile("[DiskSpace]\n\\=9000,100000\n");
        device.write(u"\\Program Files\\Field Maps\\maps.bin", std::string(300, 'm'));
        device.write(u"\\Program Files\\Field Maps\\Job1.job", std::string(200, 'j'));
        device.controller->getInstallData()->getProperties().setValue(ProjectProperty::WipeExceptions, u"*.job");
        // A value that no scan would compute. A completed scan replaces it with 0 or 300, while
        // the storage that does not answer leaves it at 77.
        device.controller->setExistingInstallSize(77);
        auto hal = std::make_shared<ListedStorageHal>(DeviceCode::InvalidDevice, std::vector<CString> {c.storage});
        PageDeviceDestinationLogic logic(*device.controller, hal);
        RecordingScanObserver observer;
        logic.setObserver(&observer);
        logic.refreshStorages();
        logic.selectStorage(0);
        // Has to follow the selection, which sets the base folder itself. This points the scan at
        // the folder holding the two files, also in the case whose storage is "/Gone".
        device.controller->getPathContext().setBaseFolder(u"\\Program Files\\Field Maps");
        logic.setWipeChoice(c.wipe);
        logic.startStorageScan();
        EXPECT_EQ(observer.waitFinished(), c.reports);
        // The finished report is sent from the scan's own thread and does not show that this
        // thread has ended, so the scan is stopped before its results are read from the controller
        // and the logic.
        logic.stopStorageScan();
        EXPECT_EQ(device.controller->getExistingInstallSize(), c.existing);
        EXPECT_EQ(logic.getScanState(), c.state);
    }
}

// The first scan is held inside its storage query while a second is requested. The counters then
// show whether two queries ever overlapped.
TEST(PageDeviceDestinationLogic, ANewScanBeginsOnlyAfterTheRunningOneEnded)
{
    // The first storage query waits until the test lets it go.
    class SlowStorageHal : public ListedStorageHal {
    public:
        SlowStorageHal() : ListedStorageHal(DeviceCode::InvalidDevice, {u"/"}) { }
        // Counts the calls made, those inside at the moment and the highest number inside at once.
        // An overlap is thus still visible at the end, even if it was short.
        bool getStoreInformation(const CString& path, std::uint64_t& total, std::uint64_t& free) override
        {
            std::unique_lock<std::mutex> guard(lock);
            ++entered;
            ++inside;
            maxInside = std::max(maxInside, inside);
            changed.notify_all();
            // Waiting gives the mutex up, so an overlapping second query could enter and be
            // counted. The release is never taken back, so the second scan's query passes straight
            // through.
            changed.wait(guard, [this] { return released; });
            --inside;
            // The real query runs without the lock, as only the counters need it.
            guard.unlock();
            return ListedStorageHal::getStoreInformation(path, total, free);
        }
        std::mutex lock;
        std::condition_variable changed;
        int entered = 0;
        int inside = 0;
        int maxInside = 0;
        bool released = false;
    };
    StorageDevice device(DeviceCode::InvalidDevice);
    device.profile("[DiskSpace]\n\\=9000,100000\n");
    auto hal = std::make_shared<SlowStorageHal>();
    RecordingScanObserver observer;
    {
        PageDeviceDestinationLogic logic(*device.controller, hal);
        logic.setObserver(&observer);
        logic.refreshStorages();
        logic.startStorageScan();
        {
            std::unique_lock<std::mutex> guard(hal->lock);
            // The second start is tried only once the first query is known to be waiting.
            // Otherwise the two scans might simply follow each other and the test would show
            // nothing.
            ASSERT_TRUE(hal->changed.wait_for(guard, std::chrono::seconds(2), [&] { return hal->entered == 1; }));
        }
        // This start may block until the running scan has ended. Called on the test's own thread
        // it would never return, because the release comes further down on that same thread.
        std::thread second([&logic] { logic.startStorageScan(); });
        // Gives the second start time to reach the storage query if nothing held it back.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard<std::mutex> guard(hal->lock);
            EXPECT_EQ(hal->entered, 1);
            hal->released = true;
            hal->changed.notify_all();
        }
        second.join();
        // The second request is delayed, not dropped: both scans finish and report. No wipe was
        // chosen, so each sends a single line.
        EXPECT_EQ(observer.waitFinished(2), (Lines {"1 9000", "1 9000"}));
    }
    // Read without the lock, which is possible because the logic and its scans have ended with the
    // block above.
    EXPECT_EQ(hal->maxInside, 1);
}

// Covers three ways in which nobody listens: an observer taken away again, one that does not take
// scan reports, and a logic destroyed soon after a start.
TEST(PageDeviceDestinationLogic, AScanWithoutObserverOrLeftRunningEndsQuietly)
{
    StorageDevice device(DeviceCode::InvalidDevice);
    // Both observers are declared before the logic so that they outlive it; a scan may still be
    // running when the logic is destroyed.
    PageObserver plain;
    RecordingScanObserver cleared;
    {
        PageDeviceDestinationLogic logic(*device.controller, device.hal);
        logic.refreshStorages();
        logic.setObserver(&cleared);
        logic.setObserver(nullptr);
        logic.startStorageScan();
        logic.stopStorageScan();
        logic.setObserver(&plain);
        logic.startStorageScan();  // the logic goes while it may still run
    }
    // A count of 0 returns at once. That is enough here, since the logic is already gone and no
    // report can follow.
    EXPECT_EQ(cleared.waitFinished(0), Lines {});
}

// Forward slashes in the folder become backslashes, a blank folder name gives way to the program
// name, and a base that already ends in a separator gets no second one. The result always ends in
// a backslash.
TEST(PageDestinationLogic, TheProposedFolderIsTheProgramsFolderUnderTheBase)
{
    const struct {
        const char16_t* base;
        const char16_t* folder;
        CString expected;
    } cases[] = {
            // The user program-files folder of the emulated device.
            {u"", u"Field/Maps", u"\\Program Files\\Field\\Maps\\"},
            {u"\\Apps", u"  ", u"\\Apps\\Field Maps\\"},
            {u"\\Apps/", u"Tools", u"\\Apps\\Tools\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.folder));
        PageDevice device;
        // The remembered folder is static and would be proposed instead of the one derived from
        // the properties.
        PageDestinationLogic::resetRememberedFolder();
        auto& properties = device.controller->getInstallData()->getProperties();
        properties.setValue(ProjectProperty::InstallFolderBaseWindows, c.base);
        properties.setValue(ProjectProperty::InstallFolderWindows, c.folder);
        PageDestinationLogic logic(*device.controller, device.hal);
        EXPECT_EQ(toUtf8(logic.getDefaultFolder()), toUtf8(c.expected));
        // The folder is only proposed so far. It becomes the chosen one, and the controller's base
        // folder, when the unattended run accepts it.
        EXPECT_EQ(logic.getChosenFolder(), u"");
        EXPECT_TRUE(logic.runUnattended());
        EXPECT_EQ(toUtf8(logic.getChosenFolder()), toUtf8(c.expected));
        EXPECT_EQ(toUtf8(device.controller->getPathContext().getBaseFolder()), toUtf8(c.expected));
    }
}

// Typing a folder is not enough to have it remembered; only going on with Next stores it for later
// logics.
TEST(PageDestinationLogic, TheFolderConfirmedWithNextIsProposedOnTheNextVisit)
{
    PageDevice device;
    PageDestinationLogic::resetRememberedFolder();
    device.controller->getInstallData()->getProperties().setValue(ProjectProperty::InstallFolderBaseWindows, u"\\Apps");
    {
        PageDestinationLogic typedOnly(*device.controller, device.hal);
        typedOnly.setChosenFolder(u"\\Typed");
    }
    {
        PageDestinationLogic confirmed(*device.controller, device.hal);
        // The folder typed in the first logic was dropped with it, so the proposal is again the
        // base with the program name.
        EXPECT_EQ(confirmed.getDefaultFolder(), u"\\Apps\\Field Maps\\");
        confirmed.setChosenFolder(u"\\Mine\\");
        // This question has an effect: it is the step that remembers "\Mine\" beyond this logic.
        EXPECT_TRUE(confirmed.canGoNext());
    }
    PageDestinationLogic back(*device.controller, device.hal);
    EXPECT_EQ(back.getDefaultFolder(), u"\\Mine\\");
    // Unlike a first visit, where the chosen folder starts out empty, a remembered folder is
    // already chosen when the logic is created.
    EXPECT_EQ(back.getChosenFolder(), u"\\Mine\\");
    // Leaves nothing remembered for tests that run later in the same process.
    PageDestinationLogic::resetRememberedFolder();
}

// The redistributables page can be decided early only if there is a feature to choose. With only a
// required or a hidden feature no selection event runs and the page stays.
TEST(PageDestinationLogic, EnteringAppliesTheDefaultSelectionToDecideOnRedistributables)
{
    const struct {
        const char* what;
        int preselection;
        int displayMode;
        Lines events;
        bool pageKept;
        bool noRedistributables;
    } cases[] = {
            {"features to choose",
             FEATURE_PRESELECTED,
             FEATURE_EXPANDED,
             {"FEATSEL-ENTER", "FEATSEL-CHANGE"},
             false,
             true},
            {"a required feature", FEATURE_REQUIRED, FEATURE_EXPANDED, {}, true, false},
            {"a hidden feature", FEATURE_NOT_PRESELECTED, FEATURE_NOT_VISIBLE, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageDevice device;
        PageDestinationLogic::resetRememberedFolder();
        device.controller->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        device.add(device.root(), u"Maps", c.preselection, c.displayMode);
        // The page is put in beforehand so that its removal can be seen.
        device.controller->getPageSequence().insertPage(PAGE_REDISTRIBUTABLES);
        device.controller->setFeaturePageCanGoNext(false);
        // Creating the logic is what triggers the selection, so the feature, the page and the flag
        // above have to be in place before this line.
        PageDestinationLogic logic(*device.controller, device.hal);
        EXPECT_EQ(device.events, c.events);
        EXPECT_EQ(logic.areNoRedistributablesNeeded(), c.noRedistributables);
        const auto& pages = device.controller->getPageSequence().getPages();
        EXPECT_EQ(std::count(pages.begin(), pages.end(), PAGE_REDISTRIBUTABLES), c.pageKept ? 1 : 0);
        // The flag was set to false above, so true shows that the selection events ran and allowed
        // going on.
        EXPECT_EQ(device.controller->getFeaturePageCanGoNext(), c.events.empty() ? false : true);
    }
}

// The controller starts with an installation for all users, so the final check proves that the
// unattended run changes the setting and does not merely leave a default.
TEST(PageUsersLogic, TheUnattendedRunInstallsForTheCurrentUser)
{
    PageDevice device;
    device.controller->setForAllUsers(true);
    PageUsersLogic logic(*device.controller, device.hal);
    EXPECT_TRUE(logic.canGoNext());
    EXPECT_TRUE(logic.canGoBack());
    EXPECT_TRUE(logic.runUnattended());
    EXPECT_FALSE(device.controller->isForAllUsers());
}
