// The message sink of one toolkit window: what other parts (the tick timer among them) hold to
// post or send to a dialog without holding the dialog itself, so that they may outlive it.
#pragma once

#include "platform/ui/UiTypes.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkutils/TicTimer.h"

namespace zel::msgs {

class WindowsEventSink : public TicTimerTarget {
public:
    explicit WindowsEventSink(HWND window) : window_(window) { }
    ~WindowsEventSink() override = default;
    WindowsEventSink(const WindowsEventSink&) = delete;
    WindowsEventSink& operator=(const WindowsEventSink&) = delete;

    // PostMessage's answer; 0 without a window.
    LRESULT post(UINT message, WPARAM wParam, LPARAM lParam);
    // SendMessage's answer; 0 without a window.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam);
    HWND window() const { return window_; }
    // True while the handle is a window.
    bool isValid() const;

    void deliver(UINT message, WPARAM wParam, LPARAM lParam) override { post(message, wParam, lParam); }
    bool isAlive() const override { return isValid(); }

private:
    HWND window_ = nullptr;
};

}  // namespace zel::msgs
