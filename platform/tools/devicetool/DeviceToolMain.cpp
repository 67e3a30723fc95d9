// The helper program behind the device's own tools. CreateProcessW starts it as
// "kxdevicetool <mode> <the tool's arguments>" with the device root in KX_DEVICE_ROOT.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tools/devicetool/CabInstaller.h"
#include "platform/tools/devicetool/CabRemover.h"
#include "platform/tools/devicetool/ToolText.h"

namespace {

struct Mode {
    const char* name;
    int (*run)(const std::vector<std::u16string>& args);
};

// One entry per mode named in platform::kDeviceTools.
constexpr Mode kModes[] = {
        {"wceload", devicetool::runCabInstaller},
        {"unload", devicetool::runCabRemover},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "kxdevicetool: no mode given\n");
        return 1;
    }
    std::vector<std::u16string> args;
    for (int i = 2; i < argc; ++i)
        args.push_back(devicetool::fromUtf8(argv[i]));
    for (const Mode& mode : kModes) {
        if (std::strcmp(argv[1], mode.name) == 0)
            return mode.run(args);
    }
    std::fprintf(stderr, "kxdevicetool: unknown mode \"%s\"\n", argv[1]);
    return 1;
}
