/*
 * Runs the message queue and saves a window or the whole screen as a PNG, passing each saved
 * picture to the layout check. An open menu holds up its caller, so that picture is taken by a
 * timer callback, which gets the file name and returns its result through two variables shared at
 * file level. Only one such picture can be in progress at a time.
 */
#include "tools/gallery/GalleryRun.h"

#include <string>

#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "tools/gallery/layout/LayoutCheck.h"

namespace gallery {

namespace {

// The file of the menu picture being taken, and whether it was saved.
std::string menuPictureFile;
bool menuPictureSaved = false;

void saveOpenMenu(HWND owner, UINT, UINT_PTR id, DWORD)
{
    // Stopped first, so that the picture is taken once. The Escape posted below then closes the
    // menu and lets open() return.
    KillTimer(owner, id);
    menuPictureSaved = saveCheckedPng(nullptr, menuPictureFile);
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

bool saveCheckedPng(HWND window, const std::string& file)
{
    const bool saved = window ? platform::ui::saveWindowPng(window, file) : platform::ui::saveScreenPng(file);
    if (saved) {
        const std::string picture = std::filesystem::path(file).stem().string();
        layout::record(window ? layout::checkWindow(window, picture) : layout::checkScreen(picture));
    }
    return saved;
}

bool saveScreenWhileMenuOpen(HWND owner, const std::filesystem::path& file, const std::function<void()>& open)
{
    menuPictureFile = file.string();
    menuPictureSaved = false;
    // Set before open(), which may not return until the menu closes.
    SetTimer(owner, 1, 1, saveOpenMenu);
    open();
    pump();
    // Covers a timer that has not fired, which could otherwise go off during a later picture.
    KillTimer(owner, 1);
    return menuPictureSaved;
}

}  // namespace gallery
