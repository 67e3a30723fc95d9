// Rating folders for the newer installer's copy by free space and writability, choosing among the
// device's folders, and starting the copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxcore/DeviceFixture.h"
#include "kxinstlogic/LogCapture.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/update/InstallerCopy.h"

namespace {

// Checks how the controller judges a folder as a home for a copy of the installer, how it picks
// such a folder, and what it records when the copy cannot start. A test first puts a free-space
// figure into the device profile, then asks the controller, which works on that device through a
// LocalHal. Each rating depends on the figure written last, so the profile has to be set before
// the call.
constexpr std::uint64_t kMB = 1000000;

class InstallerCopyTest : public ::testing::Test {
protected:
    // Writes a [DiskSpace] section with one entry, so a later call in the same test changes what
    // the next rating sees.
    void space(const std::string& folder, std::uint64_t freeBytes)
    {
        device.profile("[DiskSpace]\n" + folder + "=" + std::to_string(freeBytes) + ",4000000000\n");
    }

    DeviceFixture device;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    InstallerController controller {hal, hal};
};

TEST_F(InstallerCopyTest, RatesAFolderByFreeSpaceAndWritability)
{
    device.makeFolder(u"\\Card");
    device.write(u"\\Card\\file", "x");
    // A size of 20 MB less 10000 bytes leaves only 10000 free, under the 16384-byte margin, while
    // 20 MB less 16384 just passes as tight. For 15 MB the step to suitable lies near 37.5 MB,
    // between the 30 and 40 MB rows.
    struct Case {
        const char* what;
        const char16_t* folder;
        std::uint64_t freeBytes;
        std::uint64_t size;
        int rating;
    } cases[] = {
            {"the 16384-byte margin counts", u"\\Card", 20 * kMB, 20 * kMB - 10000, STORAGE_TOO_SMALL},
            {"exactly the margin", u"\\Card", 20 * kMB, 20 * kMB - 16384, STORAGE_TIGHT},
            {"less than 2.5 times", u"\\Card", 30 * kMB, 15 * kMB, STORAGE_TIGHT},
            {"2.5 times", u"\\Card", 40 * kMB, 15 * kMB, STORAGE_SUITABLE},
            {"a file is no folder to write into", u"\\Card\\file", 40 * kMB, 15 * kMB, STORAGE_NOT_WRITABLE},
            {"no storage information for a missing folder", u"\\Card\\missing", 40 * kMB, 15 * kMB, STORAGE_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        space("\\Card", c.freeBytes);
        EXPECT_EQ(controller.rateStorage(c.folder, c.size), c.rating);
        // Whatever the result, a rating may leave no testInstaller entry behind in the folder.
        EXPECT_FALSE(device.exists(u"\\Card\\testInstaller"));
    }
}

TEST_F(InstallerCopyTest, ChoosesTheRootWhenItSuitsAndReportsTheBestTryOtherwise)
{
    CString folder;
    int rating = -1;
    space("\\", 100 * kMB);
    EXPECT_TRUE(controller.chooseInstallerLocation(10 * kMB, folder, rating));
    EXPECT_EQ(folder, CString(u"/"));
    EXPECT_EQ(rating, STORAGE_SUITABLE);

    // With 1 MB free for 10 MB the choice fails, yet folder and rating are still filled in, so a
    // caller can say what was tried.
    space("\\", 1 * kMB);
    EXPECT_FALSE(controller.chooseInstallerLocation(10 * kMB, folder, rating));
    EXPECT_EQ(folder, CString(u"/"));
    EXPECT_EQ(rating, STORAGE_TOO_SMALL);
}

TEST_F(InstallerCopyTest, AFailedLaunchIsRecordedWithTheStartsError)
{
    LogCapture log;
    // The folder \missing does not exist, so the start ends with Windows error 3, path not found.
    controller.setSelfUpdate(u"http://127.0.0.1/new.exe", 10, u"\\missing\\new.exe");
    EXPECT_FALSE(controller.launchInstallerCopy());
    EXPECT_TRUE(controller.hasCopyLaunchFailed());
    EXPECT_TRUE(log.has("The installer copy \\missing\\new.exe could not be started (error 3)"));
}

}  // namespace
