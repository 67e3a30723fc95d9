#include "tools/gallery/GalleryRun.h"

#include <string>

#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace gallery {

namespace {

// The file of the menu picture being taken, and whether it was saved.
std::string menuPictureFile;
bool menuPictureSaved = false;

void saveOpenMenu(HWND owner, UINT, UINT_PTR id, DWORD)
{
    KillTimer(owner, id);
    menuPictureSaved = platform::ui::saveScreenPng(menuPictureFile);
    PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
}

}  // namespace

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool saveScreenWhileMenuOpen(HWND owner, const std::filesystem::path& file, const std::function<void()>& open)
{
    menuPictureFile = file.string();
    menuPictureSaved = false;
    SetTimer(owner, 1, 1, saveOpenMenu);
    open();
    pump();
    KillTimer(owner, 1);
    return menuPictureSaved;
}

}  // namespace gallery
