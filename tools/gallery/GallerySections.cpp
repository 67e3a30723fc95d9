#include "tools/gallery/GallerySections.h"

#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/TreeViewApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/ZelTreeCtrl.h"
#include "tools/gallery/GalleryDialog.h"
#include "tools/gallery/SectionRows.h"
#include "tools/gallery/layout/LayoutCheck.h"

namespace gallery {

namespace {

// Statics over the picture: their brushes are the picture under them.
void addTexts(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    dialog.addStatic(u"Plain text", rows.next());
    dialog.addStatic(u"Bold text", rows.next(), 0, true);
    dialog.addStatic(u"Centred", rows.next(), SS_CENTER);
    dialog.addStatic(u"Right", rows.next(), SS_RIGHT);
}

// Edits in the toolkit's sunken border: plain, required (orange), invalid (red), and a read-only
// one in dimmed text.
void addBorders(GalleryDialog& dialog, const RECT& cell)
{
    Rows rows(dialog, cell);
    struct Field {
        const char16_t* text;
        bool invalid;
        bool required;
    } const fields[] = {{u"Plain", false, false}, {u"Required", false, true}, {u"Invalid", true, false}};
    for (const Field& field : fields) {
        HWND edit = dialog.addEdit(field.text, rows.next(4));
        dialog.afterPaint([edit, field] { draw3DBorder(edit, field.invalid, field.required); });
    }
    HWND readOnly = dialog.addEdit(u"Read-only", rows.next(4), ES_READONLY | ES_MULTILINE);
    dialog.afterPaint([readOnly] { draw3DBorder(readOnly, false, false); });
}

// The outline that keeps the text readable on any picture: black or white, whichever stands out
// more from the text.
COLORREF haloFor(COLORREF text)
{
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    return layout::contrastRatio(text, black) >= layout::contrastRatio(text, white) ? black : white;
}

// Text ringed by an outline, once centred in a box and once at a point on the picture.
void addOutlinedText(GalleryDialog& dialog, const RECT& cell)
{
    const int line = dialog.lineHeight();
    dialog.onPaint([cell, line](HDC dc) {
        HGDIOBJ previous = SelectObject(dc, getBoldDialogFont());
        RECT box {cell.left, cell.top, cell.right, cell.top + 2 * line};
        drawOutlinedText(dc, 0, 0, u"Outlined", -1, &box, getThemeColor(2), getThemeColor(3), true,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        drawOutlinedText(dc, cell.left + 2, cell.top + 2 * line + 4, u"On the picture", 14, &cell, getThemeColor(12),
                         haloFor(getThemeColor(12)), false, 0);
        SelectObject(dc, previous);
    });
}

// The pattern tiled over the cell, its key colour left out.
void addPattern(GalleryDialog& dialog, const RECT& cell)
{
    dialog.onPaint([cell](HDC dc) { fillWithPattern(dc, cell, 100); });
}

CZelTreeCtrl& addTreeOfItems(GalleryDialog& dialog, const RECT& cell)
{
    CZelTreeCtrl& tree = dialog.addTree(cell);
    HTREEITEM program = tree.InsertItem(u"Program");
    tree.InsertItem(u"Help", program);
    HTREEITEM samples = tree.InsertItem(u"Samples", program);
    tree.InsertItem(u"Maps");
    tree.Expand(program, TVE_EXPAND);
    tree.SelectItem(samples);
    return tree;
}

// The themed tree with a selected item.
void addTree(GalleryDialog& dialog, const RECT& cell)
{
    addTreeOfItems(dialog, cell).SetFocus();
}

// A disabled tree: every item in the disabled colours, on the background colour.
void addDisabledTree(GalleryDialog& dialog, const RECT& cell)
{
    addTreeOfItems(dialog, cell).EnableWindow(FALSE);
}

constexpr Section kSections[] = {
        {u"Texts", addTexts},     {u"Borders", addBorders}, {u"Outlined text", addOutlinedText},
        {u"Pattern", addPattern}, {u"Tree", addTree},       {u"Disabled tree", addDisabledTree},
};

}  // namespace

std::span<const Section> gallerySections()
{
    return kSections;
}

}  // namespace gallery
