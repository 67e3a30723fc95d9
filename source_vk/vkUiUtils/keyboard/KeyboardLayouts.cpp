/*
 * Decides which keyboard layout a field gets and which variant of the letter keys is current.
 * Input kinds map to layout numbers, with the input formats consulted where one kind has several
 * numeric layouts. The variant and the set of variants to switch between are read from the
 * settings and handed to setKeyboardKind and setKeyboardSubKind; the nextKeyboardVariant without
 * parameters reads them back through the matching getters, so loadKeyboardSettings has to run
 * first for stored choices to count.
 */
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"

#include <atomic>

#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"

namespace {

constexpr int kSettingVariant = 2024;
constexpr int kSettingCapsLock = 2025;
constexpr int kSettingVariantSet = 2026;

bool isKnownVariant(int variant)
{
    return variant == KEYBOARD_VARIANT_ALPHABETICAL || variant == KEYBOARD_VARIANT_LATIN ||
           variant == KEYBOARD_VARIANT_LATIN_SECOND || variant == KEYBOARD_VARIANT_CYRILLIC;
}

// Null stands for the process's store; the pointer is not owned.
std::atomic<TypedSettings*> settingsInUse {nullptr};

bool onIcScreen()
{
    return getScreenType() == SCREEN_IC;
}

}  // namespace

int inputKindToLayout(int inputKind, const InputFormatProvider& formats)
{
    // Kinds 2 to 11 are layouts 1 to 10 shifted by one: kind 8 gives layout 7.
    if (inputKind >= 2 && inputKind <= 11)
        return inputKind - 1;
    switch (inputKind) {
    case 19:
    case 20: {
        const int format = formats.inputFormat4();
        // The format decides which sign keys remain in keyStateFor: 12 shows degree, apostrophe
        // and quote, 13 drops the quote, 14 leaves only the degree sign.
        return format == 1 ? 13 : format == 2 ? 14 : 12;
    }
    case 21:
    case 22:
    case 27: {
        const int format = formats.inputFormat5();
        return format == 3 || format == 4 ? KEYBOARD_LAYOUT_NUMERIC_FRACTIONS : KEYBOARD_LAYOUT_NUMERIC;
    }
    case 23:
        return formats.inputFormat1() != 0 ? 16 : KEYBOARD_LAYOUT_NUMERIC_NSEW;
    case 24:
    case 26: {
        const int format = formats.inputFormat3();
        return format == 3 ? 20 : format == 4 ? 21 : 22;
    }
    case 25: {
        const int format = formats.inputFormat2();
        return format == 3 ? 17 : format == 4 ? 18 : 19;
    }
    case 37:
        return KEYBOARD_LAYOUT_LAST;
    default:
        // Kinds 0, 1, 12 to 17 and negative ones get layout 0; 18 and the unlisted kinds above it
        // get 11.
        return inputKind < kFirstNumericInputKind ? KEYBOARD_LAYOUT_LETTERS_FIRST : KEYBOARD_LAYOUT_NUMERIC;
    }
}

int inputKindToLayout(int inputKind)
{
    return inputKindToLayout(inputKind, getInputFormatProvider());
}

void loadKeyboardSettings(TypedSettings& settings, bool icScreen)
{
    int variant = KEYBOARD_VARIANT_LATIN;
    settings.getInt(kSettingVariant, variant, KEYBOARD_VARIANT_LATIN);
    if (icScreen && variant == KEYBOARD_VARIANT_ALPHABETICAL)
        variant = KEYBOARD_VARIANT_LATIN;
    setKeyboardKind(variant);

    int variantSet = KEYBOARD_VARIANT_LATIN;
    settings.getInt(kSettingVariantSet, variantSet, KEYBOARD_VARIANT_LATIN);
    setKeyboardSubKind(variantSet);
}

void loadKeyboardSettings()
{
    loadKeyboardSettings(keyboardSettings(), onIcScreen());
}

TypedSettings& keyboardSettings()
{
    TypedSettings* settings = settingsInUse.load();
    return settings ? *settings : GetSettingsStore();
}

void setKeyboardSettings(TypedSettings* settings)
{
    settingsInUse.store(settings);
}

int nextKeyboardVariant(int variant, int variantSet, bool icScreen)
{
    if (variantSet == 0)
        return variant;
    // One round of the order visits every variant it can reach: four candidates at most.
    int candidate = isKnownVariant(variant) ? variant : KEYBOARD_VARIANT_CYRILLIC;
    // From 2 with set 10 (2 and 8), 4 is not in the set and 8 is returned; from 8, doubling gives
    // 16, which wraps to 1, and the next try returns 2. On an IC screen the wrap goes straight to
    // 2.
    for (int tries = 0; tries < 4; ++tries) {
        candidate *= 2;
        if (candidate > KEYBOARD_VARIANT_CYRILLIC)
            candidate = KEYBOARD_VARIANT_ALPHABETICAL;
        if (icScreen && candidate == KEYBOARD_VARIANT_ALPHABETICAL)
            candidate = KEYBOARD_VARIANT_LATIN;
        if ((variantSet & candidate) != 0)
            return candidate;
    }
    return variant;
}

int nextKeyboardVariant()
{
    return nextKeyboardVariant(getKeyboardKind(), getKeyboardSubKind(), onIcScreen());
}

bool loadKeyboardCapsLock(TypedSettings& settings)
{
    int capsLock = 0;
    settings.getInt(kSettingCapsLock, capsLock, 0);
    return capsLock != 0;
}

void storeKeyboardCapsLock(TypedSettings& settings, bool capsLock)
{
    settings.setInt(kSettingCapsLock, capsLock ? 1 : 0, false);
}
