#include "source/kx/installer/WindowHooks.h"

#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/InstallerController.h"

void installHeadlessWindowHooks()
{
    ControllerHooks& hooks = controllerHooks();
    hooks.screenType = [] { return -1; };
    // Theme pictures are only wanted by the windows that show them.
    hooks.themeBitmaps = [](InstallerController&) {};
    // The launcher's and the status alarm server's windows belong to other programs; none is seen.
    hooks.findWindow = [](const CString&) -> HWND { return nullptr; };
    hooks.sendCopyData = [](HWND, WPARAM, ULONG_PTR, const std::vector<std::uint8_t>&) {};
}
