/*
 * Checks the language identifier, the ISO language names and the formatted dates that the locale
 * functions give for a device's settings. Each test sets up its own TempDeviceRoot before the
 * first call and, where it needs settings, writes a profile text; the functions take no device
 * argument, so the results show which settings are in force. Successful calls return lengths in
 * characters that include the closing NUL, while failures return 0 and, where checked, leave their
 * reason in GetLastError. The date table goes through dateText, which folds both outcomes into one
 * string.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/LocaleApi.h"
#include "platform/os/system/SystemApi.h"

TEST(LocaleApi, LanguageNamesComeFromTheProfile)
{
    TempDeviceRoot device;
    device.profile("[System]\nSystemLanguage=0x0411\nIso639LangName=ja\nIso639LangName2=jpn\n");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    WCHAR buffer[85] = {};
    // The count includes the NUL: "jpn" gives 4, and "ja" below gives 3.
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
    // The profile changes between two calls in one process, so the identifier must follow it and
    // not stay at the earlier 0x0409.
    device.profile("[System]\nUserLanguage=0x0407\n");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0407) << "the user language stands in for a missing system language";
    WCHAR buffer[8] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME2, buffer, 8), 4);
    // The name is not derived from the identifier: the user language is now 0x0407, yet without an
    // Iso639LangName2 entry the answer stays "eng".
    EXPECT_EQ(std::u16string(buffer), u"eng");
}

TEST(LocaleApi, SizesAndFailures)
{
    TempDeviceRoot device;
    // An entry that is present but empty counts as an answer and is not replaced by the default
    // name: only the NUL is written, so the length is 1.
    device.profile("[System]\nIso639LangName2=\n");
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME2, buffer, 4), 1) << "an empty answer";
    EXPECT_EQ(buffer[0], u'\0');
    // A null buffer with size 0 asks for the needed size: two letters and the NUL.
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
        // Cleared for each case, so that an error left by the case before cannot pass for this
        // one's; two neighbouring cases expect the same code.
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, buffer, c.size), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    // Null is accepted only together with size 0; with a size of 4 it is a bad parameter.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

namespace {

// Gives the formatted date, or the error code as text such as "<error 87>", so one table can hold
// successes and failures alike.
std::u16string dateText(LCID locale, DWORD flags, WORD year, WORD month, WORD day)
{
    SYSTEMTIME date {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    date.wDayOfWeek = 6;  // wrong on purpose: the day's name is worked out
    WCHAR buffer[128] = {};
    if (GetDateFormatW(locale, flags, &date, nullptr, buffer, 128) == 0) {
        const std::string code = std::to_string(GetLastError());
        return u"<error " + std::u16string(code.begin(), code.end()) + u">";
    }
    return buffer;
}

}  // namespace

TEST(LocaleApi, DatesInTheFormsOfEachLanguage)
{
    TempDeviceRoot device;
    // Makes LOCALE_SYSTEM_DEFAULT stand for 0x0406, hence "24. december 2026" in the table.
    device.profile("[System]\nSystemLanguage=0x0406\n");
    struct Case {
        LCID locale;
        DWORD flags;
        WORD year, month, day;
        std::u16string expected;
    };
    // The edges come in pairs: 29 February passes in 2024 and fails in 2023, and 1 January 1601
    // passes while the day before fails. Exactly one of the two format flags must be given; both
    // or neither end in 1004, not 87.
    const Case cases[] = {
            {0x0409, DATE_LONGDATE, 2026, 12, 13, u"Sunday, December 13, 2026"},
            {0x0409, DATE_SHORTDATE, 2026, 2, 3, u"2/3/2026"},
            {0x0809, DATE_LONGDATE, 2026, 2, 3, u"03 February 2026"},
            {0x0406, DATE_LONGDATE, 2024, 2, 29, u"29. februar 2024"},
            {0x0406, DATE_SHORTDATE, 2024, 2, 29, u"29-02-2024"},
            {0x0407, DATE_LONGDATE, 2000, 1, 1, u"Samstag, 1. Januar 2000"},
            {0x040C, DATE_LONGDATE, 2026, 8, 15, u"samedi 15 ao\u00fbt 2026"},
            {0x0C0A, DATE_LONGDATE, 2026, 12, 13, u"domingo, 13 de diciembre de 2026"},
            {0x080A, DATE_LONGDATE, 2026, 12, 13, u"domingo, 13 de diciembre de 2026"},  // another Spanish
            {0x041D, DATE_LONGDATE, 1601, 1, 1, u"den 1 januari 1601"},
            {0x0816, DATE_LONGDATE, 2026, 3, 3, u"ter\u00e7a-feira, 3 de mar\u00e7o de 2026"},
            {LOCALE_SYSTEM_DEFAULT, DATE_LONGDATE, 2026, 12, 24, u"24. december 2026"},
            {0x0411, DATE_LONGDATE, 2026, 12, 13, u"<error 87>"},  // Japanese: not known
            {0x0409, DATE_LONGDATE, 2023, 2, 29, u"<error 87>"},   // no such day
            {0x0409, DATE_LONGDATE, 1600, 12, 31, u"<error 87>"},  // before the calendar
            {0x0409, DATE_LONGDATE, 2026, 13, 1, u"<error 87>"},
            {0x0409, DATE_LONGDATE | DATE_SHORTDATE, 2026, 1, 1, u"<error 1004>"},
            {0x0409, 0, 2026, 1, 1, u"<error 1004>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateText(c.locale, c.flags, c.year, c.month, c.day), c.expected)
                << std::hex << c.locale << " " << std::dec << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(LocaleApi, DateBufferSizesAndToday)
{
    TempDeviceRoot device;
    // The third field is the day of the week, so this is 13 December 2026.
    const SYSTEMTIME date {2026, 12, 0, 13, 0, 0, 0, 0};
    const int needed = GetDateFormatW(0x0409, DATE_LONGDATE, &date, nullptr, nullptr, 0);
    // "Sunday, December 13, 2026" has 25 characters, and the NUL makes 26; the buffer of 25 below
    // is therefore one short.
    EXPECT_EQ(needed, 26);
    WCHAR small[25] = {};
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_LONGDATE, &date, nullptr, small, 25), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_LONGDATE, &date, u"yyyy", small, 25), 0) << "pictures are not offered";
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_LONGDATE, &date, nullptr, nullptr, 5), 0);

    SYSTEMTIME now {};
    GetLocalTime(&now);
    WCHAR today[128] = {}, written[128] = {};
    ASSERT_GT(GetDateFormatW(0x0409, DATE_SHORTDATE, nullptr, nullptr, today, 128), 0);
    ASSERT_GT(GetDateFormatW(0x0409, DATE_SHORTDATE, &now, nullptr, written, 128), 0);
    EXPECT_EQ(std::u16string(today), std::u16string(written)) << "no date: today, in the device's time zone";
}
