// The paint benchmarks' dialogs: a full-screen dialog of the window layer made from a template of
// children of one class, which the benchmark then places in pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/window/WindowApi.h"

// The dialog procedure of the plain dialogs: nothing but the focus default.
inline INT_PTR plainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// `count` children of the class ordinal and style, child i with id firstId + i and caption(i),
// in a dialog of width x height pixels; null when the dialog cannot be made.
inline HWND makeChildrenDialog(DLGPROC proc, int width, int height, int count, WORD classOrdinal, DWORD style,
                               int firstId, const std::function<std::u16string(int)>& caption)
{
    platform::ui::DialogDescription d;
    d.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    d.cx = 100;
    d.cy = 100;
    d.pointSize = 8;
    d.typeface = u"Tahoma";
    for (int i = 0; i < count; ++i) {
        platform::ui::DialogItemDescription control;
        control.style = WS_VISIBLE | WS_CHILD | style;
        control.id = static_cast<DWORD>(firstId + i);
        control.windowClass.ordinal = classOrdinal;
        control.title.name = caption(i);
        control.cx = 10;
        control.cy = 10;
        d.items.push_back(control);
    }
    const std::vector<BYTE> bytes = platform::ui::writeDialogTemplate(d);
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, proc, 0);
    if (dialog)
        MoveWindow(dialog, 0, 0, width, height, FALSE);
    return dialog;
}
