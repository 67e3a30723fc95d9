// The in-memory word index behind type-ahead input. A prefix is found by its length and its
// 16-bit hash only, never by comparing texts: two prefixes of one length and one hash are one key.
// Words are never removed. Used on the user-interface thread of the control that owns it.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "source_vk/vkutils/SuggestionSource.h"

struct SuggestionWord {
    CString text;             // as added, case kept
    std::uint16_t usage = 0;  // recorded uses; stops at 65535
};

// One indexed token prefix: where the token begins in the word's text (0 to 14) and the word's
// whole number.
using SuggestionEntry = std::uint32_t;

constexpr SuggestionEntry makeSuggestionEntry(unsigned tokenStart, std::uint16_t word)
{
    return (static_cast<SuggestionEntry>(tokenStart) << 16) | word;
}
constexpr unsigned suggestionEntryStart(SuggestionEntry entry) { return entry >> 16; }
constexpr std::uint16_t suggestionEntryWord(SuggestionEntry entry) { return static_cast<std::uint16_t>(entry); }

// Tokens starting at this position or later are not indexed; such a word is filed whole instead.
constexpr unsigned SUGGESTION_MAX_TOKEN_START = 15;
// The most words a dictionary holds; addWord answers SUGGESTION_NO_WORD past it.
constexpr std::size_t SUGGESTION_MAX_WORDS = 65535;
constexpr std::uint16_t SUGGESTION_NO_WORD = 0xFFFF;
// Saved user text that load reads: at most this many units, lines no longer than a device path.
// Sorting compares whole texts, so these also bound the work that compact does on what was loaded.
constexpr std::size_t SUGGESTION_MAX_LOAD_UNITS = 64 * 1024;
constexpr std::size_t SUGGESTION_MAX_LOAD_LINE = 260;

class SuggestionDict : public SuggestionSource {
public:
    bool containsWord(const CString& text) const override;
    std::uint16_t addWord(const CString& text) override;
    void load(const std::vector<WordRank>& ranks, const CString& text) override;
    CString save(std::vector<WordRank>& ranks) const override;
    void applyRanks(const std::vector<WordRank>& ranks, bool notify) override;
    void compact() override;
    void useWord(const CString& text) override;
    void resortWord(const CString& text) override;
    unsigned query(const CString& prefix, std::vector<CString>& results, unsigned maxCount) const override;
    void resetUsage() override;

    // Offers a word's entry to the five most used words.
    void insertTopEntry(SuggestionEntry entry);
    // Brings the best five entries to the front in entry order; without keepAll, drops the
    // entries after the fifth whose token starts later than the fifth's.
    void sortPostings(std::vector<SuggestionEntry>& entries, bool keepAll) const;

    const std::vector<SuggestionWord>& words() const { return words_; }
    const std::vector<SuggestionEntry>& userWords() const { return userWords_; }
    const std::vector<SuggestionEntry>& topWords() const { return topWords_; }

private:
    using Postings = std::map<std::uint16_t, std::vector<SuggestionEntry>>;

    // The entry order: earlier token start, then the more used word, then the smaller text.
    bool comesBefore(SuggestionEntry a, SuggestionEntry b) const;
    // The entries filed under the text's hash at its length; null when none.
    const std::vector<SuggestionEntry>* postingsOf(std::u16string_view text) const;
    // The first entry there whose word has the text's length; false when none.
    bool findWord(std::u16string_view text, SuggestionEntry& entry) const;
    void sortEntries(std::vector<SuggestionEntry>& entries);

    std::vector<SuggestionWord> words_;
    std::vector<SuggestionEntry> userWords_;
    std::vector<Postings> levels_;  // levels_[k]: prefixes of length k + 1
    std::vector<SuggestionEntry> topWords_;
};
