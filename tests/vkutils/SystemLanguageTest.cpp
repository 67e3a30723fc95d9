/*
 * Writes one profile after another into a temporary device root and checks the language code read
 * from it and whether the interface counts as Japanese.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "source_vk/vkutils/SystemLanguage.h"
#include "zellibs/zelutils/text/TextEncoding.h"

TEST(SystemLanguage, CodeFallsBackFromThreeLettersToTwoToTheCultureName)
{
    // An empty value passes the choice on to the next key, while a profile with no keys gives
    // "eng". Case matters for the Japanese answer: "JPN" is returned as written but does not count
    // as Japanese.
    struct Case {
        const char* profile;
        const char* code;
        bool japanese;
    } cases[] = {
            {"", "eng", false},
            {"Iso639LangName2=jpn\n", "jpn", true},
            {"Iso639LangName2=JPN\n", "JPN", false},
            {"Iso639LangName2=\nIso639LangName=ja\n", "ja", true},
            {"Iso639LangName2=\nIso639LangName=de\n", "de", false},
            {"Iso639LangName2=\nIso639LangName=\nSystemLanguage=0x0411\n", "ja-JP", true},
            {"Iso639LangName2=\nIso639LangName=\nUserLanguage=0x0407\n", "de-DE", false},
            {"Iso639LangName2=\nIso639LangName=\nSystemLanguage=0x040A\n", "es-ES", false},
            {"Iso639LangName2=\nIso639LangName=\nSystemLanguage=0x0001\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        TempDeviceRoot device("kxvk");
        device.profile(std::string("[System]\n") + c.profile);
        EXPECT_EQ(toUtf8(getSystemLanguageCode()), c.code);
        EXPECT_EQ(isJapaneseUserInterface(), c.japanese);
    }
}
