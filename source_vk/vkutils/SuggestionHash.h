// The hashes of the suggestion dictionary: the 16-bit key of a prefix (case ignored) and the
// 32-bit hash of a whole word that saved ranks are filed under (case kept).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/WinTypes.h"

// Space, control characters and the Latin-1 spaces and controls (U+0000 to U+0020, U+007F to
// U+00A0) end a token; letters, digits, punctuation, symbols and every unit above them do not.
bool isSuggestionSeparator(WCHAR ch);

// The prefix key: from 40389, each unit lowered as the device lowers it, hash = hash * 403 XOR
// unit, kept to 16 bits. "abc" and "ABC" give 12107.
std::uint16_t SuggestionHash(std::u16string_view prefix);
// The same step for one more unit, so that the keys of a token's prefixes come one after another.
std::uint16_t suggestionHashStep(std::uint16_t hash, WCHAR ch);
constexpr std::uint16_t SUGGESTION_HASH_SEED = 40389;

// The saved ranks' hash over the text's UTF-16 units, in 32-bit arithmetic; 0 for an empty text.
std::uint32_t suggestionTextHash(std::u16string_view text);
