// What the package cache's answers do to an update run: kept packages land in the packages folder
// with the payload's stored bytes, a dropped rollback leaves the plan without one, and the cache
// hears of every changed feature whose package file the plan keeps.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/PlannedSteps.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/NoPackageCache.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"

namespace {

// A cache with fixed answers that notes what it was told.
class AnsweringCache : public NoPackageCache {
public:
    // keep becomes the return value of planPackages, drop the value it hands back through
    // dropRollback; both stay fixed for the run.
    AnsweringCache(InstallerController& controller, bool keep, bool drop)
        : NoPackageCache(controller), keep_(keep), drop_(drop)
    {
    }
    // Each call appends both sums, so the test's comparison with {700, 0} also fails if the run
    // asks twice or not at all.
    bool planPackages(std::uint64_t keepSum, std::uint64_t moveSum, bool& dropRollback) override
    {
        sums.push_back(keepSum);
        sums.push_back(moveSum);
        dropRollback = drop_;
        return keep_;
    }
    void onKeptPackage(const std::shared_ptr<Feature>& feature, const CString& path) override
    {
        // The feature's name gets a leading separator so that it passes through relativeHostPath
        // like a device path; the entry for "Old" then reads "Old Packages/old.lzma".
        kept.push_back(relativeHostPath(u"/" + feature->getName()) + " " + relativeHostPath(path));
    }
    std::vector<std::uint64_t> sums;
    std::vector<std::string> kept;

private:
    bool keep_;
    bool drop_;
};

}  // namespace

TEST(PackageCacheRun, TheCachesAnswersDecideKeptPackagesAndRollback)
{
    struct Case {
        const char* name;
        bool keep;
        bool drop;
    } cases[] = {
            {"nothing kept", false, false},
            {"packages kept", true, false},
            {"rollback dropped", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveDevice device;
        const auto product = device.host("product");
        writeHostFile(product / "tree/app.dll", sampleText(4000, 5));
        writeHostFile(product / "payload.txt", "package Feature/Main lzma\n  folder <TARGETDIR> tree\n");
        // The builder packs the tree under the entry Feature/Main, the name by which the item map
        // and the final comparison find it.
        ASSERT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
        PayloadArchive archive(device.hal);
        int error = 0;
        ASSERT_TRUE(archive.open(u"\\setup.kxres", error));

        InstallerController controller(device.hal, device.hal);
        auto root = Feature::create(u"Feature");
        auto main = Feature::create(u"Main");
        auto old = Feature::create(u"Old");
        root->addSubFeature(main);
        root->addSubFeature(old);
        main->setRequiredSpace(4000);
        old->setRequiredSpace(700);
        controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        // Old comes from a package file on the device, unlike Main, which comes from the payload.
        // Its 700 bytes are the first sum the cache is expected to hear.
        controller.getItemMap().addItem(*old, ITEM_PACKAGE_FILE, u"\\Packages\\old.lzma", 700);
        auto log = std::make_shared<InstalledLog>();
        log->setInstallerVersion(VersionNumber(CString(u"5.1")));
        // The log lists Old as installed, which makes the run an update that has something to
        // remove.
        log->addFeature(old);
        controller.setInstalledLog(log);
        controller.setWizardMode(WIZARD_MODE_UPDATE);
        controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
        auto cache = std::make_unique<AnsweringCache>(controller, c.keep, c.drop);
        // The reference is taken before the move, because the pointer is empty afterwards; it
        // stays valid only while the controller keeps this cache.
        AnsweringCache& answers = *cache;
        // The cache has to be in place before the process is constructed, since its answers are
        // checked before start().
        controller.setPackageCache(std::move(cache));

        PlannedSteps steps;
        steps.install = {main};
        steps.uninstall = {old};
        InstallationTestListener listener;
        InstallationProcess process(controller, archive, &listener, steps);
        // 700 is the sum to keep and 0 the sum to move, in the order planPackages notes them.
        EXPECT_EQ(answers.sums, (std::vector<std::uint64_t> {700, 0})) << "the changed package file's bytes";
        EXPECT_EQ(process.getUpdatePlan()->isRollbackPossible(), !c.drop);
        // Expected in every case, so the cache hears of Old's package even when it answered that
        // nothing is to be kept.
        EXPECT_EQ(answers.kept, std::vector<std::string> {"Old Packages/old.lzma"});
        process.start();
        // The state and the packages folder are read only after the run has ended.
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);

        const auto packages = device.host(relativeHostPath(controller.getPackagesFolder()));
        std::vector<std::filesystem::path> files;
        // The folder may be missing when nothing is kept, and iterating over a missing folder
        // would throw.
        if (std::filesystem::exists(packages))
            for (const auto& entry : std::filesystem::directory_iterator(packages))
                files.push_back(entry.path());
        // This has to stop the test on a mismatch, because files.front() below needs an element.
        ASSERT_EQ(files.size(), c.keep ? 1u : 0u);
        if (c.keep) {
            std::vector<std::uint8_t> stored;
            std::uint64_t size = 0;
            std::uint32_t method = 0;
            // The raw copy gives the entry as it is stored, still packed with lzma, so a kept file
            // holding the 4000 unpacked bytes would not match.
            ASSERT_TRUE(archive.copyEntryRawToBuffer(u"Feature/Main", stored, size, method));
            EXPECT_EQ(TempDeviceRoot::readHost(files.front()), std::string(stored.begin(), stored.end()))
                    << "the payload's stored bytes, unchanged";
        }
    }
}
