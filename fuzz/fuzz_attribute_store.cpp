// Reads arbitrary bytes as the store of file attributes. Nothing but the kept attribute bits may
// come back, and what the store writes after a change must read back to the same entries.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzDeviceRoot.h"
#include "platform/os/internal/AttributeStore.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

fs::path storeFile()
{
    return platform::deviceStateFolder() / "attributes";
}

std::string readStore()
{
    std::ifstream in(storeFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeStore(std::string_view text)
{
    std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << text;
    platform::resetAttributeStore();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRoot("kx-fuzz-attributes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeStore(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* name : {"a", "Windows", "Windows/a.txt"}) {
        if ((platform::storedAttributes(g_root / name) & ~platform::kStoredAttributeMask) != 0)
            std::abort();
    }

    // A change rewrites the store in its own form; that form must survive a read and a rewrite.
    const fs::path probe = g_root / "kx-fuzz-probe";
    if (!platform::setStoredAttributes(probe, 0x2) || platform::storedAttributes(probe) != 0x2)
        std::abort();
    const std::string written = readStore();
    writeStore(written);
    if (!platform::setStoredAttributes(probe, 0x4) || !platform::setStoredAttributes(probe, 0x2))
        std::abort();
    if (readStore() != written)
        std::abort();
    return 0;
}
