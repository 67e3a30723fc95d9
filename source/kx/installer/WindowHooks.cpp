/*
 * Fills the controller's hooks with functions that use real windows, so the controller logic
 * itself needs no window calls. The hooks capture nothing and can be called for as long as the
 * process runs.
 */
#include "source/kx/installer/WindowHooks.h"

#include <limits>

#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "zellibs/zelutils/log/Log.h"

void installWindowHooks()
{
    ControllerHooks& hooks = controllerHooks();
    hooks.screenType = [] { return static_cast<int>(getScreenType()); };
    hooks.themeBitmaps = [](InstallerController& controller) {
        if (!controller.extractTheme())
            LogPrintf(u"The project's theme pictures were not extracted");
    };
    hooks.findWindow = [](const CString& title) { return FindWindowW(nullptr, title.GetString()); };
    hooks.sendCopyData = [](HWND window, WPARAM wParam, ULONG_PTR tag, const std::vector<std::uint8_t>& block) {
        // The size field of COPYDATASTRUCT is a DWORD; a larger block is dropped silently, as a
        // cast would cut its length.
        if (block.size() > std::numeric_limits<DWORD>::max())
            return;
        std::vector<std::uint8_t> bytes = block;  // the receiver sees a buffer of its own
        // The local buffer is enough because SendMessageW returns only after the receiver has
        // handled the message.
        COPYDATASTRUCT data {tag, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
        SendMessageW(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data));
    };
}
