// The keys of the soft keyboard: the key tables of each layout, its templates, the characters a
// layout must not type and which keys it shows, disables or hides.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"

// Control ids of the keyboard dialog.
enum KeyboardControlId : int {
    KEY_EDIT = 5001,
    KEY_LEFT = 5002,
    KEY_RIGHT = 5003,
    KEY_BACK = 5004,
    KEY_ENTER = 5005,
    KEY_CAL = 5008,
    KEY_A = 5009,  // "a" to "z": 5009 to 5034
    KEY_Z = 5034,
    KEY_0 = 5035,  // "0" to "9": 5035 to 5044
    KEY_9 = 5044,
    KEY_SPACE = 5065,
    KEY_HOME = 5071,
    KEY_SHIFT = 5072,
    KEY_SUGGESTION_FIRST = 5073,  // four word suggestions
    KEY_SUGGESTION_LAST = 5076,
    KEY_CLEAR = 5077,
    KEY_DELETE = 5079,
    KEY_ENTER_2 = 5080,
    KEY_CAPS = 5081,
    KEY_END = 5082,
    KEY_QUESTION = 5083,
    KEY_SIGN = 5085,
    KEY_DEGREE = 5086,
    KEY_APOSTROPHE = 5087,
    KEY_QUOTE = 5088,
};

// One key of a table; both tables of a layout hold the same ids in the same order.
struct KeyRecord {
    int id = 0;
    CString text;
    int show = 5;                 // SW_SHOW
    std::shared_ptr<CFont> font;  // the key's own font, on the numeric layouts
};
using KeyTable = std::vector<KeyRecord>;

enum class KeyTableKind { Alphabetical, Latin, Cyrillic, Numeric, NumericCompass, NumericFractions };

// Layouts 0 to 10 type letters; the others are numeric.
bool isLetterLayout(int layout);

struct KeyboardLayoutInfo {
    DialogTemplateIds templates;
    KeyTableKind table = KeyTableKind::Numeric;
};
// The templates and key table of a layout in a variant (the variant counts on letter layouts only).
KeyboardLayoutInfo keyboardLayoutInfo(int layout, int variant);

// The table's keys with their normal or shifted texts; texts meant for the user are translated.
KeyTable buildKeyTable(KeyTableKind kind, bool shifted);

// The characters the layout must not type; empty for layouts without such a rule.
CString keyboardForbiddenChars(int layout);

enum class KeyState { Shown, Disabled, Hidden };
// How the layout shows the key with this text.
KeyState keyStateFor(int layout, int keyId, const CString& text, const CString& forbidden);

// The accented-letter set a long press of the key opens (1 to 13), 0 for keys without one.
int accentSetOfKey(int keyId);
