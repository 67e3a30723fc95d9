// The content of an ini file: its sections by name, each a map of keys to texts. Names and keys
// compare exactly (case matters, ordered by UTF-16 unit). The section with the empty name holds
// the keys that stand before any section header.
#pragma once

#include <cstdint>
#include <map>

#include "platform/base/CString.h"
#include "zellibs/zelutils/ini/IniSection.h"

class IniSectionMap {
public:
    using Sections = std::map<CString, IniSection>;

    // True with the key's text when both the section and the key exist.
    bool getString(const CString& section, const CString& key, CString& value) const;
    // The key's text read as a decimal int; the default when the key is missing or holds no number.
    int getInt(const CString& section, const CString& key, int defaultValue) const;
    // Sets the key's text, creating the section and the key when they are missing.
    void setString(const CString& section, const CString& key, const CString& value);
    void setInt(const CString& section, const CString& key, int value);

    // The named section, created empty when it is missing.
    IniSection& section(const CString& name);
    // The named section, or null.
    const IniSection* findSection(const CString& name) const;
    IniSection* findSection(const CString& name);
    // Removes the named section with its keys.
    void removeSection(const CString& name) { sections_.erase(name); }

    // Typed reads of one key, for settings files (the debug-mode settings, the settings store):
    // the key's value trimmed: "1", "true", "yes" (any case) give true, "0", "false", "no" false;
    // anything else, an empty value and a missing key the default.
    static bool getBool(const IniSectionMap& map, const CString& section, const CString& key, bool defaultValue);
    // An unsigned decimal; the default when the key is missing or holds no number.
    static std::uint32_t getUInt(const IniSectionMap& map, const CString& section, const CString& key,
                                 std::uint32_t defaultValue);
    // A decimal number, "," read as "."; the default when the key is missing or the whole text is
    // no number.
    static double getDouble(const IniSectionMap& map, const CString& section, const CString& key, double defaultValue);
    // The key's text, an empty one included; the default only when the section or key is missing.
    static CString getStringOrDefault(const IniSectionMap& map, const CString& section, const CString& key,
                                      const CString& defaultValue);

    const Sections& sections() const { return sections_; }
    bool empty() const { return sections_.empty(); }
    void clear() { sections_.clear(); }

    friend bool operator==(const IniSectionMap&, const IniSectionMap&) = default;

private:
    Sections sections_;
};
