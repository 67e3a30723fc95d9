// Dates in the forms of the languages the device knows. Each form is a picture: "d"/"dd" the day,
// "dddd" the day's name, "M"/"MM" the month, "MMMM" its name, "yyyy" the year, text between single
// quotes as it stands, any other character as it stands.
#include <array>
#include <string>
#include <string_view>

#include "platform/os/internal/OsText.h"
#include "platform/os/system/LocaleApi.h"
#include "platform/os/system/SystemApi.h"

namespace {

// One row per language. The views point at string literals, which live as long as the process, so
// a row owns nothing and pointers to it stay good. `days` is indexed by what dayOfWeek returns,
// `months` by the month number less one, so the order of the names is part of the contract.
struct DateLanguage {
    LANGID language;
    std::u16string_view shortForm;
    std::u16string_view longForm;
    std::array<std::u16string_view, 7> days;  // Sunday first
    std::array<std::u16string_view, 12> months;
};

constexpr std::array<std::u16string_view, 7> kEnglishDays {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                           u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<std::u16string_view, 12> kEnglishMonths {u"January",   u"February", u"March",    u"April",
                                                              u"May",       u"June",     u"July",     u"August",
                                                              u"September", u"October",  u"November", u"December"};
constexpr std::array<std::u16string_view, 7> kPortugueseDays {u"domingo",      u"segunda-feira", u"ter\u00e7a-feira",
                                                              u"quarta-feira", u"quinta-feira",  u"sexta-feira",
                                                              u"s\u00e1bado"};
constexpr std::array<std::u16string_view, 12> kPortugueseMonths {u"janeiro",  u"fevereiro", u"mar\u00e7o", u"abril",
                                                                 u"maio",     u"junho",     u"julho",      u"agosto",
                                                                 u"setembro", u"outubro",   u"novembro",   u"dezembro"};

// The order of the rows matters: findLanguage falls back to the first row with the same primary
// language. 0x0C09 therefore gets the forms of 0x0409, because that row stands before 0x0809. A
// new row put ahead of its relatives takes over that role.
const DateLanguage kLanguages[] = {
        {0x0409, u"M/d/yyyy", u"dddd, MMMM d, yyyy", kEnglishDays, kEnglishMonths},
        {0x0809, u"dd/MM/yyyy", u"dd MMMM yyyy", kEnglishDays, kEnglishMonths},
        {0x0406,
         u"dd-MM-yyyy",
         u"d. MMMM yyyy",
         {u"s\u00f8ndag", u"mandag", u"tirsdag", u"onsdag", u"torsdag", u"fredag", u"l\u00f8rdag"},
         {u"januar", u"februar", u"marts", u"april", u"maj", u"juni", u"juli", u"august", u"september", u"oktober",
          u"november", u"december"}},
        {0x0407,
         u"dd.MM.yyyy",
         u"dddd, d. MMMM yyyy",
         {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
         {u"Januar", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
          u"November", u"Dezember"}},
        {0x040C,
         u"dd/MM/yyyy",
         u"dddd d MMMM yyyy",
         {u"dimanche", u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi"},
         {u"janvier", u"f\u00e9vrier", u"mars", u"avril", u"mai", u"juin", u"juillet", u"ao\u00fbt", u"septembre",
          u"octobre", u"novembre", u"d\u00e9cembre"}},
        {0x0C0A,
         u"dd/MM/yyyy",
         u"dddd, d' de 'MMMM' de 'yyyy",
         {u"domingo", u"lunes", u"martes", u"mi\u00e9rcoles", u"jueves", u"viernes", u"s\u00e1bado"},
         {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio", u"julio", u"agosto", u"septiembre", u"octubre",
          u"noviembre", u"diciembre"}},
        {0x0410,
         u"dd/MM/yyyy",
         u"dddd d MMMM yyyy",
         {u"domenica", u"luned\u00ec", u"marted\u00ec", u"mercoled\u00ec", u"gioved\u00ec", u"venerd\u00ec", u"sabato"},
         {u"gennaio", u"febbraio", u"marzo", u"aprile", u"maggio", u"giugno", u"luglio", u"agosto", u"settembre",
          u"ottobre", u"novembre", u"dicembre"}},
        {0x0413,
         u"d-M-yyyy",
         u"dddd d MMMM yyyy",
         {u"zondag", u"maandag", u"dinsdag", u"woensdag", u"donderdag", u"vrijdag", u"zaterdag"},
         {u"januari", u"februari", u"maart", u"april", u"mei", u"juni", u"juli", u"augustus", u"september", u"oktober",
          u"november", u"december"}},
        {0x041D,
         u"yyyy-MM-dd",
         u"'den 'd MMMM yyyy",
         {u"s\u00f6ndag", u"m\u00e5ndag", u"tisdag", u"onsdag", u"torsdag", u"fredag", u"l\u00f6rdag"},
         {u"januari", u"februari", u"mars", u"april", u"maj", u"juni", u"juli", u"augusti", u"september", u"oktober",
          u"november", u"december"}},
        {0x0414,
         u"dd.MM.yyyy",
         u"d. MMMM yyyy",
         {u"s\u00f8ndag", u"mandag", u"tirsdag", u"onsdag", u"torsdag", u"fredag", u"l\u00f8rdag"},
         {u"januar", u"februar", u"mars", u"april", u"mai", u"juni", u"juli", u"august", u"september", u"oktober",
          u"november", u"desember"}},
        {0x0416, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", kPortugueseDays, kPortugueseMonths},
        {0x0816, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", kPortugueseDays, kPortugueseMonths},
};

constexpr LANGID primaryLanguage(LANGID language)
{
    // The low ten bits hold the primary language, the six above them the sublanguage: 0x0C0A and
    // 0x080A both give 0x0A.
    return language & 0x3FF;
}

// The exact language, else the first one with the same primary language.
const DateLanguage* findLanguage(LANGID language)
{
    // The exact search has to run through the whole table before the looser one starts. In a
    // single pass 0x0816 would stop at the row of 0x0416, which shares its primary language 0x16.
    for (const DateLanguage& known : kLanguages) {
        if (known.language == language)
            return &known;
    }
    for (const DateLanguage& known : kLanguages) {
        if (primaryLanguage(known.language) == primaryLanguage(language))
            return &known;
    }
    // Null means that not even the primary language is in the table; GetDateFormatW turns it into
    // an error.
    return nullptr;
}

bool isLeapYear(int year)
{
    // 2024 and 2000 are leap years, 1900 is not: a century counts only when 400 divides it.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool isValidDate(const SYSTEMTIME& date)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here because the next step uses it as an index into kDays; month 0 or
    // 13 would read outside the array.
    if (date.wYear < 1601 || date.wYear > 30827 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1)
        return false;
    // February gets its 29th day here: 28 + 1 for 2024, 28 + 0 for 2023.
    const int last = kDays[date.wMonth - 1] + (date.wMonth == 2 && isLeapYear(date.wYear) ? 1 : 0);
    return date.wDay <= last;
}

// Sunday 0 (Sakamoto's method).
int dayOfWeek(int year, int month, int day)
{
    // One offset per month, January first. January and February are counted with the year before,
    // so that a leap day only moves the dates after it.
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    // For 13 December 2026: 2026 + 506 - 20 + 5 + 4 + 13 = 2534, which 7 divides, so the result is
    // 0, Sunday. The month must be 1 to 12, and the sum must not be negative or the remainder
    // would be too; isValidDate ensures both before a date gets here.
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// `width` is a minimum: 7 with width 2 gives "07", while 12 with width 1 stays "12" and a
// five-digit year keeps all its digits.
std::u16string number(int value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    // The digits are ASCII, so widening each char gives the right UTF-16 unit.
    return std::u16string(digits.begin(), digits.end());
}

// Walks the picture from left to right, taking one quoted text or one run of equal characters at a
// time. The date must have passed isValidDate, since its month picks a name by index. With the
// Brazilian long form, 13 December 2026 becomes "domingo, 13 de dezembro de 2026".
std::u16string formatPicture(std::u16string_view picture, const DateLanguage& language, const SYSTEMTIME& date)
{
    std::u16string out;
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        // Quoted text is copied before any letter is interpreted; otherwise the "d" of " de "
        // would be replaced by the day.
        if (c == u'\'') {
            const size_t end = picture.find(u'\'', i + 1);
            // A quote that is never closed runs to the end of the picture. `i` then lands one past
            // the size, which still ends the loop.
            const size_t stop = end == std::u16string_view::npos ? picture.size() : end;
            out.append(picture.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // The length of the run selects the form: "d" gives 5, "dd" gives 05, "dddd" the name of
        // the day.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // The name comes from the calculated weekday, so a wrong or unset wDayOfWeek in the
        // caller's structure has no effect.
        if (c == u'd' && run >= 4)
            out.append(language.days[static_cast<size_t>(dayOfWeek(date.wYear, date.wMonth, date.wDay))]);
        else if (c == u'd')
            out += number(date.wDay, run);
        else if (c == u'M' && run >= 4)
            out.append(language.months[date.wMonth - 1u]);
        else if (c == u'M')
            out += number(date.wMonth, run);
        else if (c == u'y')
            out += number(date.wYear, 4);
        else
            out.append(run, c);
        // Steps over the whole run, so "MMMM" yields one name and not four numbers.
        i += run;
    }
    return out;
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR data, int size)
{
    // Compared for equality, not tested as bits, so both forms together or an additional flag are
    // refused. This check comes first: with bad flags the error is ERROR_INVALID_FLAGS whatever
    // else is wrong.
    if (flags != DATE_SHORTDATE && flags != DATE_LONGDATE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME today {};
    // `date` is pointed at the local copy, so the rest of the function has a single path for both
    // cases.
    if (!date) {
        GetLocalTime(&today);
        date = &today;
    }
    // The two default locales are placeholders and are replaced by the configured language. Any
    // other locale keeps its low 16 bits, the language identifier: 0x00010407 becomes 0x0407.
    const LANGID language = locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT
                                    ? GetSystemDefaultLangID()
                                    : static_cast<LANGID>(locale & 0xFFFF);
    const DateLanguage* known = findLanguage(language);
    // Everything formatPicture relies on is settled here, before `known` is dereferenced or the
    // date is used. The configured default language can fail too, when the table has no row for
    // its primary language.
    if (!known || format || !isValidDate(*date) || size < 0 || (!data && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string text =
            formatPicture(flags == DATE_LONGDATE ? known->longForm : known->shortForm, *known, *date);
    return platform::copyTextOut(text, data, size);
}
