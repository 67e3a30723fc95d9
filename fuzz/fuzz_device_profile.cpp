// Reads arbitrary bytes as the device profile. Whatever the text holds, every key the profile
// lists for a section must be found again by name, and numbers and code pages must come back
// without crashing or overflowing; bounded numbers, disk figures and screen sizes stay in range.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzDeviceRoot.h"
#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/system/DeviceInfoApi.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

// The first "[name]" of the text, so that sections the fuzzer invents are looked at too.
std::string firstSection(std::string_view text)
{
    const size_t open = text.find('[');
    const size_t close = open == std::string_view::npos ? open : text.find(']', open);
    if (close == std::string_view::npos)
        return "System";
    return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRoot("kx-fuzz-profile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ofstream(platform::deviceStateFolder() / "profile.ini", std::ios::binary | std::ios::trunc) << text;
    platform::resetProfileCache();

    // No value can hold a line break, so this answer can only mean "not found".
    static constexpr std::string_view kMissing = "\nmissing\n";
    for (const std::string& section : {firstSection(text), std::string("System"), std::string("")}) {
        // Section names are trimmed when read: an untrimmed name from the text need not match.
        for (const std::string& key : platform::profileKeys(section)) {
            if (platform::profileStringUtf8(section, key, kMissing) == kMissing)
                std::abort();
            (void)platform::profileString(section, key, u"");
            (void)platform::profileInt(section, key, 0);
            const long long bounded = platform::profileInt(section, key, 7, -100, 100);
            if (bounded != 7 && (bounded < -100 || bounded > 100))
                std::abort();
            ULONGLONG freeBytes = 0;
            ULONGLONG totalBytes = 0;
            if (platform::profileDiskSpace(key, freeBytes, totalBytes) && freeBytes > totalBytes)
                std::abort();
        }
    }
    for (const int metric : {SM_CXSCREEN, SM_CYSCREEN}) {
        const int side = GetSystemMetrics(metric);
        if (side < 1 || side > 32767)
            std::abort();
    }
    (void)GetACP();
    (void)GetOEMCP();
    return 0;
}
