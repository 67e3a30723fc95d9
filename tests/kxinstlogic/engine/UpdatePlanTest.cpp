// The update plan on an emulated device: when an update may be rolled back, the files moved aside
// and back with their journal, and the kept installer files. The plan sees a small stand-in for the
// run: its device access, the installation folder, the installed log, the item map and the mode.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/StubServices.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"

namespace {

// Names what the plan tells the registrar, in order: folders as "folder <name>", files as their path.
class RecordingRegistrar : public FileRegistrar {
public:
    void onFolder(const FileEntryBase& node) override
    {
        calls.push_back("folder " + relativeHostPath(u"/" + node.getName()));
    }
    void onFileRestored(const FileEntryBase& node, const CString& path) override
    {
        (void)node;
        calls.push_back(relativeHostPath(path));
    }
    std::vector<std::string> calls;
};

// What the update plan reads of the run's services: the target's device access, the target
// installation folder (where "Rollback" lies) and the folder that the tokens name, the project, the
// installed log, the item map and the wizard mode. No other run works in the device's folders.
class PlanServices : public StubServices {
public:
    explicit PlanServices(std::shared_ptr<HalInterface> device) : hal(std::move(device)) { }

    std::shared_ptr<HalInterface> getHalOut() const override { return hal; }
    HalPathContext& getPathContext() const override { return *context_; }
    bool expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& device,
                           CString& out) const override
    {
        return expandTokensForDevice(text, *project, true, device, context.getBaseFolder(), out);
    }
    CString getTargetInstallFolder() const override { return targetInstallFolder; }
    const std::shared_ptr<InstallData>& getInstallData() const override { return project; }
    const std::shared_ptr<InstalledLog>& getInstalledLog() const override { return installedLog; }
    ItemMap& getItemMap() const override { return *items_; }
    bool areOtherRunsAtWork() const override { return false; }
    int getWizardMode() const override { return wizardMode; }

    std::shared_ptr<HalInterface> hal;
    CString targetInstallFolder = u"\\Program Files\\App";
    std::shared_ptr<InstallData> project = ProjectInstallData::create();
    std::shared_ptr<InstalledLog> installedLog;
    int wizardMode = WIZARD_MODE_UPDATE;

private:
    std::unique_ptr<ItemMap> items_ = std::make_unique<ItemMap>();
    std::unique_ptr<HalPathContext> context_ = std::make_unique<HalPathContext>(*this, hal);
};

class UpdatePlanTest : public ::testing::Test {
protected:
    UpdatePlanTest()
    {
        log->setInstallerVersion(VersionNumber(CString(u"5.1")));
        run.installedLog = log;
        run.getPathContext().setBaseFolder(u"\\Program Files\\App");
        rollback = relativeHostPath(run.getTargetInstallFolder()) + "/Rollback";
    }

    // An installed feature with `count` files in <TARGETDIR>/a/b and its package record (none for
    // kind 0).
    std::shared_ptr<Feature> installed(const char16_t* name, int count, std::int32_t kind, bool write = true)
    {
        auto feature = Feature::create(name);
        featureRoot->addSubFeature(feature);
        feature->setRequiredSpace(1000);
        auto top = targetFolderOf(*feature);
        auto a = FileList::create(u"a");
        auto b = FileList::create(u"b");
        top->addChild(a);
        a->addChild(b);
        for (int i = 0; i < count; ++i) {
            const std::u16string file = std::u16string(name) + u"-" + char16_t(u'0' + i) + u".dll";
            b->addChild(FileComponent::create(file.c_str()));
            if (write)
                device.write("Program Files/App/a/b/" + relativeHostPath(file.c_str()), sampleText(100 + i, i + 1));
        }
        log->addFeature(feature);
        if (kind != 0)
            run.getItemMap().addItem(*feature, kind, u"Feature/x", 1000);
        return feature;
    }

    std::shared_ptr<UpdatePlan> build(const UpdatePlan::FeatureSet& toUninstall, std::uint64_t* moveSum = nullptr)
    {
        auto plan = std::make_shared<UpdatePlan>(run);
        std::uint64_t keep = 0, move = 0;
        plan->build({}, toUninstall, keep, move);
        if (moveSum)
            *moveSum = move;
        return plan;
    }

    void removeAll(UpdatePlan& plan, const UpdatePlan::FeatureSet& features)
    {
        for (const auto& feature : features)
            removeFeatureWithPolicy(*plan.policyFor(feature), run.getPathContext(), *feature);
    }

    ArchiveDevice device;
    PlanServices run {device.hal};
    std::shared_ptr<InstalledLog> log = std::make_shared<InstalledLog>();
    std::shared_ptr<Feature> featureRoot = Feature::create(u"Feature");
    std::string rollback;
};

}  // namespace

TEST_F(UpdatePlanTest, DecidesWhetherAnUpdateCanBeRolledBack)
{
    // The destination's store: 15 MiB reserve + 1000 bytes moved, less the 1000 bytes removed.
    const std::uint64_t exact = UpdatePlan::kSpaceReserve;
    struct Case {
        const char* name;
        int mode;
        const char16_t* installerVersion;
        std::uint64_t freeBytes;
        bool filesPresent;
        const char* earlierJournal;  // left in "Rollback" by an earlier run
        bool recorded;               // the item map knows where the package is (a download)
        bool possible;
    } cases[] = {
            {"update with room to spare", WIZARD_MODE_UPDATE, u"5.1", exact + 100, true, nullptr, true, true},
            {"free space exactly enough", WIZARD_MODE_CHANGE, u"5.1.0", exact, true, nullptr, true, true},
            {"one byte short", WIZARD_MODE_ADD_REMOVE, u"6", exact - 1, true, nullptr, true, false},
            {"installed by an installer before 5.1", WIZARD_MODE_UPDATE, u"5.0.9", exact, true, nullptr, true,
             false},
            {"not an update", WIZARD_MODE_NEW_INSTALL, u"5.1", exact, true, nullptr, true, false},
            // The files go aside on the device itself as well: a rename costs no space there. The plan
            // does not ask where the installer runs, so these rows read as for a run from a PC.
            {"on the device itself", WIZARD_MODE_UPDATE, u"5.1", exact, true, nullptr, true, true},
            {"an installed file is missing", WIZARD_MODE_UPDATE, u"5.1", exact, false, nullptr, true, false},
            {"an earlier run's journal is there", WIZARD_MODE_UPDATE, u"5.1", exact, true, "moved.lst", true,
             false},
            // Its files stay in "Rollback", where this run's names must not meet them.
            {"a journal an earlier run refused is there", WIZARD_MODE_UPDATE, u"5.1", exact, true,
             "moved.lst.refused", true, false},
            // No package of the installed feature is known (an update from the maintenance copy): its
            // files are the only copy, moved aside when the space allows and deleted when it does not.
            {"no package record", WIZARD_MODE_UPDATE, u"5.1", exact, true, nullptr, false, true},
            {"no package record on the device", WIZARD_MODE_CHANGE, u"5.1", exact, true, nullptr, false, true},
            {"no package record, one byte short", WIZARD_MODE_UPDATE, u"5.1", exact - 1, true, nullptr, false,
             false},
    };
    device.mkdir("Storage Card");
    run.getPathContext().setBaseFolder(u"\\Storage Card\\App");
    auto downloaded = installed(u"gone", 2, ITEM_DOWNLOAD, false);
    auto unrecorded = installed(u"lost", 2, 0, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto feature = c.recorded ? downloaded : unrecorded;
        std::filesystem::remove_all(device.host("Storage Card/App"));
        std::filesystem::remove_all(device.host(rollback));
        if (c.filesPresent)
            for (const char* name : {"gone-0.dll", "gone-1.dll", "lost-0.dll", "lost-1.dll"})
                device.write(std::string("Storage Card/App/a/b/") + name, "x");
        if (c.earlierJournal)
            device.write(rollback + "/" + c.earlierJournal, "0-gone-0.dll\t\\Storage Card\\App\\a\\b\\gone-0.dll\r\n");
        device.profile("[DiskSpace]\n\\Storage Card=" + std::to_string(c.freeBytes) + ",99999999999\n");
        run.wizardMode = c.mode;
        log->setInstallerVersion(VersionNumber(CString(c.installerVersion)));
        std::uint64_t moveSum = 0;
        LogCapture logged;
        auto plan = build({feature}, &moveSum);
        EXPECT_EQ(logged.has("the update cannot be rolled back"), c.freeBytes < exact) << "the log says why";
        EXPECT_EQ(plan->isRollbackPossible(), c.possible);
        EXPECT_EQ(moveSum, c.possible ? 1000u : 0u) << "the sums fall with the rollback";
        EXPECT_EQ(dynamic_cast<DeleteRemovalPolicy*>(plan->policyFor(feature).get()) == nullptr, c.possible)
                << "the files go aside exactly when the update can be rolled back";
        const std::string journal = rollback + "/" + (c.earlierJournal ? c.earlierJournal : "moved.lst");
        EXPECT_EQ(device.exists(journal), c.earlierJournal != nullptr) << "an earlier journal stays";
        plan.reset();
        EXPECT_EQ(device.exists(journal), c.earlierJournal != nullptr);
    }
}

TEST_F(UpdatePlanTest, MovesAsideWithAJournalAndMovesBackByteForByte)
{
    auto gone = installed(u"gone", 3, ITEM_DOWNLOAD);
    auto kept = installed(u"kept", 1, ITEM_ARCHIVE_ENTRY);
    const std::string before0 = device.read("Program Files/App/a/b/gone-0.dll");
    auto plan = build({gone, kept});
    ASSERT_TRUE(plan->isRollbackPossible());
    removeAll(*plan, {gone, kept});

    // Folders <TARGETDIR>, a and b come first, so the files are the items 3, 4 and 5.
    EXPECT_EQ(device.read(rollback + "/3-gone-0.dll"), before0);
    EXPECT_TRUE(device.exists(rollback + "/5-gone-2.dll"));
    EXPECT_FALSE(device.exists("Program Files/App/a/b/gone-0.dll"));
    EXPECT_FALSE(device.exists("Program Files/App/a/b/kept-0.dll")) << "a feature in the payload is deleted";
    EXPECT_EQ(device.read(rollback + "/moved.lst"), "*\tFeature/gone\t\t\r\n"
                                                    "3-gone-0.dll\t\\Program Files\\App\\a\\b\\gone-0.dll\r\n"
                                                    "4-gone-1.dll\t\\Program Files\\App\\a\\b\\gone-1.dll\r\n"
                                                    "5-gone-2.dll\t\\Program Files\\App\\a\\b\\gone-2.dll\r\n");

    UpdatePlan::FeatureList toCopy, toMoveBack;
    std::uint64_t copySum = 0, moveBackSum = 0;
    EXPECT_FALSE(plan->isRollbackRunning());
    plan->splitForRollback(toCopy, toMoveBack, copySum, moveBackSum);
    EXPECT_TRUE(plan->isRollbackRunning());
    EXPECT_EQ(toMoveBack, UpdatePlan::FeatureList {gone});
    EXPECT_EQ(toCopy, UpdatePlan::FeatureList {kept});
    EXPECT_EQ(moveBackSum, 1000u);
    auto policy = plan->policyFor(gone);
    EXPECT_NE(dynamic_cast<DeleteRemovalPolicy*>(policy.get()), nullptr) << "a running rollback only deletes";

    const auto registrar = std::make_shared<RecordingRegistrar>();
    plan->setRegistrar(registrar);
    EXPECT_TRUE(plan->restoreSetupFiles());
    EXPECT_EQ(
            registrar->calls,
            (std::vector<std::string> {"folder <TARGETDIR>", "folder a", "folder b", "Program Files/App/a/b/gone-0.dll",
                                       "Program Files/App/a/b/gone-1.dll", "Program Files/App/a/b/gone-2.dll"}))
            << "each folder and each file that came back is registered again";
    EXPECT_EQ(device.read("Program Files/App/a/b/gone-0.dll"), before0);
    EXPECT_EQ(device.read("Program Files/App/a/b/gone-2.dll"), sampleText(102, 3));
    EXPECT_FALSE(device.exists(rollback + "/moved.lst")) << "the journal goes once everything is back";
    plan.reset();
    EXPECT_FALSE(device.exists(rollback)) << "an empty rollback folder is removed";
}

TEST_F(UpdatePlanTest, ReleasedWithoutARollbackItDiscardsWhatItKept)
{
    auto gone = installed(u"gone", 2, ITEM_DOWNLOAD);
    const std::string target = relativeHostPath(run.getTargetInstallFolder());
    device.write(target + "/setup.exe", "old exe");
    device.write(target + "/setup.kxres", "old payload");
    auto plan = build({gone});
    plan->keepSetupFiles();
    EXPECT_EQ(device.read(rollback + "/setup.exe"), "old exe");
    removeAll(*plan, {gone});
    EXPECT_TRUE(device.exists(rollback + "/3-gone-0.dll"));
    plan->setOutcomeRecorded();
    plan.reset();
    EXPECT_FALSE(device.exists(rollback));
    EXPECT_EQ(device.read(target + "/setup.kxres"), "old payload");
}

// A run that ends without writing its installed log (its downloads failed, no rollback ran) still
// lists the old features there: the next run needs the journal and what it names to put them back.
TEST_F(UpdatePlanTest, ReleasedBeforeItsOutcomeIsRecordedItKeepsTheJournalForTheNextRun)
{
    auto gone = installed(u"gone", 1, ITEM_DOWNLOAD);
    auto replaced = installed(u"replaced", 2, ITEM_ARCHIVE_ENTRY);
    auto removed = installed(u"removed", 1, ITEM_ARCHIVE_ENTRY);
    const std::string target = relativeHostPath(run.getTargetInstallFolder());
    device.write(target + "/setup.exe", "old exe");
    // The update's project names the replaced feature anew.
    auto newRoot = Feature::create(u"Feature");
    auto newVersion = Feature::create(u"replaced");
    newRoot->addSubFeature(newVersion);
    auto plan = std::make_shared<UpdatePlan>(run);
    std::uint64_t keep = 0, move = 0;
    plan->build({newVersion}, {gone, replaced, removed}, keep, move);
    plan->keepSetupFiles();
    removeAll(*plan, {gone, replaced, removed});
    plan.reset();

    // The features are removed in the set's order, so the lines are compared as a set.
    std::string journal = device.read(rollback + "/moved.lst");
    std::multiset<std::string> lines;
    for (size_t end; (end = journal.find("\r\n")) != std::string::npos; journal.erase(0, end + 2))
        lines.insert(journal.substr(0, end));
    EXPECT_EQ(lines, (std::multiset<std::string> {"*\tFeature/gone\t\t",
                                                  "3-gone-0.dll\t\\Program Files\\App\\a\\b\\gone-0.dll",
                                                  "-\tFeature/replaced\t\t"}))
            << "a replaced feature is named before its files are deleted; a removed one is not";
    EXPECT_FALSE(device.exists("Program Files/App/a/b/replaced-0.dll"));
    EXPECT_EQ(device.read(rollback + "/3-gone-0.dll"), sampleText(100, 1)) << "the moved file stays aside";
    EXPECT_FALSE(device.exists(rollback + "/setup.exe")) << "the installer's copy is only a copy";
}

TEST_F(UpdatePlanTest, AFailedMoveBackKeepsTheCopyAndTheJournal)
{
    auto gone = installed(u"gone", 1, ITEM_DOWNLOAD);
    const std::string target = relativeHostPath(run.getTargetInstallFolder());
    device.write(target + "/setup.exe", "old exe");
    auto plan = build({gone});
    plan->keepSetupFiles();
    removeAll(*plan, {gone});
    // Folders now stand where both files must come back, so neither move can succeed.
    std::filesystem::remove(device.host(target + "/setup.exe"));
    device.write(target + "/setup.exe/inside", "x");
    device.write("Program Files/App/a/b/gone-0.dll/inside", "x");
    UpdatePlan::FeatureList toCopy, toMoveBack;
    std::uint64_t copySum = 0, moveBackSum = 0;
    plan->splitForRollback(toCopy, toMoveBack, copySum, moveBackSum);
    EXPECT_FALSE(plan->restoreSetupFiles());
    plan.reset();
    EXPECT_EQ(device.read(rollback + "/setup.exe"), "old exe") << "the only copy of the old installer stays";
    EXPECT_EQ(device.read(rollback + "/3-gone-0.dll"), sampleText(100, 1));
    EXPECT_TRUE(device.exists(rollback + "/moved.lst"));
}
