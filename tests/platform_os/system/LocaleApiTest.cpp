#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/LocaleApi.h"

TEST(LocaleApi, LanguageNamesComeFromTheProfile)
{
    TempDeviceRoot device;
    device.profile("[System]\nSystemLanguage=0x0411\nIso639LangName=ja\nIso639LangName2=jpn\n");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    WCHAR buffer[85] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME2, buffer, 85), 4);
    EXPECT_EQ(std::u16string(buffer), u"jpn");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, buffer, 85), 3);
    EXPECT_EQ(std::u16string(buffer), u"ja");
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SISO639LANGNAME, buffer, 85), 3) << "the system's own identifier";
}

TEST(LocaleApi, DefaultsOfACommonHandheld)
{
    TempDeviceRoot device;
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    device.profile("[System]\nUserLanguage=0x0407\n");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0407) << "the user language stands in for a missing system language";
    WCHAR buffer[8] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME2, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), u"eng");
}

TEST(LocaleApi, SizesAndFailures)
{
    TempDeviceRoot device;
    device.profile("[System]\nIso639LangName2=\n");
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME2, buffer, 4), 1) << "an empty answer";
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, nullptr, 0), 3);

    struct Case {
        const char* label;
        LCID locale;
        LCTYPE type;
        int size;
        DWORD error;
    } cases[] = {
            {"buffer without room for the NUL", LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, 2,
             ERROR_INSUFFICIENT_BUFFER},
            {"another locale", 0x0407, LOCALE_SISO639LANGNAME, 4, ERROR_INVALID_PARAMETER},
            {"negative size", LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, -1, ERROR_INVALID_PARAMETER},
            {"another information type", LOCALE_SYSTEM_DEFAULT, 0x5A, 4, ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, buffer, c.size), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
