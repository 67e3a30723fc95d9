// Rows of controls down a section's cell and themed controls on children, shared by the gallery's
// pages.
#pragma once

#include <algorithm>
#include <utility>

#include "platform/ui/UiTypes.h"
#include "tools/gallery/GalleryDialog.h"

namespace gallery {

// Rows of controls down a cell: each row a line of the font high (plus `extra`), a small gap
// between rows.
class Rows {
public:
    Rows(const GalleryDialog& dialog, const RECT& cell) : cell_(cell), height_(dialog.lineHeight()) { }
    RECT next(int extra = 0)
    {
        const RECT row {cell_.left, top_ + cell_.top, cell_.right,
                        std::min(cell_.bottom, top_ + cell_.top + height_ + extra)};
        top_ += height_ + extra + 3;
        return row;
    }

private:
    RECT cell_;
    int height_;
    int top_ = 0;
};

// The left (0) or right (1) half of a row, a small gap between them.
inline RECT halfOf(const RECT& row, int which)
{
    const int middle = (row.left + row.right) / 2;
    return which == 0 ? RECT {row.left, row.top, middle - 2, row.bottom}
                      : RECT {middle + 2, row.top, row.right, row.bottom};
}

// A control object of the dialog's lifetime attached to the child.
template <class Control, class... Args> Control& themed(GalleryDialog& dialog, HWND child, Args&&... args)
{
    Control& control = dialog.keep<Control>(std::forward<Args>(args)...);
    control.SubclassWindow(child);
    return control;
}

}  // namespace gallery
