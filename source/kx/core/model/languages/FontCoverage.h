// Whether a text can be drawn with a font: every character must have a glyph in the font's
// TrueType character map (the 'cmap' table, its Windows Unicode subtable of format 4), or in one
// of the faces the system links to the font (the FontLink list of the registry). Characters are
// UTF-16 units, so a surrogate pair is covered only when both halves are.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

class HalInterface;

// Over the bytes of a whole 'cmap' table. The chosen subtable, its segment arrays and every glyph
// read are checked against the data: a damaged table answers "not covered" and nothing is read
// past its end.
bool cmapCoversText(std::span<const std::uint8_t> cmap, const CString& text);
// Over the 'cmap' table of the font selected into the device context; not covered when the font
// has no readable table.
bool fontCoversText(HDC dc, const CString& text);

// The selected font covers the text, or one of its linked faces does. The linked faces are read
// once per process, through `hal`, from the FontLink value named after the face selected at the
// first call that needs them (entries "file,face"); an empty list is read again next time.
bool isTextCoveredByFont(HalInterface& hal, HDC dc, const CString& text);

// Forgets the linked faces, as in a new process.
void resetFontLinkListForTests();
