/*
 * Keeps a numbered word list with usage counts and proposes words for a typed prefix. Each added
 * word is indexed under the prefixes of its tokens: one level per prefix length, and in it posting
 * lists by hash whose entries pack a token start and a word number. A query takes the front of one
 * posting list and fills up from a short list of often used words. Adding words only appends to
 * the posting lists, so compact has to run after loading for the best entries to stand in front.
 * Usage counts feed the order but do not by themselves re-sort the lists.
 */
#include "source_vk/vkutils/SuggestionDict.h"

#include <algorithm>
#include <unordered_map>

#include "source_vk/vkutils/SuggestionHash.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Walks the token prefixes that are indexed: for each token starting before position 15, each of
// its prefixes as (token start, prefix length, prefix hash). Returns the start reached, which is
// 15 or more when the scan stopped at a later token (or after a separator at 14 or later).
template <typename Visit>
std::size_t forEachTokenPrefix(std::u16string_view text, Visit visit)
{
    std::size_t start = 0;
    std::size_t offset = 0;
    std::uint16_t hash = SUGGESTION_HASH_SEED;
    while (start + offset < text.size()) {
        // `start` moves only at a separator, so a token that begins at position 14 is still walked
        // to its end, however long it is.
        if (start >= SUGGESTION_MAX_TOKEN_START)
            break;
        const WCHAR ch = text[start + offset];
        if (isSuggestionSeparator(ch)) {
            // The hash begins anew with each token, so a later token is found by its own first
            // letters. If the space is a separator, "ab cd" yields start 0 with lengths 1 and 2,
            // then start 3 with lengths 1 and 2. Adjacent separators yield nothing.
            start += offset + 1;
            offset = 0;
            hash = SUGGESTION_HASH_SEED;
            continue;
        }
        hash = suggestionHashStep(hash, ch);
        visit(start, offset + 1, hash);
        ++offset;
    }
    return start;
}

bool textBefore(const CString& a, const CString& b)
{
    // Compares UTF-16 code units, not by the rules of a language: "Zeta" comes before "alpha".
    return a.str() < b.str();
}

}  // namespace

// Ranks by token start, then by higher usage, then by text. The start outweighs usage: a never
// used word matched at 0 comes before one used 100 times but matched at 5. Usage is read from
// words_ at the time of the call, so a list sorted earlier may be out of order once a count
// changes.
bool SuggestionDict::comesBefore(SuggestionEntry a, SuggestionEntry b) const
{
    const unsigned startA = suggestionEntryStart(a);
    const unsigned startB = suggestionEntryStart(b);
    if (startA != startB)
        return startA < startB;
    const SuggestionWord& wordA = words_[suggestionEntryWord(a)];
    const SuggestionWord& wordB = words_[suggestionEntryWord(b)];
    if (wordA.usage != wordB.usage)
        return wordA.usage > wordB.usage;
    return textBefore(wordA.text, wordB.text);
}

void SuggestionDict::sortEntries(std::vector<SuggestionEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [this](SuggestionEntry a, SuggestionEntry b) { return comesBefore(a, b); });
}

const std::vector<SuggestionEntry>* SuggestionDict::postingsOf(std::u16string_view text) const
{
    // Level n - 1 holds prefixes of n units. An empty text has to be turned away because its size
    // minus one would wrap to a huge index.
    if (text.empty() || text.size() > levels_.size())
        return nullptr;
    const Postings& level = levels_[text.size() - 1];
    const auto found = level.find(SuggestionHash(text));
    return found == level.end() ? nullptr : &found->second;
}

bool SuggestionDict::findWord(std::u16string_view text, SuggestionEntry& entry) const
{
    const std::vector<SuggestionEntry>* postings = postingsOf(text);
    if (postings == nullptr)
        return false;
    for (const SuggestionEntry candidate : *postings) {
        // The list also holds longer words that merely have the text as a token's prefix; for
        // "road" the length test passes over "roadside".
        if (words_[suggestionEntryWord(candidate)].text.str().size() == text.size()) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

bool SuggestionDict::containsWord(const CString& text) const
{
    SuggestionEntry entry = 0;
    return findWord(text.str(), entry);
}

// Does not look whether the text is there already: a repeated one gets a second number, so useWord
// searches first.
std::uint16_t SuggestionDict::addWord(const CString& text)
{
    if (text.IsEmpty())
        DBGCHK("");
    // A word past the last 16-bit number would share its number with word 0.
    if (words_.size() >= SUGGESTION_MAX_WORDS) {
        DBGCHK("");
        LogPrintf(u"Suggestions: %u words already, \"%s\" not added", static_cast<unsigned>(words_.size()), text.GetString());
        return SUGGESTION_NO_WORD;
    }
    const auto number = static_cast<std::uint16_t>(words_.size());
    words_.push_back({text, 0});
    const std::u16string_view view = text.str();
    // Has to come before the walk, which indexes levels_ by prefix length. The levels only ever
    // grow, so those of earlier words stay.
    if (levels_.size() < view.size())
        levels_.resize(view.size());
    const std::size_t end = forEachTokenPrefix(view, [&](std::size_t start, std::size_t length, std::uint16_t hash) {
        levels_[length - 1][hash].push_back(makeSuggestionEntry(static_cast<unsigned>(start), number));
    });
    // The walk stopped before the end, so the full text is added under its whole length for
    // findWord. A single long token returns start 0 and skips this, having been indexed at full
    // length already. A start of 15 or more also means the text is not empty, which keeps the
    // index valid.
    if (end >= SUGGESTION_MAX_TOKEN_START)
        levels_[view.size() - 1][SuggestionHash(view)].push_back(makeSuggestionEntry(0, number));
    return number;
}

void SuggestionDict::load(const std::vector<WordRank>& ranks, const CString& text)
{
    std::u16string_view rest = text.str();
    if (rest.size() > SUGGESTION_MAX_LOAD_UNITS) {
        LogPrintf(u"Suggestions: saved words of %u units, only the lines within the first %u read",
                  static_cast<unsigned>(rest.size()), static_cast<unsigned>(SUGGESTION_MAX_LOAD_UNITS));
        // Keeps one unit more than the limit so that a line break directly after the last allowed
        // unit still ends its line. The next statement then cuts at the last line break, which
        // drops a line that was split, or everything if there is no break.
        rest = rest.substr(0, SUGGESTION_MAX_LOAD_UNITS + 1);
        rest = rest.substr(0, rest.rfind(u'\n') == std::u16string_view::npos ? 0 : rest.rfind(u'\n'));
    }
    unsigned tooLong = 0;
    while (!rest.empty()) {
        const std::size_t lineEnd = std::min(rest.find(u'\n'), rest.size());
        const std::u16string_view line = rest.substr(0, lineEnd);
        // The last line may lack a line break, and removing more than the view holds is undefined.
        // In "ab\ncd" the second line has length 2, and the 3 units to remove are clamped to 2.
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        if (line.empty())
            continue;
        if (line.size() > SUGGESTION_MAX_LOAD_LINE) {
            ++tooLong;
            continue;
        }
        const std::uint16_t number = addWord(CString(line));
        // The numbers are used up, so each later line would fail and be logged as well.
        if (number == SUGGESTION_NO_WORD)
            break;
        userWords_.push_back(makeSuggestionEntry(0, number));
    }
    if (tooLong != 0)
        LogPrintf(u"Suggestions: %u saved words longer than %u units left out", tooLong, static_cast<unsigned>(SUGGESTION_MAX_LOAD_LINE));
    // Runs after the words are in, because ranks are matched to words by text hash; words added
    // before this load get theirs too. Without `notify` the lists are not re-sorted, which is left
    // to compact.
    applyRanks(ranks, false);
}

// Replaces usage counts by their order: usages 0, 0, 3 and 40 are saved as no rank, no rank, 1 and
// 2. Ties share a rank. Only the user's words are written as text, in their present order, while
// ranks cover all words.
CString SuggestionDict::save(std::vector<WordRank>& ranks) const
{
    ranks.clear();
    std::map<std::uint16_t, std::vector<std::uint16_t>> byUsage;
    for (std::size_t number = 0; number < words_.size(); ++number)
        byUsage[words_[number].usage].push_back(static_cast<std::uint16_t>(number));
    // The least used words (every word never used, as a rule) get no rank.
    if (!byUsage.empty())
        byUsage.erase(byUsage.begin());
    std::uint16_t rank = 0;
    // The map runs from low to high usage, so ranks rise with use. With at most 65535 groups left
    // after the erase, the 16-bit rank cannot overflow.
    for (const auto& [usage, numbers] : byUsage) {
        ++rank;
        for (const std::uint16_t number : numbers)
            ranks.push_back({suggestionTextHash(words_[number].text.str()), rank});
    }
    std::u16string text;
    for (const SuggestionEntry entry : userWords_) {
        text += words_[suggestionEntryWord(entry)].text.str();
        text += u'\n';
    }
    return CString(std::move(text));
}

void SuggestionDict::applyRanks(const std::vector<WordRank>& ranks, bool notify)
{
    std::unordered_map<std::uint32_t, std::uint16_t> rankOf;
    // Of several records with the same hash, the last one counts.
    for (const WordRank& record : ranks)
        rankOf[record.hash] = record.rank;
    for (std::size_t number = 0; number < words_.size() && !rankOf.empty(); ++number) {
        SuggestionWord& word = words_[number];
        const auto found = rankOf.find(suggestionTextHash(word.text.str()));
        if (found == rankOf.end())
            continue;
        word.usage = found->second;
        if (notify) {
            // Must follow the new usage, since the sorting reads it from the word.
            resortWord(word.text);
            insertTopEntry(makeSuggestionEntry(0, static_cast<std::uint16_t>(number)));
        }
        // Only the first word with a given text takes its rank.
        rankOf.erase(found);
    }
}

// Puts the best five in front in order and leaves the rest in no particular order. Without
// `keepAll`, entries behind the fifth go if their token starts later than the fifth's: with starts
// 0, 0, 0, 0, 3, 3, 7 only the 7 is dropped. Entries with start 0 can never be dropped, so those
// findWord relies on survive.
void SuggestionDict::sortPostings(std::vector<SuggestionEntry>& entries, bool keepAll) const
{
    if (entries.size() < 2)
        return;
    const std::size_t best = std::min<std::size_t>(entries.size(), 5);
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(best), entries.end(),
                      [this](SuggestionEntry a, SuggestionEntry b) { return comesBefore(a, b); });
    if (keepAll || entries.size() <= 5)
        return;
    const unsigned fifthStart = suggestionEntryStart(entries[4]);
    entries.erase(std::remove_if(entries.begin() + 5, entries.end(),
                                 [fifthStart](SuggestionEntry e) { return suggestionEntryStart(e) > fifthStart; }),
                  entries.end());
    entries.shrink_to_fit();
}

void SuggestionDict::insertTopEntry(SuggestionEntry entry)
{
    if (topWords_.empty()) {
        topWords_.push_back(entry);
        return;
    }
    // The counts may have changed since the last call, and lower_bound needs a list in the current
    // order.
    sortEntries(topWords_);
    const auto at = std::lower_bound(topWords_.begin(), topWords_.end(), entry,
                                     [this](SuggestionEntry a, SuggestionEntry b) { return comesBefore(a, b); });
    // An entry already in the list is found at its own position, and is not inserted twice.
    if (at != topWords_.end() && suggestionEntryWord(*at) == suggestionEntryWord(entry))
        return;
    topWords_.insert(at, entry);
    if (topWords_.size() > 5)
        topWords_.resize(5);
}

void SuggestionDict::compact()
{
    // Comes first because the top words below are picked from the front of the sorted lists.
    for (Postings& level : levels_) {
        for (auto& [hash, entries] : level)
            sortPostings(entries, false);
    }
    topWords_.clear();
    if (!levels_.empty()) {
        // Every indexed token has a prefix of one unit, so this level reaches each word with an
        // indexed token. Each list gives at most five entries and ends at its first never used
        // word.
        for (const auto& [hash, entries] : levels_[0]) {
            const std::size_t best = std::min<std::size_t>(entries.size(), 5);
            for (std::size_t i = 0; i < best && words_[suggestionEntryWord(entries[i])].usage > 0; ++i)
                topWords_.push_back(entries[i]);
        }
    }
    if (topWords_.size() < 2)
        return;
    const std::size_t best = std::min<std::size_t>(topWords_.size(), 5);
    std::partial_sort(topWords_.begin(), topWords_.begin() + static_cast<std::ptrdiff_t>(best), topWords_.end(),
                      [this](SuggestionEntry a, SuggestionEntry b) { return comesBefore(a, b); });
    // Keeps only entries that share the best token start: with starts 0, 0, 0, 4, 4 three remain.
    const unsigned firstStart = suggestionEntryStart(topWords_[0]);
    std::size_t kept = 1;
    while (kept < best && suggestionEntryStart(topWords_[kept]) == firstStart)
        ++kept;
    topWords_.resize(kept);
}

void SuggestionDict::useWord(const CString& text)
{
    if (text.IsEmpty())
        return;
    SuggestionEntry entry = 0;
    if (findWord(text.str(), entry)) {
        SuggestionWord& word = words_[suggestionEntryWord(entry)];
        // Stops at the largest count; wrapping to 0 would turn the most used word into an unused
        // one.
        if (word.usage != 0xFFFF)
            ++word.usage;
        // The word's posting lists are not touched, so the new count changes the order of prefix
        // matches only at the next compact or re-sort.
        sortEntries(userWords_);
        insertTopEntry(entry);
        return;
    }
    const std::uint16_t number = addWord(text);
    // A new word starts with usage 0 at the front; the next use of a known word sorts the list and
    // moves it behind the used ones.
    if (number != SUGGESTION_NO_WORD)
        userWords_.insert(userWords_.begin(), makeSuggestionEntry(0, number));
}

void SuggestionDict::resortWord(const CString& text)
{
    const std::u16string_view view = text.str();
    // Only an added word's prefixes have levels; a longer text would reach past the last one.
    if (view.size() > levels_.size()) {
        DBGCHK("");
        return;
    }
    // Re-sorts each list the word's token prefixes lead to, since its usage counts in all of them.
    // Nothing is dropped here, unlike in compact.
    forEachTokenPrefix(view, [&](std::size_t, std::size_t length, std::uint16_t hash) {
        Postings& level = levels_[length - 1];
        const auto found = level.find(hash);
        if (found == level.end()) {
            DBGCHK("");
            return;
        }
        sortPostings(found->second, true);
    });
}

// Returns two blocks, each in text order: the prefix matches, then top words to fill up to
// `maxCount`. An empty or unknown prefix gives top words only.
unsigned SuggestionDict::query(const CString& prefix, std::vector<CString>& results, unsigned maxCount) const
{
    results.clear();
    if (const std::vector<SuggestionEntry>* postings = postingsOf(prefix.str())) {
        // Takes entries from the front as they stand; after a sort only the first five are in rank
        // order, so a larger count adds the others in no set order.
        const std::size_t count = std::min<std::size_t>(maxCount, postings->size());
        for (std::size_t i = 0; i < count; ++i)
            results.push_back(words_[suggestionEntryWord((*postings)[i])].text);
        // Sorted after the cut: rank decides which words are shown, the text only where they
        // stand.
        std::stable_sort(results.begin(), results.end(), textBefore);
    }
    if (results.size() < maxCount) {
        const std::size_t missing = maxCount - results.size();
        std::vector<CString> more;
        for (const SuggestionEntry entry : topWords_) {
            if (more.size() >= missing)
                break;
            const CString& text = words_[suggestionEntryWord(entry)].text;
            if (std::none_of(results.begin(), results.end(), [&](const CString& r) { return r.str() == text.str(); }))
                more.push_back(text);
        }
        std::stable_sort(more.begin(), more.end(), textBefore);
        results.insert(results.end(), more.begin(), more.end());
    }
    return static_cast<unsigned>(results.size());
}

// Clears the counts only. The posting lists and top words keep their order until compact, which
// then finds no used word and leaves the top words empty.
void SuggestionDict::resetUsage()
{
    for (SuggestionWord& word : words_)
        word.usage = 0;
}
