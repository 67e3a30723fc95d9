// The fixed table of 145 cultures that ties language identifiers (LCIDs) to culture names and to
// the English and native names of their languages, ordered by English language name and then by
// country. Lookups scan from the first row, so the first match wins: rows 50 ("en-ZW") and 95
// ("mn-MN") repeat the identifiers of rows 49 and 94 and are found only by index and by name.
// LCID 1034 (Spanish, traditional sort) has no row and is looked up as 3082 ("es-ES").
// The table is constant; every function may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

struct CultureEntry {
    const WCHAR* cultureName;   // "en-US"
    std::uint32_t lcid;         // 16-bit language identifier
    const WCHAR* languageName;  // English name of the language
    const WCHAR* country;       // empty for the two script rows "zh-Hans" and "zh-Hant"
    const WCHAR* nativeName;    // the language's own name
};

constexpr unsigned CULTURE_COUNT = 145;

// The row at that index; null above 144.
const CultureEntry* getCultureEntry(unsigned index);
// Index of the first row with that LCID (1034 as 3082); -1 when none.
int FindCultureByLcid(std::uint32_t lcid);
// Index of the first row whose culture name equals the text without regard to case; -1 when none.
int FindCultureByName(const CString& name);
// True and the row's LCID when the name is found; false and 0 when not.
bool GetLcidFromCultureName(const CString& name, std::uint32_t& lcid);
// True and the row's culture name when the LCID is found (1034 as 3082); false with the text
// unchanged when not.
bool GetCultureNameFromLcid(std::uint32_t lcid, CString& name);

// The names the project data's language helpers use for the same two lookups.
inline bool findCultureIdByName(const CString& name, std::uint32_t& lcid)
{
    return GetLcidFromCultureName(name, lcid);
}
inline bool findCultureNameById(std::uint32_t lcid, CString& name)
{
    return GetCultureNameFromLcid(lcid, name);
}
