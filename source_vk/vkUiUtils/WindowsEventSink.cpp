/*
 * Forwards messages to one window handle, either queued or waiting for the answer, and answers 0
 * when it was made without a window.
 */
#include "source_vk/vkUiUtils/WindowsEventSink.h"

namespace zel::msgs {

LRESULT WindowsEventSink::post(UINT message, WPARAM wParam, LPARAM lParam)
{
    return window_ ? PostMessageW(window_, message, wParam, lParam) : 0;
}

LRESULT WindowsEventSink::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return window_ ? SendMessageW(window_, message, wParam, lParam) : 0;
}

bool WindowsEventSink::isValid() const
{
    return window_ && IsWindow(window_);
}

}  // namespace zel::msgs
