/*
 * Supplies the soft keyboard with its dialog templates, its key tables and the rules for single
 * keys. keyboardLayoutInfo turns a layout and variant into template ids and a table kind, and
 * buildKeyTable turns that kind into records of id and text, once for the normal and once for the
 * shifted texts. Both runs walk the same constant arrays in the same order, so an index names the
 * same key in either table. keyboardForbiddenChars gives the characters against which keyStateFor
 * then tests a key's text.
 */
#include "source_vk/vkUiUtils/keyboard/KeyboardKeys.h"

#include <algorithm>
#include <array>

#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace keyboard_tables {

// One entry of a key table: its normal and shifted texts; `translate` marks texts for the user.
struct KeyEntry {
    // One id can carry different texts in different tables: 5063 is an apostrophe among the
    // alphabetical keys and a comma among the Latin ones.
    int id;
    const WCHAR* normal;
    const WCHAR* shifted;
    bool translate;
};

// The digits and their shifted forms on the Latin keys.
constexpr std::array<const WCHAR*, 10> kLatinShiftedDigits = {u")", u"!", u"@", u"#", u"$",
                                                               u"%", u"^", u"&", u"_", u"("};

// Digits keep their faces under shift in this table, so symbols such as # and $ need keys of their
// own here.
constexpr KeyEntry kAlphabeticalKeys[] = {
        {5002, u"<-", u"<-", false}, {5003, u"->", u"->", false},   {5004, u"Bk", u"Del", true},
        {5005, u"Enter", u"Enter", true}, {5008, u"Cal", u"Cal", true}, {5072, u"abc", u"ABC", true},
        {5065, u" ", u" ", false},   {5052, u"_", u"_", false},     {5063, u"'", u",", false},
        {5067, u".", u".", false},   {5061, u"\"", u";", false},    {5062, u"&", u":", false},
        {5066, u"+", u"+", false},   {5051, u"-", u"-", false},     {5053, u"(", u"/", false},
        {5054, u")", u"\\", false},  {5055, u"#", u"@", false},     {5057, u"*", u"*", false},
        {5059, u"$", u"%", false},   {5060, u"=", u"=", false},
};

// The Latin keys besides letters and digits; the Cyrillic keys share them.
constexpr KeyEntry kLatinKeys[] = {
        {5083, u"?", u"|", false},       {5004, u"Bk", u"Del", true},     {5077, u"Clear", u"Clear", true},
        {5072, u"Shift", u"Shift", true}, {5081, u"Caps", u"Caps", true}, {5071, u"Home", u"Home", true},
        {5082, u"End", u"End", true},     {5065, u"Space", u"Space", true}, {5063, u",", u";", false},
        {5067, u".", u":", false},        {5078, u"\"", u"<", false},     {5069, u"'", u">", false},
        {5053, u"/", u"\\", false},       {5057, u"*", u"[", false},      {5066, u"+", u"]", false},
        {5068, u"-", u"{", false},        {5060, u"=", u"}", false},      {5070, u"`", u"~", false},
        {5002, u"<-", u"<-", false},      {5003, u"->", u"->", false},    {5005, u"Enter", u"Enter", true},
};

// These ids follow no alphabetical order (а is 5106, б is 5093), so they have to be listed and
// cannot be counted up from a first id as the Latin letters are.
constexpr struct {
    int id;
    WCHAR lower;
    WCHAR upper;
} kCyrillicLetters[] = {
        {5106, u'а', u'А'}, {5093, u'б', u'Б'}, {5127, u'в', u'В'}, {5116, u'г', u'Г'}, {5112, u'д', u'Д'},
        {5098, u'е', u'Е'}, {5123, u'ё', u'Ё'}, {5125, u'ж', u'Ж'}, {5096, u'з', u'З'}, {5117, u'и', u'И'},
        {5097, u'й', u'Й'}, {5114, u'к', u'К'}, {5111, u'л', u'Л'}, {5105, u'м', u'М'}, {5119, u'н', u'Н'},
        {5110, u'о', u'О'}, {5108, u'п', u'П'}, {5109, u'р', u'Р'}, {5118, u'с', u'С'}, {5104, u'т', u'Т'},
        {5107, u'у', u'У'}, {5130, u'ф', u'Ф'}, {5124, u'х', u'Х'}, {5102, u'ц', u'Ц'}, {5120, u'ч', u'Ч'},
        {5101, u'ш', u'Ш'}, {5095, u'щ', u'Щ'}, {5122, u'ъ', u'Ъ'}, {5128, u'ы', u'Ы'}, {5094, u'ь', u'Ь'},
        {5103, u'э', u'Э'}, {5129, u'ю', u'Ю'}, {5131, u'я', u'Я'},
};

// Normal and shifted texts are equal in all the numeric arrays, so a shifted numeric table reads
// the same as the normal one.
constexpr KeyEntry kNumericKeys[] = {
        {5004, u"Bk", u"Bk", true},   {5002, u"<-", u"<-", false},       {5003, u"->", u"->", false},
        {5065, u"Space", u"Space", true}, {5077, u"Clear", u"Clear", true}, {5067, u".", u".", false},
};
// The first three, 5086 to 5088, are the keys that keyStateFor hides on some numeric layouts.
constexpr KeyEntry kNumericSignKeys[] = {
        {5086, u"°", u"°", false}, {5087, u"'", u"'", false}, {5088, u"\"", u"\"", false},
        {5051, u"-", u"-", false}, {5066, u"+", u"+", false},
};
// The compass points reuse the ids of the letter keys: N is KEY_A + 13 = 5022.
constexpr KeyEntry kCompassKeys[] = {
        {5022, u"N", u"N", false}, {5027, u"S", u"S", false}, {5013, u"E", u"E", false}, {5031, u"W", u"W", false},
};
constexpr KeyEntry kFractionKeys[] = {
        {5089, u"/2", u"/2", false}, {5090, u"/4", u"/4", false}, {5091, u"/8", u"/8", false}, {5092, u"/16", u"/16", false},
};

// Leaves `show` at 5 and `font` null, the defaults of KeyRecord.
void addKey(KeyTable& table, int id, CString text)
{
    KeyRecord key;
    key.id = id;
    key.text = std::move(text);
    table.push_back(std::move(key));
}

// N is deduced from the array itself, so an entry added to a table is picked up without a count to
// maintain.
template <size_t N>
void addEntries(KeyTable& table, const KeyEntry (&entries)[N], bool shifted, bool translateAll = false)
{
    for (const KeyEntry& e : entries) {
        const WCHAR* text = shifted ? e.shifted : e.normal;
        // The || binds tighter than the ?:, so either flag alone is enough to translate the text.
        addKey(table, e.id, e.translate || translateAll ? xlateText(text) : CString(text));
    }
}

// Relies on ids and character codes both running without gaps from "a" to "z": i = 4 gives id 5013
// with "e" or "E".
void addLatinLetters(KeyTable& table, bool shifted)
{
    for (int i = 0; i < 26; ++i)
        addKey(table, KEY_A + i, CString(static_cast<WCHAR>((shifted ? u'A' : u'a') + i)));
}

// With null `shiftedForms` the digits stay digits under shift. With the Latin forms, i = 3 gives
// id 5038 with "3" normally and "#" shifted.
void addDigits(KeyTable& table, const std::array<const WCHAR*, 10>* shiftedForms, bool shifted)
{
    for (int i = 0; i < 10; ++i) {
        if (shifted && shiftedForms)
            addKey(table, KEY_0 + i, CString((*shiftedForms)[i]));
        else
            addKey(table, KEY_0 + i, CString(static_cast<WCHAR>(u'0' + i)));
    }
}

// Works as addEntries does on kLatinKeys, except that `translateDot` also sends key 5067 through
// xlateText, in its normal "." and its shifted ":" alike. The Cyrillic table asks for this, the
// Latin one does not.
void addLatinKeys(KeyTable& table, bool shifted, bool translateDot)
{
    for (const KeyEntry& e : kLatinKeys) {
        const WCHAR* text = shifted ? e.shifted : e.normal;
        const bool translate = e.translate || (translateDot && e.id == 5067);
        addKey(table, e.id, translate ? xlateText(text) : CString(text));
    }
}

// The set of getInvalidChars that each of the layouts 1 to 9 forbids; 0 for none.
constexpr int kForbiddenSets[] = {0, 1, 4, 10, 14, 15, 2, 0, 13, 17};

}  // namespace keyboard_tables

using namespace keyboard_tables;

bool isLetterLayout(int layout)
{
    return layout >= 0 && layout <= 10;
}

// Layout numbers outside the letter range, negative ones included, fall through to the numeric
// templates, so every input gets an answer.
KeyboardLayoutInfo keyboardLayoutInfo(int layout, int variant)
{
    if (isLetterLayout(layout)) {
        switch (variant) {
        case KEYBOARD_VARIANT_ALPHABETICAL:
            return {makeDialogTemplateIds(101, 100, 102, 103), KeyTableKind::Alphabetical};
        case KEYBOARD_VARIANT_LATIN:
            return {makeDialogTemplateIds(105, 104, 106, 103), KeyTableKind::Latin};
        case KEYBOARD_VARIANT_CYRILLIC:
            return {makeDialogTemplateIds(124, 123, 126, 125), KeyTableKind::Cyrillic};
        // KEYBOARD_VARIANT_LATIN_SECOND and unknown variants land here: they have templates of
        // their own but share the Latin key table.
        default:
            return {makeDialogTemplateIds(108, 107, 109, 110), KeyTableKind::Latin};
        }
    }
    if (layout == 15)
        return {makeDialogTemplateIds(117, 115, 116, 118), KeyTableKind::NumericCompass};
    if (layout == 30)
        return {makeDialogTemplateIds(121, 119, 120, 122), KeyTableKind::NumericFractions};
    return {makeDialogTemplateIds(112, 113, 111, 114), KeyTableKind::Numeric};
}

// To get a matching pair of tables, call it twice with the same kind. A change to the order of the
// add calls below moves keys in both tables alike; making an add call depend on `shifted` would
// break the pairing by index.
KeyTable buildKeyTable(KeyTableKind kind, bool shifted)
{
    KeyTable table;
    switch (kind) {
    case KeyTableKind::Alphabetical:
        addLatinLetters(table, shifted);
        addDigits(table, nullptr, shifted);
        addEntries(table, kAlphabeticalKeys, shifted);
        break;
    case KeyTableKind::Latin:
        addLatinLetters(table, shifted);
        addDigits(table, &kLatinShiftedDigits, shifted);
        addLatinKeys(table, shifted, false);
        break;
    case KeyTableKind::Cyrillic:
        for (const auto& letter : kCyrillicLetters)
            addKey(table, letter.id, CString(shifted ? letter.upper : letter.lower));
        addDigits(table, &kLatinShiftedDigits, shifted);
        addLatinKeys(table, shifted, true);
        break;
    case KeyTableKind::Numeric:
    case KeyTableKind::NumericCompass:
    case KeyTableKind::NumericFractions:
        // The three numeric kinds share their first 21 records (6 keys, 10 digits, 5 signs).
        // Compass and fraction keys are appended after them, so the shared indexes stay the same.
        addEntries(table, kNumericKeys, shifted);
        addDigits(table, nullptr, shifted);
        addEntries(table, kNumericSignKeys, shifted);
        if (kind == KeyTableKind::NumericCompass)
            addEntries(table, kCompassKeys, shifted);
        if (kind == KeyTableKind::NumericFractions)
            addEntries(table, kFractionKeys, shifted);
        break;
    }
    return table;
}

CString keyboardForbiddenChars(int layout)
{
    // Layout 7 has no single set, hence the 0 at its place in kForbiddenSets, and must be handled
    // before the lookup. For example, sets "/,?" and ",?" would give "?": the slash is missing
    // from the second and the comma is skipped. The last test keeps a repeated character from
    // being added twice.
    if (layout == 7) {
        // The characters that both names and plain texts refuse, without the comma.
        const CString names = getInvalidChars(1);
        const CString texts = getInvalidChars(2);
        CString both;
        for (WCHAR c : names.str())
            if (c != u',' && texts.Find(c) >= 0 && both.Find(c) < 0)
                both += c;
        return both;
    }
    // Keeps the index within the ten entries of kForbiddenSets; layouts 0 and 10 and the numeric
    // ones forbid nothing.
    if (layout < 1 || layout > 9)
        return CString();
    return getInvalidChars(kForbiddenSets[layout]);
}

KeyState keyStateFor(int layout, int keyId, const CString& text, const CString& forbidden)
{
    // The arrows move the caret and type nothing, so they are answered before their texts "<-" and
    // "->" can be matched against the forbidden characters.
    if (keyId == KEY_LEFT || keyId == KEY_RIGHT)
        return KeyState::Shown;
    // Find looks for the whole text as one run, so a key labelled with a word is not disabled just
    // because one of its letters is forbidden. A key with an empty text stays shown. `forbidden`
    // should be the result of keyboardForbiddenChars for the same layout.
    if (layout >= 1 && layout <= 9)
        return !text.IsEmpty() && forbidden.Find(text.GetString()) >= 0 ? KeyState::Disabled : KeyState::Shown;
    const bool degree = keyId == KEY_DEGREE;
    const bool apostrophe = keyId == KEY_APOSTROPHE;
    const bool quote = keyId == KEY_QUOTE;
    bool hidden = false;
    // Numeric layouts hide at most the three sign keys: 14 keeps only the degree sign, 13 keeps
    // degree and apostrophe, 11 keeps none of them. Layouts without a case, such as 12, and the
    // letter layouts 0 and 10 show every key.
    switch (layout) {
    case 11:
    case 19:
    case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
    case 31:
        hidden = degree || apostrophe || quote;
        break;
    case 14:
    case 18:
    case 21:
        hidden = apostrophe || quote;
        break;
    case 13:
        hidden = quote;
        break;
    case 30:
        hidden = degree;
        break;
    default:
        break;
    }
    return hidden ? KeyState::Hidden : KeyState::Shown;
}

// Goes by the key's id, not by its current text, so shift makes no difference: 5013, the "e" key,
// opens set 4 for "e" and "E" alike.
int accentSetOfKey(int keyId)
{
    static constexpr struct {
        int key;
        int set;
    } kSets[] = {{5009, 1}, {5011, 2}, {5012, 3}, {5013, 4}, {5015, 5},  {5017, 6},  {5022, 7},
                 {5023, 8}, {5027, 9}, {5028, 10}, {5029, 11}, {5033, 12}, {KEY_QUESTION, 13}};
    const auto it = std::find_if(std::begin(kSets), std::end(kSets), [keyId](const auto& s) { return s.key == keyId; });
    return it == std::end(kSets) ? 0 : it->set;
}
