// The suggestion dictionary's saved words and ranks: loading never crashes and stays within its
// bounds, queries never answer more than asked, and what is saved loads back to no more words than it has lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source_vk/vkutils/SuggestionDict.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-suggestions");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The first byte counts the ranks (6 bytes each: hash, rank); the rest is UTF-16LE text.
    size_t at = 0;
    std::vector<WordRank> ranks;
    if (size > 0) {
        const size_t count = data[at++];
        for (size_t i = 0; i < count && at + 6 <= size; ++i, at += 6) {
            WordRank rank;
            rank.hash = static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16) |
                        static_cast<std::uint32_t>(data[at + 3]) << 24;
            rank.rank = static_cast<std::uint16_t>(data[at + 4] | data[at + 5] << 8);
            ranks.push_back(rank);
        }
    }
    std::u16string text;
    for (; at + 1 < size; at += 2)
        text += static_cast<char16_t>(data[at] | data[at + 1] << 8);

    SuggestionDict dict;
    dict.addWord(CString(u"offered word"));
    dict.load(ranks, CString(text));
    dict.compact();
    if (dict.words().size() > SUGGESTION_MAX_WORDS)
        std::abort();

    // Every prefix of the text's first units queried as it is typed; some of them confirmed, as the
    // soft keyboard confirms a text (each confirmation re-sorts, so not all: that is quadratic).
    std::vector<CString> results;
    for (size_t length = 0; length <= text.size() && length <= 40; ++length) {
        const CString prefix(std::u16string_view(text).substr(0, length));
        const unsigned n = static_cast<unsigned>(length % 6);
        if (dict.query(prefix, results, n) != results.size() || results.size() > n)
            std::abort();
        if (length % 8 == 3) {
            dict.useWord(prefix);
            dict.resortWord(prefix);
        }
    }
    dict.applyRanks(ranks, true);

    std::vector<WordRank> saved;
    const CString savedText = dict.save(saved);
    SuggestionDict again;
    again.load(saved, savedText);
    // Each saved word ends with a line feed; a word holding line feeds of its own comes back split.
    size_t lines = 0;
    for (const char16_t unit : savedText.str())
        lines += unit == u'\n' ? 1 : 0;
    if (lines < dict.userWords().size() || again.userWords().size() > lines)
        std::abort();
    return 0;
}
