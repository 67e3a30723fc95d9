/*
 * Reads a dialog template's size straight from the resource bytes, without making the dialog. The
 * other two functions build on getTemplateDialogUnits: one maps its result to pixels through an
 * existing dialog, the other compares it with the size the caller requires and reports a
 * difference in a message box.
 */
#include "source_vk/vkUiUtils/DialogTemplates.h"

#include <cstring>

#include "platform/base/CString.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/resources/ResourceApi.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"

namespace {

WORD wordAt(const BYTE* bytes, size_t offset)
{
    WORD value = 0;
    // Copying the bytes puts no demand on the alignment of the offset.
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

}  // namespace

SIZE getTemplateDialogUnits(HINSTANCE module, UINT id)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCE(id), RT_DIALOG);
    if (!found)
        return SIZE {0, 0};
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const size_t size = SizeofResource(module, found);
    // An extended template says so in its second word; its size lies further on.
    const bool extended = bytes && size >= 4 && wordAt(bytes, 2) == 0xFFFF;
    // A plain template has 14 bytes of styles, item count and position before its width; the
    // longer extended header puts the width at 22. The height is the next word, so 18 or 26 bytes
    // must be there.
    const size_t at = extended ? 22 : 14;
    if (!bytes || size < at + 4)
        return SIZE {0, 0};
    return SIZE {static_cast<short>(wordAt(bytes, at)), static_cast<short>(wordAt(bytes, at + 2))};
}

SIZE getTemplatePixelSize(HINSTANCE module, UINT id, HWND dialog)
{
    const SIZE units = getTemplateDialogUnits(module, id);
    if (units.cx == 0)
        return SIZE {0, 0};
    RECT rect {0, 0, units.cx, units.cy};
    MapDialogRect(dialog, &rect);
    return SIZE {rect.right - rect.left, rect.bottom - rect.top};
}

void checkTemplateSize(HINSTANCE module, UINT id, int requiredWidth, int requiredHeight)
{
    const SIZE size = getTemplateDialogUnits(module, id);
    // A missing template reads as 0 x 0, so it is reported too unless that size was required.
    if (size.cx == requiredWidth && size.cy == requiredHeight)
        return;
    CString message;
    message.Format(u"Incorrect dialog size %d x %d\nRequired size %d x %d\nDialog id = %d\nScreen type: %s\n\n"
                   u"Please report this problem together with a screenshot.",
                   static_cast<int>(size.cx), static_cast<int>(size.cy), requiredWidth, requiredHeight,
                   static_cast<int>(id), getScreenTypeName(getScreenType()).GetString());
    AfxMessageBox(message, MB_OK);
}
