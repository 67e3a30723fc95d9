// What the MFC-style classes share inside the layer.
#pragma once

#include <functional>

#include "platform/ui/UiTypes.h"

class CWnd;
class CWinThread;

namespace platform::ui {

// Runs `make` with `object` waiting for its window: the first window the thread makes meanwhile
// is attached to the object and routed through it from WM_NCCREATE on.
HWND createForObject(CWnd* object, const std::function<HWND()>& make);

// The object AfxGetThread answers on the calling thread.
void setCurrentThread(CWinThread* thread);

}  // namespace platform::ui
