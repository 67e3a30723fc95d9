// Adler-32 sums: a portable loop, and one that takes 32 bytes a step with AVX2.
#include "zellibs/zelutils/digest/Adler32Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace digest_kernels {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes after which the second sum, starting below the modulus, still fits 32 bits.
constexpr size_t kMaxRun = 5552;

}  // namespace

void adler32Portable(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length)
{
    std::uint32_t a = *first;
    std::uint32_t b = *second;
    while (length > 0) {
        size_t run = length < kMaxRun ? length : kMaxRun;
        length -= run;
        for (; run >= 8; run -= 8, data += 8) {
            a += data[0];
            b += a;
            a += data[1];
            b += a;
            a += data[2];
            b += a;
            a += data[3];
            b += a;
            a += data[4];
            b += a;
            a += data[5];
            b += a;
            a += data[6];
            b += a;
            a += data[7];
            b += a;
        }
        for (; run > 0; --run, ++data) {
            a += *data;
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    *first = a;
    *second = b;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The lanes' total in 64 bits: together they can pass 2^32.
__attribute__((target("avx2"))) inline std::uint64_t sumLanes(__m256i v)
{
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    std::uint64_t total = 0;
    for (std::uint32_t lane : lanes)
        total += lane;
    return total;
}

}  // namespace

// Each step takes 32 bytes. Over a run of n steps, a byte at offset i of step j adds
// (32 - i) times itself to the second sum within its own step, and 32 times itself for each of
// the n - j - 1 steps that follow: the first part comes from a multiply by the weights 32..1, the
// second from summing the first-sum vector before every step. A run of 1024 steps keeps every
// 32-bit lane below 2^32.
__attribute__((target("avx2"))) void adler32Avx2(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data,
                                                 size_t length)
{
    constexpr size_t kStepsPerRun = 1024;
    const __m256i weights = _mm256_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                            22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t a = *first;
    std::uint64_t b = *second;

    while (length >= 32) {
        size_t steps = length / 32;
        if (steps > kStepsPerRun)
            steps = kStepsPerRun;
        length -= steps * 32;
        b += a * 32 * steps;
        __m256i vFirst = zero;
        __m256i vPrefix = zero;
        __m256i vSecond = zero;
        for (size_t s = 0; s < steps; ++s, data += 32) {
            __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
            vPrefix = _mm256_add_epi32(vPrefix, vFirst);
            vFirst = _mm256_add_epi32(vFirst, _mm256_sad_epu8(bytes, zero));
            vSecond = _mm256_add_epi32(vSecond, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        a += sumLanes(vFirst);
        b += 32 * sumLanes(vPrefix) + sumLanes(vSecond);
        a %= kModulus;
        b %= kModulus;
    }
    std::uint32_t a32 = static_cast<std::uint32_t>(a);
    std::uint32_t b32 = static_cast<std::uint32_t>(b);
    adler32Portable(&a32, &b32, data, length);
    *first = a32;
    *second = b32;
}

#else

void adler32Avx2(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length)
{
    adler32Portable(first, second, data, length);
}

#endif

}  // namespace digest_kernels
