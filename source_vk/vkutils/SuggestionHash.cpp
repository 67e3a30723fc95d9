/*
 * Computes two hashes: a 16-bit key over lowered units, where each step continues from the key of
 * the prefix one unit shorter, and a 32-bit hash of a whole text that leaves case as it is.
 */
#include "source_vk/vkutils/SuggestionHash.h"

#include <bit>

#include "platform/base/CaseMapping.h"

bool isSuggestionSeparator(WCHAR ch)
{
    return ch <= 0x20 || (ch >= 0x7F && ch <= 0xA0);
}

std::uint16_t suggestionHashStep(std::uint16_t hash, WCHAR ch)
{
    const std::uint32_t lowered = towlowerDevice(ch);
    // From the seed, "a" gives 40389 * 403 = 16276767, whose low 16 bits are 23839; XOR 97 makes
    // 23934.
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(hash) * 403u) ^ lowered);
}

std::uint16_t SuggestionHash(std::u16string_view prefix)
{
    std::uint16_t hash = SUGGESTION_HASH_SEED;
    for (const WCHAR ch : prefix)
        hash = suggestionHashStep(hash, ch);
    return hash;
}

std::uint32_t suggestionTextHash(std::u16string_view text)
{
    std::uint32_t h = 0;
    for (const WCHAR unit : text) {
        std::uint32_t k = unit;
        k *= 0xCC9E2D51u;
        k = std::rotl(k, 15);
        k *= 0x1B873593u;
        h ^= k;
        h = std::rotl(h, 13);
        h = h * 5u + 0xE6546B64u;
    }
    return h;
}
