#include "source_vk/vkUiUtils/ToolkitStartup.h"

#include <memory>

#include "source_vk/vkUiUtils/MessageDisplay.h"

namespace {

std::unique_ptr<MessageDisplay> g_messageDisplay;

}  // namespace

void startToolkit()
{
    if (!g_messageDisplay)
        g_messageDisplay = std::make_unique<MessageDisplay>();
}

void stopToolkit()
{
    g_messageDisplay.reset();
}
