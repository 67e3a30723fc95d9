// Sha1 against OpenSSL's SHA-1 on 64 MiB (or KX_BENCH_MIB).
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "bench/RandomBytes.h"
#include "zellibs/zelutils/digest/DigestKernels.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

const std::vector<unsigned char>& input()
{
    // Filled on the first call, which each benchmark makes before its loop, and then shared, so
    // both sides hash the same bytes.
    static const std::vector<unsigned char> data = randomBytes(benchDataBytes(64u << 20), 1);
    return data;
}

void runOurs(benchmark::State& state, bool portable)
{
    const auto& data = input();
    // The switch is set outside the timed loop and lies outside this function's own state, so it
    // is put back to false below; otherwise later benchmarks would inherit the portable choice.
    digest_kernels::forcePortableKernels(portable);
    for (auto _ : state) {
        Sha1 sha;
        sha.update(data.data(), data.size());
        // Using the digest keeps the compiler from dropping the hashing as unused work.
        benchmark::DoNotOptimize(sha.hexDigest(20));
    }
    digest_kernels::forcePortableKernels(false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void Sha1Ours(benchmark::State& state)
{
    runOurs(state, false);
}
void Sha1OursPortable(benchmark::State& state)
{
    runOurs(state, true);
}

void Sha1OpenSsl(benchmark::State& state)
{
    const auto& data = input();
    for (auto _ : state) {
        // EVP_MAX_MD_SIZE fits any OpenSSL digest; SHA-1 fills 20 bytes of it.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

BENCHMARK(Sha1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha1OursPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha1OpenSsl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Both of our variants are set against the same OpenSSL run. The names carry no suffix because
    // the registrations keep the default timing.
    return runWithRatios(argc, argv, {{"Sha1Ours", "Sha1OpenSsl"}, {"Sha1OursPortable", "Sha1OpenSsl"}});
}
