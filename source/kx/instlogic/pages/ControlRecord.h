// One control of a custom page as its layout places it: what kind of window to make, its text,
// its rectangle in pixels, and what it is linked to.
#pragma once

#include "platform/base/CString.h"

struct ControlRecord {
    // Kinds.
    static constexpr int kStatic = 1;
    static constexpr int kEdit = 2;
    static constexpr int kBrowseButton = 3;

    int kind = 0;
    // The static's text, "..." for a button, empty for an edit.
    CString text;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // An edit's installer variable, a button's edit control name; empty for a static.
    CString link;
};
