// The choice of the soft keyboard: the layout for a field's input kind, and the keyboard variant
// and the variants the user may switch between, kept in the field software's settings.
#pragma once

#include "source_vk/vkutils/InputFormatProvider.h"
#include "source_vk/vkutils/SettingsStore.h"

// Layouts 0 to 32 pick the keyboard's template, key table and key rules. The ones with a name are
// those the keyboard treats apart; the others differ only by the keys they hide or refuse.
enum KeyboardLayout : int {
    KEYBOARD_LAYOUT_LETTERS_FIRST = 0,  // 0 to 10: letter keys of the variant
    KEYBOARD_LAYOUT_FILE_NAME = 10,
    KEYBOARD_LAYOUT_LETTERS_LAST = 10,
    KEYBOARD_LAYOUT_NUMERIC = 11,  // 11 to 32: digits and signs
    KEYBOARD_LAYOUT_NUMERIC_NSEW = 15,
    KEYBOARD_LAYOUT_NUMERIC_FRACTIONS = 30,
    KEYBOARD_LAYOUT_LAST = 32,
};

// Keyboard variants, one bit each; a variant set is a mask of them.
enum KeyboardVariant : int {
    KEYBOARD_VARIANT_ALPHABETICAL = 1,
    KEYBOARD_VARIANT_LATIN = 2,
    KEYBOARD_VARIANT_LATIN_SECOND = 4,
    KEYBOARD_VARIANT_CYRILLIC = 8,
};

// Input kinds from this one on get the numeric keys; below it, the letter keys.
constexpr int kFirstNumericInputKind = 18;

// The layout for a field's input kind (the kinds of the themed edit; negative and unknown kinds
// included), asking the input formats where a kind has several numeric layouts.
int inputKindToLayout(int inputKind, const InputFormatProvider& formats);
// With the process's input formats.
int inputKindToLayout(int inputKind);

// Reads the variant ("QwertyKeyboard", 2 when absent; on an IC screen a stored 1 is 2) and the
// variant set ("KeyboardSet", 2 when absent) and makes them the keyboards' current ones.
void loadKeyboardSettings(TypedSettings& settings, bool icScreen);
// From the keyboards' settings, on the current screen.
void loadKeyboardSettings();

// The settings the keyboards read and write: the process's store, or the one a test put in its
// place (null gives the process's store back; the store must outlive its use).
TypedSettings& keyboardSettings();
void setKeyboardSettings(TypedSettings* settings);

// The variant after `variant` in the set, in the order 1, 2, 4, 8 and round again (an IC screen
// never offers 1). A variant other than 1, 2, 4 or 8 counts as 8. An empty set, or one holding no
// variant the order reaches within one round, keeps `variant`.
int nextKeyboardVariant(int variant, int variantSet, bool icScreen);
// From the keyboards' current variant and set, on the current screen.
int nextKeyboardVariant();

// The caps-lock state of the variants other than the alphabetical one ("KeyboardCapslock"): any
// non-zero stored value is on, off when absent. The keyboard writes it back as 0 or 1, leaving the
// file to be saved later.
bool loadKeyboardCapsLock(TypedSettings& settings);
void storeKeyboardCapsLock(TypedSettings& settings, bool capsLock);
