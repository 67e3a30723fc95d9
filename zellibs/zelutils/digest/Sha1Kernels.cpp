// SHA-1 compression: the portable rounds, and the same rounds with the processor's SHA
// instructions.
#include "zellibs/zelutils/digest/Sha1Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace digest_kernels {
namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the callers here use 1, 5 and 30.
inline std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t loadBigEndian(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

// Adds blocks of 64 bytes to the five state words. data needs no alignment, and with zero blocks
// the state stays as it is.
void sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* data, size_t blocks)
{
    // A ring of 16 words replaces the full schedule of 80, because no word depends on one more
    // than 16 rounds back.
    std::uint32_t w[16];
    for (; blocks > 0; --blocks, data += 64) {
        for (int i = 0; i < 16; ++i)
            w[i] = loadBigEndian(data + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            std::uint32_t word;
            if (t < 16) {
                word = w[t];
            } else {
                // Modulo 16 these are the words of rounds t-3, t-8, t-14 and t-16. Round 16
                // combines w[13], w[8], w[2] and w[0], then overwrites w[0], which no later round
                // needs.
                word = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
                w[t & 15] = word;
            }
            std::uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // temp must be computed before the shift below, which runs from e up to a so that each
            // value is copied before it is replaced.
            std::uint32_t temp = rotl(a, 5) + f + e + k + word;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        }
        // Adding the block's starting state chains the blocks; the sums wrap modulo 2^32 as SHA-1
        // requires.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
    // The message schedule held a copy of the data: leave none of it on the stack.
    volatile std::uint32_t* wipe = w;
    for (int i = 0; i < 16; ++i)
        wipe[i] = 0;
}

#if defined(__x86_64__) || defined(__i386__)

// Four rounds per instruction; the message words of group g are computed in the slot that held
// those of group g - 4.
#define KX_SHA1_GROUP(msg, func)                                                                                       \
    x = _mm_sha1nexte_epu32(eSave, msg);                                                                               \
    eSave = abcd;                                                                                                      \
    abcd = _mm_sha1rnds4_epu32(abcd, x, func)
// msg1 combines the words 16 and 14 back, the xor brings in those 8 back, and msg2 adds those 3
// back and rotates by 1. msg2 also handles the fourth word, which depends on the first word of the
// same new group.
#define KX_SHA1_NEXT(w0, w1, w2, w3) w0 = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3)
#define KX_SHA1_NEXT_GROUP(w0, w1, w2, w3, func)                                                                       \
    KX_SHA1_NEXT(w0, w1, w2, w3);                                                                                      \
    KX_SHA1_GROUP(w0, func)

__attribute__((target("sha,sse4.1"))) void sha1BlocksShaExtensions(std::uint32_t* state, const std::uint8_t* data,
                                                                   size_t blocks)
{
    // Reverses all 16 bytes, which makes the words big-endian and also puts the earliest word in
    // the top lane, where the SHA instructions expect it.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // Shuffle 0x1B reverses the four lanes, so a moves from the lowest to the highest.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // e belongs in the top lane, the one that sha1nexte reads and adds to.
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdStart = abcd;
        const __m128i eStart = e;
        const __m128i* in = reinterpret_cast<const __m128i*>(data);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);

        // The first group adds e directly. Later groups derive it from the a of four rounds
        // earlier, rotated by 30, which sha1nexte does from eSave.
        __m128i x = _mm_add_epi32(e, w0);
        __m128i eSave = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, x, 0);
        KX_SHA1_GROUP(w1, 0);
        KX_SHA1_GROUP(w2, 0);
        KX_SHA1_GROUP(w3, 0);
        // Rounds 16 to 19 need computed words but still use the first round function. The last
        // argument changes after every five groups, or 20 rounds, and must stay a compile-time
        // constant.
        KX_SHA1_NEXT_GROUP(w0, w1, w2, w3, 0);  // group 4
        KX_SHA1_NEXT_GROUP(w1, w2, w3, w0, 1);
        KX_SHA1_NEXT_GROUP(w2, w3, w0, w1, 1);
        KX_SHA1_NEXT_GROUP(w3, w0, w1, w2, 1);
        KX_SHA1_NEXT_GROUP(w0, w1, w2, w3, 1);
        KX_SHA1_NEXT_GROUP(w1, w2, w3, w0, 1);  // group 9
        KX_SHA1_NEXT_GROUP(w2, w3, w0, w1, 2);
        KX_SHA1_NEXT_GROUP(w3, w0, w1, w2, 2);
        KX_SHA1_NEXT_GROUP(w0, w1, w2, w3, 2);
        KX_SHA1_NEXT_GROUP(w1, w2, w3, w0, 2);
        KX_SHA1_NEXT_GROUP(w2, w3, w0, w1, 2);  // group 14
        KX_SHA1_NEXT_GROUP(w3, w0, w1, w2, 3);
        KX_SHA1_NEXT_GROUP(w0, w1, w2, w3, 3);
        KX_SHA1_NEXT_GROUP(w1, w2, w3, w0, 3);
        KX_SHA1_NEXT_GROUP(w2, w3, w0, w1, 3);
        KX_SHA1_NEXT_GROUP(w3, w0, w1, w2, 3);  // group 19

        // eSave holds the state before group 19, so this one step rotates its a into the final e
        // and adds the block's starting e.
        e = _mm_sha1nexte_epu32(eSave, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }

    // The same shuffle undoes the lane reversal made on loading.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

#undef KX_SHA1_NEXT_GROUP
#undef KX_SHA1_NEXT
#undef KX_SHA1_GROUP

#else

// Keeps the symbol defined on other processors; detect reports no SHA support there, so sha1Blocks
// does not choose it.
void sha1BlocksShaExtensions(std::uint32_t* state, const std::uint8_t* data, size_t blocks)
{
    sha1BlocksPortable(state, data, blocks);
}

#endif

}  // namespace digest_kernels
