// The redistributables' description package from untrusted bytes, fed through the package sink in
// pieces of a size the input chooses: the reader fills its records or stops without a crash, a
// leak or a read past a piece, and writes nothing to the device.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/actions/RedistInfoReader.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

std::filesystem::path g_root;

// Only the process log's folders and the device's state may be in the root.
void checkRoot()
{
    for (const auto& entry : std::filesystem::directory_iterator(g_root)) {
        const std::string name = entry.path().filename().string();
        if (name != "logs" && name != ".device")
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-redist-info");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const size_t piece = 1 + data[0] % 97;
    LocalHal hal;
    RedistributableMap records;
    {
        RedistInfoReader reader(records);
        FeaturePackageSink sink(nullptr, reader, hal);
        sink.disablePathExpansion();
        sink.begin(size - 1);
        for (size_t at = 1; at < size; at += piece) {
            const size_t count = std::min(size - at, piece);
            // A copy of exactly the piece, so that a read past it is seen by the sanitizer.
            const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[count]);
            std::copy(data + at, data + at + count, bytes.get());
            if (!sink.write(static_cast<DWORD>(count), bytes.get()))
                break;
        }
        sink.end();
    }
    for (const auto& [name, record] : records)
        if (name.IsEmpty() || !record)
            std::abort();
    checkRoot();
    return 0;
}
