/*
 * Turns the text description into a list of entries. Each line is split into words and passed to
 * one DescriptionParser that lives for the whole file, because statements build on earlier ones:
 * method and project set defaults, while folder, feature and record extend the last entry.
 * Problems travel as text, with an empty string for success, and reading stops at the first one.
 * Entries parsed before it remain in the caller's vector.
 */
#include "PayloadDescription.h"

#include <fstream>

namespace {

// Words of one line: blanks separate, double quotes hold blanks, '#' outside quotes ends the line.
bool splitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // Setting inWord here lets "" stand as an empty word. Quotes may also open inside a
            // word: a"b c"d gives the single word ab cd.
            quoted = inWord = true;
        } else if (c == '#') {
            // A word still open here is kept by the check after the loop.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

class DescriptionParser {
public:
    DescriptionParser(std::filesystem::path folder, std::vector<DescribedEntry>& entries)
        : folder_(std::move(folder)), entries_(entries)
    {
    }

    // An empty result: the statement is fine.
    std::string statement(const std::vector<std::string>& words)
    {
        // words must hold at least one word; the caller passes over blank and comment lines.
        const std::string& keyword = words[0];
        if (keyword == "method")
            return words.size() == 2 && parseMethod(words[1], method_) ? "" : "method takes one known method";
        if (keyword == "file" || keyword == "package")
            return entry(words, keyword == "package");
        if (keyword == "translation")
            return translation(words);
        if (keyword == "project") {
            if (words.size() != 2)
                return "project takes one path";
            // An absolute path in the description replaces folder_ under the rules of operator/.
            project_ = folder_ / words[1];
            return "";
        }
        // The statements below attach to the last entry, so a file or translation line closes the
        // package before it.
        if (entries_.empty() || !entries_.back().isPackage)
            return keyword + " outside a package";
        if (keyword == "folder" && (words.size() == 2 || words.size() == 3)) {
            entries_.back().folders.push_back(
                    {words[1], words.size() == 3 ? folder_ / words[2] : std::filesystem::path()});
            return "";
        }
        if (keyword == "feature" && words.size() == 2) {
            if (project_.empty())
                return "feature before a project line";
            entries_.back().feature = words[1];
            // The path is copied into the entry, so a later project line affects only the feature
            // lines after it.
            entries_.back().project = project_;
            return "";
        }
        if (keyword == "record" && words.size() == 3) {
            const std::string& number = words[1];
            // stoul throws on text without digits or on overflow; nine digits reach at most
            // 999999999, which fits in 32 bits.
            if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
                return "a record type is a number";
            const unsigned long type = std::stoul(number);
            // 0, 1 and 2 mark the end, a file and a folder in the package header, so they cannot
            // be item records.
            if (type < 3 || type == 7)
                return "record types are 3 to 6, 8 and above";
            entries_.back().records.push_back({static_cast<std::uint32_t>(type), folder_ / words[2]});
            return "";
        }
        return "unknown statement " + keyword;
    }

private:
    std::string entry(const std::vector<std::string>& words, bool package)
    {
        const size_t methodAt = package ? 2 : 3;
        if (words.size() < methodAt || words.size() > methodAt + 1)
            return package ? "package takes a name and a method" : "file takes a name, a path and a method";
        DescribedEntry entry;
        entry.name = words[1];
        entry.isPackage = package;
        // Takes the method in force at this line; a method word on the line itself overrides it
        // below.
        entry.method = method_;
        if (!package)
            entry.file = folder_ / words[2];
        if (words.size() > methodAt && !parseMethod(words[methodAt], entry.method))
            return "unknown method " + words[methodAt];
        entries_.push_back(std::move(entry));
        return "";
    }

    // Always LZMA: the stored bytes are those of a language file on the device, whose digest the
    // map gives.
    std::string translation(const std::vector<std::string>& words)
    {
        if (words.size() != 3)
            return "translation takes a language id and a path";
        const std::string& number = words[1];
        // The checks run left to right, so stoul sees only one to five digits. 99999 passes the
        // length test and fails the range test.
        if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(number) == 0 || std::stoul(number) > 0xFFFF)
            return "a language id is a number from 1 to 65535";
        const auto id = static_cast<std::uint16_t>(std::stoul(number));
        // Entries of other kinds hold 0, which id cannot be, so they never match. Comparing
        // numbers makes 1030 and 01030 the same language.
        for (const DescribedEntry& earlier : entries_) {
            if (earlier.translation == id)
                return "a second translation of language " + number;
        }
        DescribedEntry entry;
        entry.translation = id;
        entry.name = "Translation_" + std::to_string(entry.translation);
        entry.method = 1;
        entry.file = folder_ / words[2];
        entries_.push_back(std::move(entry));
        return "";
    }

    std::filesystem::path folder_;
    std::vector<DescribedEntry>& entries_;
    std::uint32_t method_ = 1;
    std::filesystem::path project_;
};

}  // namespace

bool parseMethod(const std::string& word, std::uint32_t& method)
{
    // An unknown word leaves method as it was.
    if (word != "stored" && word != "lzma" && word != "deflate")
        return false;
    method = word == "stored" ? 0 : word == "lzma" ? 1 : 2;
    return true;
}

bool readPayloadDescription(const std::filesystem::path& path, std::vector<DescribedEntry>& entries, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    DescriptionParser parser(path.parent_path(), entries);
    std::string line;
    std::vector<std::string> words;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string problem;
        if (!splitWords(line, words))
            problem = "a quote is not closed";
        else if (!words.empty())
            problem = parser.statement(words);
        if (!problem.empty()) {
            error = path.string() + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}
