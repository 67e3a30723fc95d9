// The window a page's logic posts its reports to from its own threads: the page's window from
// open until close, then none, so that a report that comes while the page goes is dropped.
#pragma once

#include <mutex>

#include "platform/ui/UiTypes.h"
#include "platform/ui/window/MessageApi.h"

class PageReportWindow {
public:
    void open(HWND window)
    {
        std::lock_guard lock(lock_);
        window_ = window;
    }
    void close() { open(nullptr); }
    // Posts (never sends) the message to the window while it is open; any thread.
    void post(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        std::lock_guard lock(lock_);
        if (window_)
            ::PostMessageW(window_, message, wParam, lParam);
    }

private:
    std::mutex lock_;
    HWND window_ = nullptr;
};
