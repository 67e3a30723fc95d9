// A translation table: English source texts of the user interface and their translations, read
// from a language file (".lng") that stays mapped while the table lives, because the entries
// point into it.
//
// The file is UTF-16 LE text without a header. Each entry is a source field followed by a
// translation field; a field is "[", its text and the matching "]" (brackets inside a field nest).
// Text outside the fields is skipped. A line break inside a text is written "\r" or "\n".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "zellibs/zelutils/fs/MappedFile.h"

// The largest language file a table reads (4 MiB): the installer's texts and their translations
// take a small part of it. A larger file is refused before anything of it is read, and a language
// file unpacked for loading stops growing at this size.
constexpr std::uint64_t kMaxTranslationFileBytes = std::uint64_t(4) << 20;

class XlateTable {
public:
    struct Entry {
        std::u16string_view source;       // with line breaks written "\r" and "\n"
        std::u16string_view translation;  // likewise
    };

    XlateTable() = default;
    explicit XlateTable(const CString& path) { load(path); }
    XlateTable(const XlateTable&) = delete;
    XlateTable& operator=(const XlateTable&) = delete;

    // Reads the file unless the table already holds it (same path, same size and modification
    // time). True when the table holds at least one entry. A file that cannot be opened or mapped
    // (missing, renamed, a folder, empty, larger than kMaxTranslationFileBytes) is a failed load
    // that leaves the table as it was; a file that is read but gives no entry leaves an empty
    // table. Both give false.
    bool load(const CString& path);
    // The translation of the source text; the source text itself (cut before a final "@@") when
    // there is none. Lookups are exact first, then without regard to case.
    CString translate(const WCHAR* source) const;

    bool isLoaded() const { return loaded_; }
    // The path the table was read from; empty while no file could be mapped.
    const CString& path() const { return path_; }
    // True when the table was read from this path and the file has not changed since.
    bool holdsFile(const CString& path) const;
    // The entries in lookup order.
    const std::vector<Entry>& entries() const { return entries_; }

    // Entry order: by UTF-16 unit over the common length; when that part is equal, the longer
    // text first. Texts are equal only when they also have the same length.
    static int compareEntries(std::u16string_view a, std::u16string_view b);
    // The same without regard to case.
    static int compareEntriesNoCase(std::u16string_view a, std::u16string_view b);
    // What an untranslated source text shows: the text cut before a final "@@" (the suffix that
    // tells identical English texts apart), when the last "@" directly follows another.
    static CString withoutContext(std::u16string_view source);

private:
    struct FileStamp {
        uint64_t size = 0;
        uint64_t lastWrite = 0;  // 100 ns units since 1601
        bool operator==(const FileStamp&) const = default;
    };
    static bool readStamp(const CString& path, FileStamp& stamp);
    void parse(const char16_t* text, size_t units);

    std::vector<Entry> entries_;
    bool loaded_ = false;
    MappedFile file_;
    CString path_;
    FileStamp stamp_;
};
