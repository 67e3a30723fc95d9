/*
 * Two linear scans over one constant array do the work here: one compares numbers, the other text,
 * and both hand back a row index or -1. The two conversion functions call a scan, turn its index
 * into a success flag and copy one field out of the row found. Nothing is cached or changed at run
 * time, so the calls need no particular order. A caller that wants the language or country names
 * takes the index to getCultureEntry. Converting a name to an identifier and back can end at a
 * different name, because two identifiers are shared by two rows each.
 */
#include "source_vk/vkutils/CultureTable.h"

#include <iterator>

namespace {

// Both values hold the same primary language in their low ten bits (1034 & 1023 and 3082 & 1023
// are both 10) and differ in the sublanguage above them: 1034 >> 10 is 1, 3082 >> 10 is 3. Windows
// has one identifier per Spanish sort order for Spain, so a system can report either.
constexpr std::uint32_t kLcidSpanishTraditional = 1034;
// This has to remain the identifier of an existing row, here index 128, or looking up 1034 would
// find nothing.
constexpr std::uint32_t kLcidSpanishSpain = 3082;

// clang-format off
constexpr CultureEntry kCultures[] = {
    {u"af-ZA", 1078, u"Afrikaans", u"South Africa", u"Afrikaans"},
    {u"sq-AL", 1052, u"Albanian", u"Albania", u"Shqipe"},
    {u"ar-DZ", 5121, u"Arabic", u"Algeria", u"العربية"},
    {u"ar-BH", 15361, u"Arabic", u"Bahrain", u"العربية"},
    {u"ar-EG", 3073, u"Arabic", u"Egypt", u"العربية"},
    {u"ar-IQ", 2049, u"Arabic", u"Iraq", u"العربية"},
    {u"ar-JO", 11265, u"Arabic", u"Jordan", u"العربية"},
    {u"ar-KW", 13313, u"Arabic", u"Kuwait", u"العربية"},
    {u"ar-LB", 12289, u"Arabic", u"Lebanon", u"العربية"},
    {u"ar-LY", 4097, u"Arabic", u"Libya", u"العربية"},
    {u"ar-MA", 6145, u"Arabic", u"Morocco", u"العربية"},
    {u"ar-OM", 8193, u"Arabic", u"Oman", u"العربية"},
    {u"ar-QA", 16385, u"Arabic", u"Qatar", u"العربية"},
    {u"ar-SA", 1025, u"Arabic", u"Saudi Arabia", u"العربية"},
    {u"ar-SY", 10241, u"Arabic", u"Syria", u"العربية"},
    {u"ar-TN", 7169, u"Arabic", u"Tunisia", u"العربية"},
    {u"ar-AE", 14337, u"Arabic", u"U.A.E.", u"العربية"},
    {u"ar-YE", 9217, u"Arabic", u"Yemen", u"العربية"},
    {u"hy-AM", 1067, u"Armenian", u"Armenia", u"Հայերեն"},
    {u"Cy-az-AZ", 2092, u"Azeri (Cyrillic)", u"Azerbaijan", u"Азәрбајҹан"},
    {u"Lt-az-AZ", 1068, u"Azeri (Latin)", u"Azerbaijan", u"Azərbaycanılı"},
    {u"eu-ES", 1069, u"Basque", u"Spain", u"Euskara"},
    {u"be-BY", 1059, u"Belarusian", u"Belarus", u"Беларускі"},
    {u"bg-BG", 1026, u"Bulgarian", u"Bulgaria", u"Български"},
    {u"ca-ES", 1027, u"Catalan", u"Spain", u"Català"},
    {u"zh-CN", 2052, u"Chinese", u"China", u"中文"},
    {u"zh-HK", 3076, u"Chinese", u"Hong Kong S.A.R.", u"中文"},
    {u"zh-MO", 5124, u"Chinese", u"Macao S.A.R.", u"中文"},
    {u"zh-Hans", 4, u"Chinese (Simplified)", u"", u"中文"},
    {u"zh-SG", 4100, u"Chinese", u"Singapore", u"中文"},
    {u"zh-TW", 1028, u"Chinese", u"Taiwan", u"中文"},
    {u"zh-Hant", 31748, u"Chinese (Traditional)", u"", u"中文"},
    {u"hr-HR", 1050, u"Croatian", u"Croatia", u"Hrvatski"},
    {u"cs-CZ", 1029, u"Czech", u"Czech Republic", u"Čeština"},
    {u"da-DK", 1030, u"Danish", u"Denmark", u"Dansk"},
    {u"div-MV", 1125, u"Dhivehi", u"Maldives", u"ދިވެހިބަސް"},
    {u"nl-BE", 2067, u"Dutch", u"Belgium", u"Nederlands"},
    {u"nl-NL", 1043, u"Dutch", u"Netherlands", u"Nederlands"},
    {u"en-AU", 3081, u"English", u"Australia", u"English"},
    {u"en-BZ", 10249, u"English", u"Belize", u"English"},
    {u"en-CA", 4105, u"English", u"Canada", u"English"},
    {u"en-CB", 9225, u"English", u"Caribbean", u"English"},
    {u"en-IE", 6153, u"English", u"Ireland", u"English"},
    {u"en-JM", 8201, u"English", u"Jamaica", u"English"},
    {u"en-NZ", 5129, u"English", u"New Zealand", u"English"},
    {u"en-PH", 13321, u"English", u"Philippines", u"English"},
    {u"en-ZA", 7177, u"English", u"South Africa", u"English"},
    {u"en-TT", 11273, u"English", u"Trinidad and Tobago", u"English"},
    {u"en-GB", 2057, u"English", u"United Kingdom", u"English"},
    {u"en-US", 1033, u"English", u"United States", u"English"},
    {u"en-ZW", 1033, u"English", u"Zimbabwe", u"English"},
    {u"et-EE", 1061, u"Estonian", u"Estonia", u"Eesti"},
    {u"fo-FO", 1080, u"Faroese", u"Faroe Islands", u"Føroyskt"},
    {u"fa-IR", 1065, u"Farsi", u"Iran", u"فارسى"},
    {u"fi-FI", 1035, u"Finnish", u"Finland", u"Suomi"},
    {u"fr-BE", 2060, u"French", u"Belgium", u"Français"},
    {u"fr-CA", 3084, u"French", u"Canada", u"Français"},
    {u"fr-FR", 1036, u"French", u"France", u"Français"},
    {u"fr-LU", 5132, u"French", u"Luxembourg", u"Français"},
    {u"fr-MC", 6156, u"French", u"Monaco", u"Français"},
    {u"fr-CH", 4108, u"French", u"Switzerland", u"Français"},
    {u"gd-GD", 1084, u"Gaelic", u"Scotland", u"Gàidhlig"},
    {u"gd-IE", 2108, u"Gaelic", u"Ireland", u"Gaeilge"},
    {u"gl-ES", 1110, u"Galician", u"Spain", u"Galego"},
    {u"ka-GE", 1079, u"Georgian", u"Georgia", u"ქართული"},
    {u"de-AT", 3079, u"German", u"Austria", u"Deutsch"},
    {u"de-DE", 1031, u"German", u"Germany", u"Deutsch"},
    {u"de-LI", 5127, u"German", u"Liechtenstein", u"Deutsch"},
    {u"de-LU", 4103, u"German", u"Luxembourg", u"Deutsch"},
    {u"de-CH", 2055, u"German", u"Switzerland", u"Deutsch"},
    {u"el-GR", 1032, u"Greek", u"Greece", u"Ελληνικά"},
    {u"gu-IN", 1095, u"Gujarati", u"India", u"ગુજરાતી"},
    {u"he-IL", 1037, u"Hebrew", u"Israel", u"עברית"},
    {u"hi-IN", 1081, u"Hindi", u"India", u"हिंदी"},
    {u"hu-HU", 1038, u"Hungarian", u"Hungary", u"Magyar"},
    {u"is-IS", 1039, u"Icelandic", u"Iceland", u"Íslenska"},
    {u"id-ID", 1057, u"Indonesian", u"Indonesia", u"Bahasa Indonesia"},
    {u"xh-ZA", 1076, u"isiXhosa", u"South Africa", u"isiXhosa"},
    {u"zu-ZA", 1077, u"isiZulu", u"South Africa", u"isiZulu"},
    {u"it-IT", 1040, u"Italian", u"Italy", u"Italiano"},
    {u"it-CH", 2064, u"Italian", u"Switzerland", u"Italiano"},
    {u"ja-JP", 1041, u"Japanese", u"Japan", u"日本語"},
    {u"kn-IN", 1099, u"Kannada", u"India", u"ಕನ್ನಡ"},
    {u"kk-KZ", 1087, u"Kazakh", u"Kazakhstan", u"Қазақ"},
    {u"sw-KE", 1089, u"Kiswahili", u"Kenya", u"Kiswahili"},
    {u"kok-IN", 1111, u"Konkani", u"India", u"कोंकणी"},
    {u"ko-KR", 1042, u"Korean", u"Korea", u"한국어"},
    {u"ky-KZ", 1088, u"Kyrgyz", u"Kyrgyzstan", u"Кыргыз"},
    {u"lv-LV", 1062, u"Latvian", u"Latvia", u"Latviešu"},
    {u"lt-LT", 1063, u"Lithuanian", u"Lithuania", u"Lietuvių"},
    {u"mk-MK", 1071, u"Macedonian", u"Macedonia (FYROM)", u"Македонски јазик"},
    {u"ms-BN", 2110, u"Malay", u"Brunei Darussalam", u"Bahasa Malaysia"},
    {u"ms-MY", 1086, u"Malay", u"Malaysia", u"Bahasa Malaysia"},
    {u"mt-MT", 1082, u"Maltese", u"Malta", u"Malti"},
    {u"mr-IN", 1102, u"Marathi", u"India", u"मराठी"},
    {u"mn-MN", 1102, u"Mongolian", u"Mongolia", u"Монгол хэл"},
    {u"nb-NO", 1044, u"Norwegian (Bokmål)", u"Norway", u"Norsk, bokmål"},
    {u"nn-NO", 2068, u"Norwegian (Nynorsk)", u"Norway", u"Norsk, nynors"},
    {u"pl-PL", 1045, u"Polish", u"Poland", u"Polski"},
    {u"pt-BR", 1046, u"Portuguese", u"Brazil", u"Português"},
    {u"pt-PT", 2070, u"Portuguese", u"Portugal", u"Português"},
    {u"pa-IN", 1094, u"Punjabi", u"India", u"ਪੰਜਾਬੀ"},
    {u"ro-RO", 1048, u"Romanian", u"Romania", u"Română"},
    {u"ro-MO", 2072, u"Romanian", u"Moldova", u"Română"},
    {u"ru-RU", 1049, u"Russian", u"Russia", u"Русский"},
    {u"ru-MO", 2073, u"Russian", u"Moldova", u"Русский"},
    {u"sa-IN", 1103, u"Sanskrit", u"India", u"संस्कृत"},
    {u"Cy-sr-SP", 3098, u"Serbian (Cyrillic)", u"Serbia", u"Српски"},
    {u"Lt-sr-SP", 2074, u"Serbian (Latin)", u"Serbia", u"Srpski"},
    {u"sk-SK", 1051, u"Slovak", u"Slovakia", u"Slovenčina"},
    {u"sl-SI", 1060, u"Slovenian", u"Slovenia", u"Slovenski"},
    {u"tn-ZA", 1074, u"Sotho (Tswana)", u"South Africa", u"Setswana"},
    {u"es-AR", 11274, u"Spanish", u"Argentina", u"Español"},
    {u"es-BO", 16394, u"Spanish", u"Bolivia", u"Español"},
    {u"es-CL", 13322, u"Spanish", u"Chile", u"Español"},
    {u"es-CO", 9226, u"Spanish", u"Colombia", u"Español"},
    {u"es-CR", 5130, u"Spanish", u"Costa Rica", u"Español"},
    {u"es-DO", 7178, u"Spanish", u"Dominican Republic", u"Español"},
    {u"es-EC", 12298, u"Spanish", u"Ecuador", u"Español"},
    {u"es-SV", 17418, u"Spanish", u"El Salvador", u"Español"},
    {u"es-GT", 4106, u"Spanish", u"Guatemala", u"Español"},
    {u"es-HN", 18442, u"Spanish", u"Honduras", u"Español"},
    {u"es-MX", 2058, u"Spanish", u"Mexico", u"Español"},
    {u"es-NI", 19466, u"Spanish", u"Nicaragua", u"Español"},
    {u"es-PA", 6154, u"Spanish", u"Panama", u"Español"},
    {u"es-PY", 15370, u"Spanish", u"Paraguay", u"Español"},
    {u"es-PE", 10250, u"Spanish", u"Peru", u"Español"},
    {u"es-PR", 20490, u"Spanish", u"Puerto Rico", u"Español"},
    {u"es-ES", 3082, u"Spanish", u"Spain", u"Español"},
    {u"es-UY", 14346, u"Spanish", u"Uruguay", u"Español"},
    {u"es-VE", 8202, u"Spanish", u"Venezuela", u"Español"},
    {u"sv-FI", 2077, u"Swedish", u"Finland", u"Svenska"},
    {u"sv-SE", 1053, u"Swedish", u"Sweden", u"Svenska"},
    {u"syr-SY", 1114, u"Syriac", u"Syria", u"ܣܘܪܝܝܐ"},
    {u"ta-IN", 1097, u"Tamil", u"India", u"தமிழ்"},
    {u"tt-RU", 1092, u"Tatar", u"Russia", u"Татар"},
    {u"te-IN", 1098, u"Telugu", u"India", u"తెలుగు"},
    {u"th-TH", 1054, u"Thai", u"Thailand", u"ไทย"},
    {u"tr-TR", 1055, u"Turkish", u"Turkey", u"Türkçe"},
    {u"uk-UA", 1058, u"Ukrainian", u"Ukraine", u"Українська"},
    {u"wen-DE", 1070, u"Upper Sorbian", u"Germany", u"Hornjoserbšćina"},
    {u"ur-PK", 1056, u"Urdu", u"Pakistan", u"اُردو"},
    {u"Cy-uz-UZ", 2115, u"Uzbek (Cyrillic)", u"Uzbekistan", u"Ўзбек"},
    {u"Lt-uz-UZ", 1091, u"Uzbek (Latin)", u"Uzbekistan", u"U'zbek"},
    {u"vi-VN", 1066, u"Vietnamese", u"Vietnam", u"Tiếng Việt"},
};
// clang-format on

static_assert(std::size(kCultures) == CULTURE_COUNT, "the culture table has 145 rows");

}  // namespace

// The pointer leads into the constant array itself, so it stays valid for the whole run and the
// caller must not free it.
const CultureEntry* getCultureEntry(unsigned index)
{
    // With an unsigned index one comparison covers both ends: a -1 from a failed search, passed
    // straight in, becomes 4294967295 and yields null instead of a read before the array.
    return index < CULTURE_COUNT ? &kCultures[index] : nullptr;
}

// The whole 32-bit value is compared, without masking and without falling back from a region to
// its language. So 1031 finds "de-DE" at index 66, but 7, the bare German language, gives -1, and
// so does 66567, which is 1031 with a sort order in the upper 16 bits.
int FindCultureByLcid(std::uint32_t lcid)
{
    // The replacement must come before the scan, since no row carries 1034. It changes only the
    // local copy, and a caller that reads the identifier from the row found gets 3082, not the
    // 1034 it passed.
    if (lcid == kLcidSpanishTraditional)
        lcid = kLcidSpanishSpain;
    // The ascending order is part of the result: 1033 stops at index 49, "en-US", and 1102 at
    // index 94, "mr-IN". Sorting the rows differently or switching to a binary search could change
    // which of two equal rows wins.
    for (unsigned i = 0; i < CULTURE_COUNT; ++i) {
        if (kCultures[i].lcid == lcid)
            return static_cast<int>(i);
    }
    return -1;
}

// Only a complete name matches: "EN-us" gives 49, while "en" and "en_US" give -1. Rows with a
// script prefix need it too, so "Lt-az-AZ" gives 20 but "az-AZ" gives -1. An empty text finds
// nothing, because no row has an empty culture name.
int FindCultureByName(const CString& name)
{
    for (unsigned i = 0; i < CULTURE_COUNT; ++i) {
        // Culture names do not repeat in the table, so here, unlike in the search by identifier,
        // the order of the rows does not affect the result.
        if (name.CompareNoCase(kCultures[i].cultureName) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Different names can give the same number: "en-US" and "en-ZW" both give 1033. A caller that must
// keep such cultures apart has to store the name or the index rather than the identifier.
bool GetLcidFromCultureName(const CString& name, std::uint32_t& lcid)
{
    const int index = FindCultureByName(name);
    // The test guards the array access, as -1 would read before the first row. The output is
    // written on failure too, and no row has identifier 0, so a caller that ignores the result and
    // searches with it gets another miss, not a wrong culture.
    lcid = index < 0 ? 0 : kCultures[index].lcid;
    return index >= 0;
}

// The name returned is that of the winning row: 1033 gives "en-US" even when the number was
// obtained from "en-ZW".
bool GetCultureNameFromLcid(std::uint32_t lcid, CString& name)
{
    const int index = FindCultureByLcid(lcid);
    // Leaving before the assignment lets a caller put a default into the text first and ignore the
    // result.
    if (index < 0)
        return false;
    name = kCultures[index].cultureName;
    return true;
}
