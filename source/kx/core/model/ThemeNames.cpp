/*
 * Translates theme ids and names through one table, and supplies the suffixes of image names. Both
 * lookups take the first match and fall back to the dark theme, so their result alone does not
 * tell a miss from a real "Dark".
 */
#include "source/kx/core/model/ThemeNames.h"

#include <array>

namespace {

struct ThemeEntry {
    std::int32_t id;
    const char16_t* name;
};

// The size must equal the number of rows: a larger one would add a row with id 0 and a null name.
constexpr std::array<ThemeEntry, 9> kThemes = {{
        {THEME_NONE, u"NoTheme"},
        {THEME_DARK, u"Dark"},
        {THEME_YELLOW, u"Yellow"},
        {THEME_BLUE, u"Blue"},
        {THEME_GRAY, u"Gray"},
        {THEME_GREEN, u"Green"},
        {THEME_FERNBROOK, u"Fernbrook"},
        {THEME_FERNBROOK_2ND_SKIN, u"Fernbrook 2nd Skin"},
        {THEME_PELLOR, u"Pellor"},
}};

}  // namespace

std::int32_t themeIdFromName(const CString& name)
{
    for (const ThemeEntry& theme : kThemes) {
        if (name.CompareNoCase(theme.name) == 0)
            return theme.id;
    }
    return THEME_DARK;
}

CString themeName(std::int32_t id)
{
    for (const ThemeEntry& theme : kThemes) {
        if (theme.id == id)
            return CString(theme.name);
    }
    return CString(u"Dark");
}

CString colorSchemeSuffix(int index)
{
    switch (index) {
    case 1:
    case 6:
        return CString(u"_cs1");
    case 2:
        return CString(u"_cs2");
    case 3:
        return CString(u"_cs3");
    case 4:
        return CString(u"_cs4");
    default:
        return CString();
    }
}

void fillScreenTypeSuffixes(std::vector<CString>& suffixes)
{
    suffixes = {CString(), CString(u"_ic"), CString(u"_ppc"), CString(u"_ppc_wide")};
}
