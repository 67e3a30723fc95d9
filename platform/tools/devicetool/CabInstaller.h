// The device's CAB installer ("wceload.exe"): "/noui <CAB path>", the path quoted or not.
// Extracts the CAB into a temporary host folder, reads its "_setup.xml" and places or deletes
// the files it names under the device root. Exit code 0, or 1 when anything fails, in which case
// every change made so far is undone. An uninstaller CAB that deletes "kx_uninst_done.txt" has
// that file deleted last, once every other change is in place: whoever watches it then knows
// that the earlier installation is gone.
#pragma once

#include <string>
#include <vector>

namespace devicetool {

int runCabInstaller(const std::vector<std::u16string>& args);

}  // namespace devicetool
