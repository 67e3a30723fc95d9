// Window procedures of the built-in controls this layer draws.
#pragma once

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"

namespace platform::ui {

LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT progressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT headerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT treeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_PAINT of a control that draws everything in `paint`.
void paintControl(HWND control, void (*paint)(HWND, HDC));
// Tells the parent of a control: WM_COMMAND with the control's id and `code`.
void notifyParentCommand(HWND control, WORD code);
// Tells the parent of a control: WM_NOTIFY with `header` (its sender fields filled in here);
// answers the parent's answer, 0 for a control without a parent.
LRESULT notifyParent(HWND control, NMHDR& header, UINT code);
// One custom-draw stage of a control: fills in the sender and answers the parent's answer.
LRESULT customDrawStage(HWND control, NMCUSTOMDRAW& draw, DWORD stage);
// The first visible row after a WM_VSCROLL request (SB_... in the low word, the thumb position in
// the high word), kept within [0, last]; false for a request that does not move the rows.
bool scrolledTop(WPARAM request, int top, int page, int last, int* result);
// The metrics of the control's font (WM_GETFONT).
TEXTMETRICW controlFontMetrics(HWND control);
// The brush and colours the parent chooses for a control (WM_CTLCOLOR...), set into `dc`.
HBRUSH controlColors(HWND control, HDC dc, UINT message);
// The side of a drawn check box, which grows with the screen's pixel density as text does.
int checkBoxSide();

}  // namespace platform::ui
