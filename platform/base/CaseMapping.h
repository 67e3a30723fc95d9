// Case mapping of UTF-16 text as the device does it, and the comparisons of texts without regard
// to case built on it. Mappings are simple (one unit to one unit) and the same in every locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

// The case mapping of one unit. A unit whose full mapping has several units (the German sharp s,
// ligatures) keeps its case, except the dotted capital I, which lowers to a plain i.
WCHAR towlowerDevice(WCHAR ch);
WCHAR towupperDevice(WCHAR ch);

// Names as the device matches them without regard to case (files, registry keys and values): each
// unit folded to upper case. Equal texts have equal folds.
std::u16string foldCase(std::u16string_view text);
bool equalNoCase(std::u16string_view a, std::u16string_view b);

// The order of texts without regard to case, as the framework's CompareNoCase gives it: unit by
// unit after lowering each (so "_" sorts before letters), a text that is the start of a longer
// one first. -1, 0 or 1.
int compareNoCase(std::u16string_view a, std::u16string_view b);
