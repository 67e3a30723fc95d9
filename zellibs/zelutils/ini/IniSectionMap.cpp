/*
 * Looks up and changes values by section and key. All values are kept as text: the typed getters
 * fetch it through getString and parse it on each call, and fall back to the caller's default.
 * Reads go through findSection and add nothing, while writes go through section, which creates
 * what is missing.
 */
#include "zellibs/zelutils/ini/IniSectionMap.h"

#include "zellibs/zelutils/text/Formats.h"

bool IniSectionMap::getString(const CString& section, const CString& key, CString& value) const
{
    const IniSection* found = findSection(section);
    const CString* text = found ? found->find(key) : nullptr;
    // A missing section and a missing key look the same to the caller, and value keeps what it
    // held.
    if (text == nullptr)
        return false;
    value = *text;
    return true;
}

int IniSectionMap::getInt(const CString& section, const CString& key, int defaultValue) const
{
    CString text;
    int value = 0;
    if (!getString(section, key, text) || !parseInt(text.GetString(), value))
        return defaultValue;
    return value;
}

void IniSectionMap::setString(const CString& section, const CString& key, const CString& value)
{
    this->section(section).set(key, value);
}

void IniSectionMap::setInt(const CString& section, const CString& key, int value)
{
    setString(section, key, intToString(value));
}

IniSection& IniSectionMap::section(const CString& name)
{
    auto it = sections_.find(name);
    // The name is stored both as the map key and inside the section, so the two agree. Asking for
    // a missing name leaves an empty section behind, after which the map no longer counts as
    // empty.
    if (it == sections_.end())
        it = sections_.emplace(name, IniSection(name)).first;
    return it->second;
}

const IniSection* IniSectionMap::findSection(const CString& name) const
{
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

IniSection* IniSectionMap::findSection(const CString& name)
{
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

bool IniSectionMap::getBool(const IniSectionMap& map, const CString& section, const CString& key, bool defaultValue)
{
    CString value;
    if (!map.getString(section, key, value) || value.IsEmpty())
        return defaultValue;
    // Trimmed after the test for empty text, so a value of blanks becomes empty here, matches
    // nothing below and ends at the default. " Yes " gives true, "2" the default.
    value.Trim();
    if (value == u"0")
        return false;
    if (value == u"1")
        return true;
    if (value.CompareNoCase(u"false") == 0 || value.CompareNoCase(u"no") == 0)
        return false;
    if (value.CompareNoCase(u"true") == 0 || value.CompareNoCase(u"yes") == 0)
        return true;
    return defaultValue;
}

std::uint32_t IniSectionMap::getUInt(const IniSectionMap& map, const CString& section, const CString& key,
                                     std::uint32_t defaultValue)
{
    CString value;
    unsigned int number = 0;
    if (!map.getString(section, key, value) || !parseUInt(value, number))
        return defaultValue;
    return number;
}

double IniSectionMap::getDouble(const IniSectionMap& map, const CString& section, const CString& key,
                                double defaultValue)
{
    CString value;
    double number = 0;
    if (!map.getString(section, key, value) || !parseDouble(value, number))
        return defaultValue;
    return number;
}

CString IniSectionMap::getStringOrDefault(const IniSectionMap& map, const CString& section, const CString& key,
                                          const CString& defaultValue)
{
    CString value;
    // Unlike in getBool, a key with empty text counts as present, so the empty text is returned.
    return map.getString(section, key, value) ? value : defaultValue;
}
