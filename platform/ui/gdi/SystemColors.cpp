// The system colours of the device and their shared brushes.
#include <mutex>

#include "platform/ui/internal/GdiState.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform/ui/window/WindowStyles.h"

namespace {

using namespace platform::ui;

struct SystemColors {
    std::mutex mutex;
    COLORREF colors[kSystemColorCount] = {
            RGB(200, 200, 200),  // scroll bar
            RGB(0, 96, 160),     // desktop background
            RGB(0, 0, 128),      // active caption
            RGB(128, 128, 128),  // inactive caption
            RGB(255, 255, 255),  // menu
            RGB(255, 255, 255),  // window
            RGB(0, 0, 0),        // window frame
            RGB(0, 0, 0),        // menu text
            RGB(0, 0, 0),        // window text
            RGB(255, 255, 255),  // caption text
            RGB(192, 192, 192),  // active border
            RGB(192, 192, 192),  // inactive border
            RGB(128, 128, 128),  // application workspace
            RGB(0, 0, 128),      // highlight
            RGB(255, 255, 255),  // highlight text
            RGB(192, 192, 192),  // button face
            RGB(128, 128, 128),  // button shadow
            RGB(128, 128, 128),  // grey text
            RGB(0, 0, 0),        // button text
            RGB(192, 192, 192),  // inactive caption text
            RGB(255, 255, 255),  // button highlight
            RGB(0, 0, 0),        // 3D dark shadow
            RGB(224, 224, 224),  // 3D light
            RGB(0, 0, 0),        // tooltip text
            RGB(255, 255, 225),  // tooltip background
            RGB(192, 192, 192),  // static background
            RGB(0, 0, 0),        // static text
    };
    HBRUSH brushes[kSystemColorCount] {};
};

// The colours' lock is taken inside the drawing objects' lock, never around it: a screen being
// made reads the desktop colour under the drawing lock, while a change of colours updates the
// shared brushes, drawing objects themselves.
SystemColors& systemColors()
{
    static SystemColors* colors = new SystemColors;
    return *colors;
}

}  // namespace

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= kSystemColorCount)
        return 0;
    std::lock_guard lock(systemColors().mutex);
    return systemColors().colors[index];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kSystemColorCount)
        return nullptr;
    std::lock_guard drawing(gdi().mutex);
    std::lock_guard lock(systemColors().mutex);
    HBRUSH& brush = systemColors().brushes[index];
    if (!brush) {
        brush = CreateSolidBrush(systemColors().colors[index]);
        if (auto object = gdiObject(brush))
            object->stock = true;
    }
    return brush;
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors)
{
    if (count < 0 || (count > 0 && (!indexes || !colors)))
        return FALSE;
    {
        std::lock_guard drawing(gdi().mutex);
        std::lock_guard lock(systemColors().mutex);
        for (int i = 0; i < count; ++i) {
            const int index = indexes[i];
            if (index < 0 || index >= kSystemColorCount)
                continue;
            systemColors().colors[index] = colors[i];
            if (auto brush = gdiObjectAs<BrushObject>(systemColors().brushes[index], GdiObject::Kind::Brush))
                brush->color = colors[i];
        }
    }
    // Every window is told, as the device tells them; posted, outside the drawing locks, so that
    // no thread waits here for another one's window.
    PostMessageW(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}
