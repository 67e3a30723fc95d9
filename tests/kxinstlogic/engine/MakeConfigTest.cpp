// A make_config run records the user's choices into the named file when it is made, and says in
// its result whether the file was written.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/AdminData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

// Runs one construction of InstallationProcess per case and then reads the install result from the
// controller. Neither start() nor join() is called, so whatever is recorded must be recorded by
// the constructor. Where the result is 0, the named file is loaded back through AdminData and must
// give the base folder that the controller held.
TEST(MakeConfig, TheRunRecordsTheChoicesOrSaysTheFileWasNotWritten)
{
    const struct {
        const char* name;
        int mode;
        const char16_t* file;
        bool blocked;  // a folder stands where the file goes
        int result;
    } cases[] = {
            {"recorded", CONFIG_MODE_MAKE, u"\\choices.xml", false, 0},
            {"not writable", CONFIG_MODE_MAKE, u"\\choices.xml", true, 1},
            {"replayed, not recorded", CONFIG_MODE_USE, u"\\choices.xml", false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveDevice device;
        // A folder at the file's own path keeps a file of that name from being created there,
        // which forces the result 1.
        if (c.blocked)
            device.makeFolder(c.file);
        InstallerOptions options;
        options.configMode = c.mode;
        options.configFile = c.file;
        InstallerController controller(options, device.hal, device.hal);
        // 7 is neither outcome of a recording, so 0 or 1 afterwards was set by the run, and a 7
        // that survives shows that CONFIG_MODE_USE left the result alone.
        controller.setInstallResult(7);
        controller.getPathContext().setBaseFolder(u"\\Program Files\\Field App");
        PayloadArchive archive(device.hal);
        InstallationSteps steps;
        InstallationProcess process(controller, archive, nullptr, steps);
        EXPECT_EQ(controller.getInstallResult(), c.result);
        if (c.result != 0)
            continue;
        AdminData saved(device.hal);
        bool invalid = false;
        ASSERT_TRUE(saved.load(c.file, invalid));
        EXPECT_EQ(saved.getTargetFolder(), u"\\Program Files\\Field App");
    }
}
