// Adler32 against zlib's adler32 on 64 MiB (or KX_BENCH_MIB).
#include <zlib.h>

#include <random>
#include <vector>

#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "bench/RandomBytes.h"
#include "zellibs/zelutils/digest/Adler32.h"
#include "zellibs/zelutils/digest/DigestKernels.h"

namespace {

// Runs our digest twice over one random buffer, once with the default kernel choice and once with
// the portable kernels forced, and zlib's over the same buffer, then sets each of ours against
// zlib's. The buffer is made at the first call to input(), ahead of the timed loops.
const std::vector<unsigned char>& input()
{
    static const std::vector<unsigned char> data = randomBytes(benchDataBytes(64u << 20), 2);
    return data;
}

void runOurs(benchmark::State& state, bool portable)
{
    const auto& data = input();
    // This setting outlasts the call, so it is put back to false after the loop; left on, it would
    // carry into benchmarks that run later.
    digest_kernels::forcePortableKernels(portable);
    for (auto _ : state) {
        Adler32 adler;
        adler.update(data.size(), data.data());
        benchmark::DoNotOptimize(adler.final());
    }
    digest_kernels::forcePortableKernels(false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void Adler32Ours(benchmark::State& state)
{
    runOurs(state, false);
}
void Adler32OursPortable(benchmark::State& state)
{
    runOurs(state, true);
}

void Adler32Zlib(benchmark::State& state)
{
    const auto& data = input();
    // Given a null buffer, adler32_z returns the starting value 1, from which the outer call
    // continues.
    for (auto _ : state)
        benchmark::DoNotOptimize(adler32_z(adler32_z(0, nullptr, 0), data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

BENCHMARK(Adler32Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Adler32OursPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(Adler32Zlib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"Adler32Ours", "Adler32Zlib"}, {"Adler32OursPortable", "Adler32Zlib"}});
}
