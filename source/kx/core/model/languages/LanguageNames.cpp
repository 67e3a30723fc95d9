/*
 * Translates between 16-bit language ids and culture or language names by looking rows up in the
 * culture table. The custom language is answered from constants before the table is asked, in both
 * directions.
 */
#include "source/kx/core/model/languages/LanguageNames.h"

#include "source_vk/vkutils/CultureTable.h"

namespace {

constexpr const WCHAR* kCustomCultureName = u"custm";
constexpr const WCHAR* kCustomLanguageName = u"Custom language";

// A name of the language's row; "Custom language" for the custom language.
bool languageName(std::uint16_t lcid, const WCHAR* CultureEntry::*field, CString& name)
{
    if (lcid == CUSTOM_LANGUAGE_ID) {
        name = kCustomLanguageName;
        return true;
    }
    const int index = FindCultureByLcid(lcid);
    // A negative index must leave here, since the cast to unsigned below would turn -1 into a huge
    // row number.
    if (index < 0)
        return false;
    name = getCultureEntry(static_cast<unsigned>(index))->*field;
    return true;
}

}  // namespace

bool lcidFromCultureName(const CString& name, std::uint16_t& lcid)
{
    lcid = 0;
    if (name.CompareNoCase(kCustomCultureName) == 0) {
        lcid = CUSTOM_LANGUAGE_ID;
        return true;
    }
    std::uint32_t found = 0;
    if (!findCultureIdByName(name, found))
        return false;
    // The table search works on 32 bits, and the low 16 are kept as the id.
    lcid = static_cast<std::uint16_t>(found);
    return true;
}

bool getCultureName(std::uint16_t lcid, CString& name)
{
    if (lcid == CUSTOM_LANGUAGE_ID) {
        name = kCustomCultureName;
        return true;
    }
    return findCultureNameById(lcid, name);
}

bool getLanguageEnglishName(std::uint16_t lcid, CString& name)
{
    return languageName(lcid, &CultureEntry::languageName, name);
}

bool getLanguageNativeName(std::uint16_t lcid, CString& name)
{
    return languageName(lcid, &CultureEntry::nativeName, name);
}
