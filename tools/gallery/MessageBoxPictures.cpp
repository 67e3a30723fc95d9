/*
 * Shows six message boxes in turn and saves a picture of each. While a box runs, a window creation
 * hook puts a timer on new top-level windows; the timer's procedure recognises the box by its text
 * control, saves it and posts a cancel command to close it, upon which the blocked call returns.
 * File name and result pass through file-level variables, so they must be set before the box is
 * run.
 */
#include "tools/gallery/MessageBoxPictures.h"

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "tools/gallery/GalleryRun.h"

namespace gallery {

namespace {

constexpr UINT_PTR kSaveTimer = 4712;

std::string boxPictureFile;
bool boxPictureSaved = false;
platform::ui::WindowCreationHook previousHook = nullptr;

// Once the box has painted: saved, then closed.
void saveShownBox(HWND box, UINT, UINT_PTR id, DWORD)
{
    KillTimer(box, id);
    // The hook does not look at the window's class, so a window without the box's text control can
    // get here; it is neither saved nor closed.
    if (!GetDlgItem(box, static_cast<int>(kBoxTextId)) || boxPictureSaved)
        return;
    boxPictureSaved = gallery::saveCheckedPng(box, boxPictureFile);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
}

// Calls the earlier hook first, then skips child windows, so the box's buttons and text get no
// timer.
void watchForBox(HWND window)
{
    if (previousHook)
        previousHook(window);
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        SetTimer(window, kSaveTimer, 1, saveShownBox);
}

struct BoxPicture {
    const char* name;
    const char16_t* text;
    UINT style;
    // Sets both the yes-to-all and the no-to-all option of the box.
    bool toAll;
};

}  // namespace

bool saveMessageBoxPictures(const std::filesystem::path& folder, const std::string& screen)
{
    const BoxPicture boxes[] = {
            {"box0", u"The files were copied.", MB_OK | MB_ICONINFORMATION, false},
            {"box1", u"Install the update now?", MB_OKCANCEL | MB_ICONQUESTION, false},
            {"box2", u"The card cannot be read.", MB_ABORTRETRYIGNORE | MB_ICONSTOP, false},
            {"box3", u"Replace \"Survey & Map.txt\"?", MB_YESNOCANCEL | MB_ICONQUESTION, true},
            {"box4", u"Remove the old version?", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, true},
            {"box5", u"The server did not answer.", MB_RETRYCANCEL, false},
    };
    platform::ui::setMessageBoxesShown(true);
    bool saved = true;
    for (const BoxPicture& box : boxes) {
        boxPictureFile = (folder / ("gallery_" + screen + "_" + box.name + ".png")).string();
        boxPictureSaved = false;
        previousHook = platform::ui::setWindowCreationHook(watchForBox);
        MessageBoxOptions options;
        options.yesToAll = box.toAll;
        options.noToAll = box.toAll;
        toolkitMessageBox(nullptr, box.text, u"Survey Pad", box.style, options);
        platform::ui::setWindowCreationHook(previousHook);
        // One failure makes the result false, but the remaining boxes are still run and saved.
        saved = saved && boxPictureSaved;
    }
    platform::ui::setMessageBoxesShown(false);
    return saved;
}

}  // namespace gallery
