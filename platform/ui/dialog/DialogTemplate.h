// Dialog templates as the device stores them: DLGTEMPLATE and DLGTEMPLATEEX bytes (little-endian
// words, UTF-16 texts, items aligned to 4 bytes), read into a description and written from one.
// The build makes the program's templates from a text description of each dialog (see
// DialogScript.h); dialogs are created from the bytes, as on the device.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// A name or an ordinal, as templates give classes, titles and menus.
struct NameOrOrdinal {
    std::u16string name;
    WORD ordinal = 0;  // non-zero: the ordinal, and `name` is empty
    bool operator==(const NameOrOrdinal&) const = default;
};

struct DialogItemDescription {
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD id = 0;               // a word in DLGTEMPLATE
    NameOrOrdinal windowClass;  // ordinals 0x80 to 0x85: Button, Edit, Static, ListBox, ScrollBar, ComboBox
    NameOrOrdinal title;
    std::vector<BYTE> creationData;
    bool operator==(const DialogItemDescription&) const = default;
};

struct DialogDescription {
    bool extended = false;  // DLGTEMPLATEEX
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::u16string title;
    // With DS_SETFONT:
    WORD pointSize = 0;
    WORD weight = 0;  // DLGTEMPLATEEX only
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string typeface;
    std::vector<DialogItemDescription> items;
    bool operator==(const DialogDescription&) const = default;
};

// False when the bytes end before the template does or a count or size claims more than is
// there; `out` is then unspecified.
bool parseDialogTemplate(const BYTE* data, size_t size, DialogDescription& out);
std::vector<BYTE> writeDialogTemplate(const DialogDescription& description);

// The class name of a predefined ordinal ("Button" for 0x80 ...), empty for an unknown one.
std::u16string predefinedClassName(WORD ordinal);

}  // namespace platform::ui
