/*
 * Reads the default language and its ISO names from the device profile; GetLocaleInfoW uses
 * GetSystemDefaultLangID to decide which explicit locale it accepts.
 */
#include "platform/os/system/LocaleApi.h"

#include <algorithm>
#include <string>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/internal/OsText.h"

LANGID GetSystemDefaultLangID()
{
    constexpr long long kLastLanguage = 0xFFFF;
    // The user language serves only as the fallback for SystemLanguage. The upper limit keeps the
    // narrowing to 16 bits lossless.
    const long long user = platform::profileInt("System", "UserLanguage", 0x0409, 0, kLastLanguage);
    return static_cast<LANGID>(platform::profileInt("System", "SystemLanguage", user, 0, kLastLanguage));
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size)
{
    // The whole LCID is compared, so an identifier with higher bits set is refused.
    if ((locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_USER_DEFAULT && locale != GetSystemDefaultLangID()) ||
        size < 0 || (!data && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    if (type == LOCALE_SISO639LANGNAME)
        text = platform::profileString("System", "Iso639LangName", u"en");
    else if (type == LOCALE_SISO639LANGNAME2)
        text = platform::profileString("System", "Iso639LangName2", u"eng");
    else {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return platform::copyTextOut(text, data, size);
}
