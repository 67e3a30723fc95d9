/*
 * Picks the SHA-1 and Adler-32 block functions at run time. The processor is queried once and the
 * answer kept, while the override flag is read at each choice, so forcing takes effect from the
 * next lookup.
 */
#include "zellibs/zelutils/digest/DigestKernels.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace digest_kernels {
namespace {

std::atomic<bool> g_forcePortable {false};

struct CpuFeatures {
    bool sha = false;
    bool avx2 = false;
};

#if defined(__x86_64__) || defined(__i386__)
bool osSavesAvxState()
{
    unsigned a, b, c, d;
    // Without OSXSAVE, xgetbv raises an invalid-opcode fault, so this test must come first.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
        return false;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0x6) == 0x6;  // XMM and YMM state
}

CpuFeatures detect()
{
    CpuFeatures f;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    // Taken now because the leaf 7 query overwrites c. The SHA kernel also uses SSSE3 and SSE4.1
    // instructions.
    bool ssse3 = c & bit_SSSE3;
    bool sse41 = c & bit_SSE4_1;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        f.sha = ssse3 && sse41 && (b & bit_SHA);
        // AVX2 also needs the system to preserve YMM registers across task switches.
        f.avx2 = (b & bit_AVX2) && osSavesAvxState();
    }
    return f;
}
#else
CpuFeatures detect()
{
    return {};
}
#endif

const CpuFeatures& features()
{
    static const CpuFeatures f = detect();
    return f;
}

}  // namespace

bool cpuHasShaExtensions()
{
    return features().sha;
}
bool cpuHasAvx2()
{
    return features().avx2;
}

Sha1BlocksFn sha1Blocks()
{
    if (!g_forcePortable.load(std::memory_order_relaxed) && cpuHasShaExtensions())
        return sha1BlocksShaExtensions;
    return sha1BlocksPortable;
}

Adler32Fn adler32Update()
{
    if (!g_forcePortable.load(std::memory_order_relaxed) && cpuHasAvx2())
        return adler32Avx2;
    return adler32Portable;
}

void forcePortableKernels(bool force)
{
    g_forcePortable.store(force, std::memory_order_relaxed);
}

}  // namespace digest_kernels
