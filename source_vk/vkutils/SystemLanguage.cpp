/*
 * Reads the system locale's language name, falling back from one form to the next while the answer
 * is empty, and compares the result with the Japanese spellings.
 */
#include "source_vk/vkutils/SystemLanguage.h"

#include "platform/os/system/LocaleApi.h"
#include "source_vk/vkutils/CultureTable.h"

namespace {

constexpr int kLocaleBufferUnits = 85;
constexpr std::uint32_t kLcidJapanese = 1041;

CString localeText(LCTYPE type)
{
    WCHAR buffer[kLocaleBufferUnits] = {};
    // A failed query returns 0 and becomes an empty text, which sends the caller on to its next
    // source.
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type, buffer, kLocaleBufferUnits) <= 0)
        return CString();
    CString text(buffer);
    text.Trim();
    return text;
}

}  // namespace

CString getSystemLanguageCode()
{
    CString code = localeText(LOCALE_SISO639LANGNAME2);
    if (code.IsEmpty())
        code = localeText(LOCALE_SISO639LANGNAME);
    if (code.IsEmpty())
        GetCultureNameFromLcid(GetSystemDefaultLangID(), code);
    return code;
}

bool isJapaneseUserInterface()
{
    const CString code = getSystemLanguageCode();
    CString japanese;
    GetCultureNameFromLcid(kLcidJapanese, japanese);
    return code == u"jpn" || code == u"ja" || code == japanese;
}
