// The payload's "TranslationMap": reading never crashes, never reserves what the bytes do not
// hold, and never yields more entries than the bytes can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "source/kx/instlogic/controller/InstallerTranslations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<std::uint8_t> input(data, data + size);
    std::vector<TranslationMapEntry> entries;
    const bool complete = readTranslationMap(input, entries);
    size_t units = 0;
    for (const TranslationMapEntry& entry : entries)
        units += static_cast<size_t>(entry.digest.GetLength());
    if (size < 4 ? (complete || !entries.empty()) : 4 + 6 * entries.size() + 2 * units > size)
        std::abort();
    return 0;
}
