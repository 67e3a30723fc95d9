// The size of a benchmark's input: its own default, or KX_BENCH_MIB mebibytes when that is set
// (a quick run checks that the benchmarks still work without waiting for the full sizes).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

inline size_t benchDataBytes(size_t defaultBytes)
{
    const char* text = std::getenv("KX_BENCH_MIB");
    if (text == nullptr || *text == '\0')
        return defaultBytes;
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    if (*end != '\0' || mib == 0 || mib > (1u << 20)) {
        std::fprintf(stderr, "KX_BENCH_MIB=%s is not a size in MiB (1 to 1048576); using %zu bytes\n", text,
                     defaultBytes);
        return defaultBytes;
    }
    return static_cast<size_t>(mib) << 20;
}
