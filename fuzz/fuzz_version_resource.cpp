// Reads arbitrary bytes as a device program's version resource. The reader must refuse what does
// not hold together, and a block it hands out must be safe to query with a buffer of exactly the
// size it reported.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "platform/os/system/VersionApi.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRoot("kx-fuzz-version");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_root / "app.exe", std::ios::binary | std::ios::trunc)
            << std::string_view(reinterpret_cast<const char*>(data), size);
    const DWORD infoSize = GetFileVersionInfoSizeW(u"\\app.exe", nullptr);
    if (infoSize == 0)
        return 0;
    std::vector<std::uint8_t> info(infoSize);
    if (!GetFileVersionInfoW(u"\\app.exe", 0, infoSize, info.data()))
        std::abort();
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), u"\\", &fixed, &length)) {
        const auto* at = static_cast<const std::uint8_t*>(fixed);
        if (length != sizeof(VS_FIXEDFILEINFO) || at < info.data() || at + length > info.data() + info.size())
            std::abort();
    }
    return 0;
}
