// Failed updates on an emulated device: a file held open, a full card or a damaged package stop
// the copy, the user agrees to the rollback, and the device is back as it was before the update,
// byte for byte; a package that the rollback itself needs and cannot copy makes it fail.
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"

namespace {

// Names the old features to remove in the install plan; the run removes them with its own steps.
class UpdateSteps : public InstallationSteps {
public:
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                            std::set<std::shared_ptr<Feature>>& toUninstall) override
    {
        toInstall = services_->getSelectedFeatures();
        toUninstall = removed;
    }
    // The card fills up between the plan and the copy, when a profile is given for that moment.
    void fireEvent(const CString& name) override
    {
        if (name == u"INSTALL-UNINST" && !profileAtCopy.empty())
            device->profile(profileAtCopy);
    }

    // Notes for each removal whether the plan then answers "delete" for every feature it holds.
    bool uninstallFeatures() override
    {
        bool deletesOnly = true;
        if (const auto plan = services_->getUpdatePlan())
            for (const auto& [feature, entry] : plan->getEntries())
                if (!dynamic_cast<DeleteRemovalPolicy*>(plan->policyFor(feature).get()))
                    deletesOnly = false;
        removalDeletesOnly.push_back(deletesOnly);
        return InstallationSteps::uninstallFeatures();
    }

    std::set<std::shared_ptr<Feature>> removed;
    const ArchiveDevice* device = nullptr;
    std::string profileAtCopy;
    std::vector<bool> removalDeletesOnly;
};

// The rollback's own lines of the log, framed ones included, in order.
std::vector<std::string> rollbackLines(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log.lines())
        if (const auto at = line.find("Rollback");
            at != std::string::npos && line.find("Rollback:") == std::string::npos)
            lines.push_back(line.substr(at));
    return lines;
}

// The PC installer's copy lies in the deployment folder on the input side, which this emulation
// shares with the target; it is written anew by every run and is no part of the target's rollback.
DeviceSnapshotOptions withoutLogFiles(const InstallerController& controller)
{
    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\.device\\profile.ini", controller.getDeploymentFolder().str()};
    return options;
}

class RollbackRun : public ::testing::Test {
protected:
    RollbackRun()
    {
        writeHostFile(product / "tree/bin/new.dll", sampleText(300000, 4));
        writeHostFile(product / "payload.txt", "package Feature/Extra lzma\n"
                                               "  folder <TARGETDIR> tree\n"
                                               "package Feature/Kept lzma\n"
                                               "  folder <TARGETDIR> tree\n");
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);

        controller.setWizardMode(WIZARD_MODE_UPDATE);
        log->setInstallerVersion(VersionNumber(CString(u"5.1")));
        controller.setInstalledLog(log);
        controller.getPathContext().setBaseFolder(u"\\Storage Card\\App");
        device.mkdir("Storage Card");
        for (const auto& feature : {gone, extra, kept})
            root->addSubFeature(feature);
        steps.device = &device;

        // Installed before the update: "Gone", which only a download could bring back.
        auto docs = FileList::create(u"docs");
        targetFolderOf(*gone)->addChild(docs);
        for (const char16_t* name : {u"a.txt", u"b.txt"})
            docs->addChild(FileComponent::create(name));
        gone->setRequiredSpace(2000);
        log->addFeature(gone);
        controller.getItemMap().addItem(*gone, ITEM_DOWNLOAD, u"http://updates.invalid/gone", 2000);
        device.write("Storage Card/App/docs/a.txt", sampleText(1000, 7));
        device.write("Storage Card/App/docs/b.txt", sampleText(1000, 8));
        device.mkdir(relativeHostPath(controller.getTargetInstallFolder()));
        blockTimingFiles();
        steps.removed = {gone};
    }

    // A file where the copy timing's folder would go spares each run its 10 MB of timing files;
    // the time estimate is not under test here.
    void blockTimingFiles() const { device.write("Storage Card/App/_kx_tm", ""); }

    void install(const std::shared_ptr<Feature>& feature, std::uint64_t space)
    {
        feature->setRequiredSpace(space);
        controller.getSelectedFeatures().insert(feature);
        controller.getItemMap().addItem(*feature, ITEM_ARCHIVE_ENTRY, feature->getEntryPath(), 1);
    }

    // Runs the update with the user agreeing to the rollback.
    void runUpdate()
    {
        int error = 0;
        ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
        listener.rollbackAnswer = true;
        InstallationProcess process(controller, archive, &listener, steps);
        ASSERT_TRUE(process.getUpdatePlan() && process.getUpdatePlan()->isRollbackPossible());
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Failed);
    }

    void damage(const char* entry) { damageEntry(device, "setup.kxres", entry); }

    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.hal};
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<InstalledLog> log = std::make_shared<InstalledLog>();
    std::shared_ptr<Feature> root = Feature::create(u"Feature");
    std::shared_ptr<Feature> gone = Feature::create(u"Gone");
    std::shared_ptr<Feature> extra = Feature::create(u"Extra");
    std::shared_ptr<Feature> kept = Feature::create(u"Kept");
    UpdateSteps steps;
    InstallationTestListener listener;
};

}  // namespace

TEST_F(RollbackRun, AFailedUpdateIsRolledBackByteForByte)
{
    const char* const kinds[] = {"held open", "full card", "damaged package"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string name = kind;
        HANDLE held = INVALID_HANDLE_VALUE;
        device.profile("");
        steps.profileAtCopy.clear();
        if (name == "held open") {
            install(extra, 300000);
            device.write("Storage Card/App/bin/new.dll", "a file that another program holds");
            held = CreateFileW(u"\\Storage Card\\App\\bin\\new.dll", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else if (name == "full card") {
            // Room for the plan's reserve, then a card that another program filled.
            device.profile("[DiskSpace]\n\\Storage Card=" + std::to_string(UpdatePlan::kSpaceReserve + 400000) +
                           ",99999999999\n");
            steps.profileAtCopy = "[DiskSpace]\n\\Storage Card=1000,99999999999\n";
            install(extra, 300000);
        } else {
            damage("Feature/Extra");
            install(extra, 300000);
        }
        const DeviceSnapshot before = DeviceSnapshot::take(withoutLogFiles(controller));
        std::vector<BYTE> logBefore, logAfter;
        controller.getInstalledLog()->writeXml(logBefore);
        LogCapture log;
        steps.removalDeletesOnly.clear();
        runUpdate();
        EXPECT_EQ(steps.removalDeletesOnly, (std::vector<bool> {false, true}))
                << "the update moves \"Gone\" aside; the rollback removes the new files with the plan answering \"delete\"";
        controller.getInstalledLog()->writeXml(logAfter);
        EXPECT_EQ(logAfter, logBefore) << "the installed log lists the removed feature again";
        EXPECT_EQ(rollbackLines(log),
                  (std::vector<std::string> {"Rollback started", "Rollback - New files removed",
                                             "Rollback - Contents files restored", "Rollback - Packages files restored",
                                             "Rollback prcoedure completed"}));
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultRolledBack);
        EXPECT_TRUE(listener.saw("rollbackStarted"));
        EXPECT_DEVICE_UNCHANGED(before);
        EXPECT_EQ(device.read("Storage Card/App/docs/a.txt"), sampleText(1000, 7));
        controller.getSelectedFeatures().clear();
        std::filesystem::remove_all(device.host("Storage Card/App/bin"));
    }
}

TEST_F(RollbackRun, APackageTheRollbackCannotCopyFailsIt)
{
    // "Kept" was installed too and comes back from the payload, whose entry is damaged.
    log->addFeature(kept);
    controller.getItemMap().addItem(*kept, ITEM_ARCHIVE_ENTRY, u"Feature/Kept", 1);
    steps.removed = {gone, kept};
    damage("Feature/Kept");
    damage("Feature/Extra");
    install(extra, 300000);
    LogCapture log;
    runUpdate();
    EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultRollbackFailed);
    const auto lines = rollbackLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Rollback - Failed to restore packages files", 0), 0u)
            << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "Rollback prcoedure completed");
    EXPECT_EQ(device.read("Storage Card/App/docs/b.txt"), sampleText(1000, 8)) << "the moved files came back";
}

// An update killed (SIGKILL, in a forked child) after each of its 30 moves, aside or back: every
// file it moved aside is at its place or named in the journal, and the next update leaves the named
// files alone and installs its feature byte for byte.
TEST_F(RollbackRun, AKilledUpdateLosesNoFileAndTheNextOneCompletes)
{
    auto docs = targetFolderOf(*gone)->getChild(0);
    std::map<std::string, std::string> original {{"a.txt", sampleText(1000, 7)}, {"b.txt", sampleText(1000, 8)}};
    for (int i = 0; i < 13; ++i) {
        const std::string name = "c" + std::to_string(i) + ".txt";
        docs->addChild(FileComponent::create(CString(std::u16string(name.begin(), name.end()).c_str())));
        original[name] = sampleText(50 + i, 20 + i);
    }
    damage("Feature/Kept");
    install(extra, 300000);
    controller.getSelectedFeatures().clear();
    const std::string rollback = relativeHostPath(controller.getTargetInstallFolder()) + "/Rollback";
    int error = 0;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));

    // 15 files go aside when the update removes "Gone", and come back when its copy fails.
    for (int killAfter = 1; killAfter <= 30; ++killAfter) {
        SCOPED_TRACE(killAfter);
        std::filesystem::remove_all(device.host("Storage Card/App"));
        std::filesystem::remove_all(device.host(rollback));
        for (const auto& [name, bytes] : original)
            device.write("Storage Card/App/docs/" + name, bytes);
        blockTimingFiles();
        log = std::make_shared<InstalledLog>();
        log->setInstallerVersion(VersionNumber(CString(u"5.1")));
        log->addFeature(gone);
        controller.setInstalledLog(log);

        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            install(kept, 300000);
            listener.rollbackAnswer = true;
            InstallationProcess process(controller, archive, &listener, steps);
            int moves = 0;
            if (process.getUpdatePlan())
                process.getUpdatePlan()->setMoveObserver([&] {
                    if (++moves == killAfter)
                        raise(SIGKILL);
                });
            process.start();
            process.join();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // The journal's lines: moved-aside name, a tab, the original device path.
        const std::string journal = device.read(rollback + "/moved.lst");
        std::map<std::string, std::string> movedNameOf;
        std::istringstream lines(journal);
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            ASSERT_TRUE(tab != std::string::npos && line.back() == '\r') << line;
            const std::string path = line.substr(tab + 1, line.size() - tab - 2);
            movedNameOf[path.substr(path.find_last_of('\\') + 1)] = line.substr(0, tab);
        }
        std::map<std::string, std::string> listed;
        for (const auto& [name, bytes] : original) {
            if (device.exists("Storage Card/App/docs/" + name)) {
                EXPECT_EQ(device.read("Storage Card/App/docs/" + name), bytes) << name;
                continue;
            }
            ASSERT_TRUE(movedNameOf.count(name)) << name << " is neither in place nor listed";
            EXPECT_EQ(device.read(rollback + "/" + movedNameOf[name]), bytes) << name;
            listed[movedNameOf[name]] = bytes;
        }

        // The next update: no rollback and the listed files untouched by its removal. Every fifth
        // time it runs to its end (a whole run takes a few hundred ms) and installs byte for byte.
        controller.getSelectedFeatures() = {extra};
        InstallationTestListener next;
        InstallationProcess process(controller, archive, &next, steps);
        EXPECT_FALSE(process.getUpdatePlan()->isRollbackPossible());
        if (killAfter % 5 == 0) {
            process.start();
            process.join();
            EXPECT_EQ(process.getState(), InstallationProcess::Done);
            EXPECT_EQ(device.read("Storage Card/App/bin/new.dll"), sampleText(300000, 4));
        } else {
            EXPECT_TRUE(steps.uninstallFeatures());
        }
        for (const auto& [name, bytes] : original)
            EXPECT_FALSE(device.exists("Storage Card/App/docs/" + name)) << "the update removed " << name;
        for (const auto& [name, bytes] : listed)
            EXPECT_EQ(device.read(rollback + "/" + name), bytes) << name;
        controller.getSelectedFeatures().clear();
    }
}
