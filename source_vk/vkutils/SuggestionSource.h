// The type-ahead word index as a control hands it to the soft keyboard: words to offer, the words
// matching what was typed so far, and the user's own words with how often each was used.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

// One saved usage rank: the text hash of a word (suggestionTextHash) and its rank.
struct WordRank {
    std::uint32_t hash = 0;
    std::uint16_t rank = 0;
};

class SuggestionSource {
public:
    virtual ~SuggestionSource() = default;

    // True when a word of the text's length is filed under the text's prefix hash.
    virtual bool containsWord(const CString& text) const = 0;
    // Adds the word and returns its number; an empty word or a full dictionary is reported.
    virtual std::uint16_t addWord(const CString& text) = 0;
    // Adds the saved user words (one a line) and applies the saved ranks.
    virtual void load(const std::vector<WordRank>& ranks, const CString& text) = 0;
    // Fills the ranks of the used words and returns the user words, each followed by a line feed.
    virtual CString save(std::vector<WordRank>& ranks) const = 0;
    virtual void applyRanks(const std::vector<WordRank>& ranks, bool notify) = 0;
    // Keeps the best entries of each prefix and picks the most used words.
    virtual void compact() = 0;
    // Counts one use of a known word, or adds the text as a new user word.
    virtual void useWord(const CString& text) = 0;
    // Brings the entries of an added word's prefixes back into order after its usage changed.
    virtual void resortWord(const CString& text) = 0;
    // At most maxCount words for the prefix, then the most used words; returns how many.
    virtual unsigned query(const CString& prefix, std::vector<CString>& results, unsigned maxCount) const = 0;
    virtual void resetUsage() = 0;
};
