// The desktop's installer tools as the device emulation knows them: "msiexec.exe" and
// "RegAsm.exe" do no work of their own. The platform records each start with its command line in
// "processes.log"; the stand-in only exits, with the code the device profile gives:
//   [DeviceTools]  MsiexecExitCode=0  RegAsmExitCode=0   (0 to 255, what a process status holds)
#pragma once

#include <string>
#include <vector>

namespace devicetool {

int runMsiexec(const std::vector<std::u16string>& args);
int runRegAsm(const std::vector<std::u16string>& args);

}  // namespace devicetool
