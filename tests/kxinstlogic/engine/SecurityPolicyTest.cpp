// The security policy of the first platform is relaxed for the installation and put back after
// it: only when it is stored as exactly 0, and only on that platform.
#include <optional>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

// Runs a whole installation for each table row and compares one registry value at two moments:
// when the run fires its INSTALL-REDIST event and after the run has been joined. One helper seeds
// the value, the other reads it, and the observing steps object carries the reading taken during
// the run out to the assertions. A missing value is kept apart from a stored 0 throughout.
const CString kKey = u"\\Security\\Policies\\Policies";
const CString kValue = u"0000101A";

// Empty when the key cannot be opened and also when the query fails; a caller cannot tell the two
// apart.
std::optional<DWORD> readPolicyValue(HalInterface& hal)
{
    HalRegKey key = 0;
    if (!hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, kKey, 0, 0, key))
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    const bool read = hal.regQueryValue(key, kValue, type, reinterpret_cast<BYTE*>(&value), size);
    hal.regCloseKey(key);
    return read ? std::optional<DWORD>(value) : std::nullopt;
}

// The ASSERT macros need a void function, and a failure leaves only this helper, not the test that
// called it.
void writePolicyValue(HalInterface& hal, DWORD value)
{
    HalRegKey key = 0;
    ASSERT_TRUE(hal.regCreateKey(HAL_HKEY_LOCAL_MACHINE, kKey, 0, key));
    ASSERT_TRUE(hal.regSetValue(key, kValue, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)));
    hal.regCloseKey(key);
}

// Reads the policy while the installation runs.
class PolicyObservingSteps : public InstallationSteps {
public:
    explicit PolicyObservingSteps(HalInterface& hal) : hal_(hal) { }
    void fireEvent(const CString& name) override
    {
        // If the event never came, `during` would stay empty and the rows with a stored value
        // would fail.
        if (name == u"INSTALL-REDIST")
            during = readPolicyValue(hal_);
    }
    std::optional<DWORD> during;

private:
    HalInterface& hal_;
};

}  // namespace

TEST(SecurityPolicy, RelaxedDuringTheInstallationOnlyFromZeroOnTheFirstPlatform)
{
    // A stored 0 on PLATFORM_WM6 must read 1 during the run and 0 after it, while a stored 7 reads
    // 7 both times.
    const struct {
        PlatformId platform;
        std::optional<DWORD> stored, during, after;
    } cases[] = {
            {PLATFORM_WM6, 0u, 1u, 0u},     {PLATFORM_WM6, 1u, 1u, 1u},
            {PLATFORM_WM6, 7u, 7u, 7u},     {PLATFORM_WM6, std::nullopt, std::nullopt, std::nullopt},
            {PLATFORM_K7WINCE, 0u, 0u, 0u},
    };
    for (const auto& c : cases) {
        // The 99 only marks an absent value in the trace; no row stores it.
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " stored " << c.stored.value_or(99));
        ArchiveDevice device;
        if (c.stored)
            writePolicyValue(*device.hal, *c.stored);
        InstallerController controller(device.hal, device.hal);
        controller.setTargetPlatform(c.platform);
        controller.setWizardMode(WIZARD_MODE_UPDATE);
        controller.setInstalledLog(std::make_shared<InstalledLog>());
        controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
        PayloadArchive archive(device.hal);
        PolicyObservingSteps steps(*device.hal);
        {
            // The block destroys the process before the checks, so both readings are compared
            // after join and the destructor are done.
            InstallationProcess process(controller, archive, nullptr, steps);
            process.start();
            process.join();
        }
        EXPECT_EQ(steps.during, c.during);
        EXPECT_EQ(readPolicyValue(*device.hal), c.after);
    }
}
