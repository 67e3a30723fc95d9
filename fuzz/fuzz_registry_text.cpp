// Feeds arbitrary text to the registry store's reader. Whatever it accepts must write back to a
// text that reads again into the same tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/internal/RegistryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::RegistryRoots roots;
    platform::RegistryTextProblems problems;
    platform::readRegistryText(text, roots, problems);

    const std::string written = platform::writeRegistryText(roots);
    platform::RegistryRoots again;
    platform::RegistryTextProblems none;
    platform::readRegistryText(written, again, none);
    if (none.count != 0 || platform::writeRegistryText(again) != written)
        std::abort();
    return 0;
}
