/*
 * Answers each tool start with an exit code from the "DeviceTools" section of the device profile;
 * the arguments are ignored and nothing is installed or registered.
 */
#include "platform/tools/devicetool/DesktopTools.h"

#include "platform/os/device/DeviceProfile.h"

namespace devicetool {

namespace {

int profileExitCode(const char* key)
{
    return static_cast<int>(platform::profileInt("DeviceTools", key, 0, 0, 255));
}

}  // namespace

int runMsiexec(const std::vector<std::u16string>&)
{
    return profileExitCode("MsiexecExitCode");
}

int runRegAsm(const std::vector<std::u16string>&)
{
    return profileExitCode("RegAsmExitCode");
}

}  // namespace devicetool
