/*
 * Installs the message display, the wait-cursor hook and the keyboard host, and takes them down
 * again. A static holder owns the first two, so a repeated start makes neither twice, while a
 * start after a stop makes them anew.
 */
#include "source_vk/vkUiUtils/ToolkitStartup.h"

#include <memory>

#include "source_vk/vkUiUtils/MessageDisplay.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardBkgndDlg.h"
#include "zellibs/zelutils/log/MessageReporter.h"

namespace {

struct ToolkitServices {
    std::unique_ptr<MessageDisplay> messageDisplay;
    std::unique_ptr<WaitCursorHook> waitCursorHook;
};

ToolkitServices& services()
{
    static ToolkitServices installed;
    return installed;
}

}  // namespace

void startToolkit()
{
    ToolkitServices& s = services();
    if (!s.messageDisplay)
        s.messageDisplay = std::make_unique<MessageDisplay>();  // installs itself
    if (!s.waitCursorHook) {
        s.waitCursorHook = std::make_unique<WaitCursorHook>();
        setWaitCursorHook(s.waitCursorHook.get());
    }
    installKeyboardHost();
}

void stopToolkit()
{
    setKeyboardOpener(nullptr);
    ToolkitServices& s = services();
    if (s.waitCursorHook) {
        // The registered pointer is cleared before the hook is destroyed, so it does not outlive
        // the object.
        setWaitCursorHook(nullptr);
        s.waitCursorHook.reset();
    }
    s.messageDisplay.reset();  // removes itself
}
