// The text description of a program's resources, from which the build makes the resource
// module's source: dialog templates in the device's byte format, and bitmap and icon files.
//
//   # a comment
//   DIALOG 4001 0 0 183 137              id (or a name) and the rectangle in dialog units
//   STYLE WS_POPUP | WS_CAPTION | DS_SETFONT
//   EXSTYLE WS_EX_TOPMOST                optional
//   CAPTION "Person"
//   FONT 8, "Tahoma"                     optional; with DS_SETFONT
//   EXTENDED                             optional: a DLGTEMPLATEEX
//   CONTROL "OK", 1, Button, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 40, 14
//   CONTROL "#13650", 20089, Static, SS_BITMAP, 4, 4, 27, 27, WS_EX_CLIENTEDGE
//   CONTROL "", 20090, Static, SS_LEFT | NOT WS_VISIBLE, 4, 4, 27, 27   hidden (controls are
//                                        visible children unless NOT says otherwise)
//   END
//   BITMAP 13650 "pictures/warning.bmp"   a file beside the description
//   ICON IDI_APP "pictures/app.bmp"
//   MENU 300                             a menu: items and submenus to their END
//   POPUP "Tools"
//   MENUITEM "Minimize", 40100
//   MENUITEM SEPARATOR
//   MENUITEM "Use a proxy", 40101, CHECKED    also GRAYED, DISABLED
//   END
//   END
//
// Controls are WS_CHILD | WS_VISIBLE besides the styles given. Flags are the device's names or
// numbers (decimal or 0x hexadecimal); a control text "#n" names a resource by id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/menu/MenuApi.h"

namespace platform::ui {

struct ScriptDialog {
    NameOrOrdinal name;
    DialogDescription description;
};

struct ScriptFile {
    WORD type = 0;  // kResourceBitmap or kResourceIcon
    NameOrOrdinal name;
    std::string path;  // as written, relative to the description
};

struct ScriptMenu {
    NameOrOrdinal name;
    std::vector<MenuItemDescription> items;
};

struct ResourceScript {
    std::vector<ScriptDialog> dialogs;
    std::vector<ScriptMenu> menus;
    std::vector<ScriptFile> files;
};

// False with `error` ("line 12: unknown flag BS_FOO") when the text is not a valid description.
bool parseResourceScript(std::string_view text, ResourceScript& out, std::string& error);

}  // namespace platform::ui
