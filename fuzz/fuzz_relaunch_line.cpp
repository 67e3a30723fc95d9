// The relaunch command line: whatever line a run was started with, the line the controller
// writes to start the installer again reads back to the same options it carries. The input is
// UTF-16LE text, parsed as the installer's command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/controller/CommandLineOptions.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

// Parses the input into options, has a controller turn them into a relaunch line, parses that line
// and aborts if it is refused or the carried options differ. Input that the first parse refuses
// ends the run early. The device root, log folder and g_hal are set up once before the first
// input, and each controller then shares that one g_hal.
std::shared_ptr<LocalHal> g_hal;

// The options a relaunch line carries.
bool sameCarriedOptions(const InstallerOptions& a, const InstallerOptions& b)
{
    // Without a configFile the mode counts as CONFIG_MODE_NONE, so two records with different
    // configMode values and no file still match.
    const auto configOf = [](const InstallerOptions& o) {
        return o.configFile.IsEmpty() ? CONFIG_MODE_NONE : o.configMode;
    };
    // A dependent setting is compared only when its switch is on in a; the switch was compared
    // first, so b has it on too. With createBackup off in both, differing createBackupFirst values
    // are ignored.
    return a.updateMode == b.updateMode && a.forMobile == b.forMobile && a.uninstallMode == b.uninstallMode &&
           a.createBackup == b.createBackup &&
           (!a.createBackup ||
            (a.createBackupFirst == b.createBackupFirst && a.createBackupSecond == b.createBackupSecond)) &&
           a.liveUpdateUrl == b.liveUpdateUrl && configOf(a) == configOf(b) &&
           (configOf(a) == CONFIG_MODE_NONE || a.configFile == b.configFile) && a.silent == b.silent &&
           a.checkForUpdates == b.checkForUpdates && (!a.checkForUpdates || a.updateInfoFolder == b.updateInfoFolder) &&
           a.dontRemoveOrigInstaller == b.dontRemoveOrigInstaller && a.purgeSharedData == b.purgeSharedData &&
           a.showMessageForDebug == b.showMessageForDebug && a.emptyInstaller == b.emptyInstaller &&
           (!a.emptyInstaller || a.emptyInstallerPath == b.emptyInstallerPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path root = makeFuzzDeviceRoot("kx-fuzz-relaunch");
    std::filesystem::create_directories(root / "logs");
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    g_hal = std::make_shared<LocalHal>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // An odd last byte is dropped: 5 bytes give 2 units, so data[2 * i + 1] stays inside the
    // input.
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    InstallerOptions options;
    CString payload;
    if (!ParseOptions(CString(text), options, payload))
        return 0;
    InstallerController controller(options, g_hal, g_hal);
    const CString line = controller.getRelaunchCommandLine(CString());
    InstallerOptions readBack;
    CString readPayload;
    if (!ParseOptions(line, readBack, readPayload) || !sameCarriedOptions(options, readBack))
        std::abort();
    return 0;
}
