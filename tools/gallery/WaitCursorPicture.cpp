#include "tools/gallery/WaitCursorPicture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/os/system/VirtualClock.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "tools/gallery/GalleryRun.h"

namespace gallery {

namespace {

// Whether the cursor's window has come within a moment of real time.
bool cursorShownSoon()
{
    for (int i = 0; i < 50; ++i) {
        if (CWaitCursorThread* thread = CWaitCursorThread::existing(); thread && thread->hasWindow())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

bool saveWaitCursorPicture(const std::filesystem::path& file)
{
    // On the virtual clock the begin's delay passes at once, and the animation stays at its first
    // frame: the clock stops as soon as the window is there.
    platform::VirtualClock::enable();
    startWaitCursorThread();
    noteUiMessage(WM_PAINT);
    beginWaitCursor(u"Copying files");
    bool shown = false;
    for (int step = 0; step < 200 && !shown; ++step) {
        platform::VirtualClock::advance(50);
        shown = cursorShownSoon();
    }
    bool saved = false;
    if (shown) {
        // Its thread paints a paint still pending now; one it is in the middle of has ended by the
        // time it answers a message.
        HWND window = FindWindowW(CWaitCursorWnd::className(), nullptr);
        UpdateWindow(window);
        SendMessageW(window, WM_NULL, 0, 0);
        saved = gallery::saveCheckedPng(nullptr, file.string());
    } else {
        std::fprintf(stderr, "toolkit_gallery: the wait cursor did not show\n");
    }
    endWaitCursor();
    platform::VirtualClock::disable();
    stopWaitCursorThread();
    return saved;
}

}  // namespace gallery
