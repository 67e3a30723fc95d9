// The background of a toolkit control that shows its parent's background: the brush the parent
// answers to the control's colour request.
#pragma once

#include "platform/ui/UiTypes.h"

// Fills the control's client rectangle with the brush its parent answers to `colorMessage`
// (WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, ...); nothing without a parent or a brush.
void fillWithParentBrush(HWND control, HDC dc, UINT colorMessage);
