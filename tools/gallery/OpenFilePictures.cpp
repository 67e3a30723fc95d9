/*
 * Saves the open-file dialog in three forms and then the name dialog, each run modally. It first
 * lays out a folder of sample files, so that the list has known contents. A window creation hook
 * starts a timer on each new top-level window, and the timer's procedure, running in the modal
 * loop, saves the picture and posts a cancel command to close the dialog. The file name, the view
 * wanted, the procedure to use and the result are file-level variables, set before each dialog
 * runs.
 */
#include "tools/gallery/OpenFilePictures.h"

#include <cstdio>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/openfile/CNameInputDlg.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "tools/gallery/GalleryRun.h"

namespace gallery {

namespace {

constexpr UINT_PTR kOpenFileSaveTimer = 4713;

std::string openFilePictureFile;
bool openFileReportView = false;
bool openFilePictureSaved = false;
platform::ui::WindowCreationHook previousOpenFileHook = nullptr;

// Once the dialog has filled its list: switched to report view when asked, saved, then closed.
void saveShownOpenFileDialog(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dialog, id);
    // A top-level window without the file list is not the dialog meant, and once the picture is
    // saved a further window's timer must not overwrite it.
    if (!GetDlgItem(dialog, static_cast<int>(kOfdFileListId)) || openFilePictureSaved)
        return;
    // Sent, not posted: the view button's command has been handled by the time the dialog is
    // redrawn and saved.
    if (openFileReportView)
        SendMessageW(dialog, WM_COMMAND, kOfdViewButtonId, 0);
    // Paints the dialog and its controls before returning, so the picture does not depend on paint
    // messages still waiting.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    openFilePictureSaved = gallery::saveCheckedPng(dialog, openFilePictureFile);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The name dialog as it comes up, saved, then closed.
void saveShownNameDialog(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dialog, id);
    if (openFilePictureSaved)
        return;
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    openFilePictureSaved = gallery::saveCheckedPng(dialog, openFilePictureFile);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The procedure the hook gives to the timer. It is read when a window is created, so it has to be
// chosen before DoModal.
TIMERPROC openFilePictureSaver = saveShownOpenFileDialog;

void watchForOpenFileDialog(HWND window)
{
    if (previousOpenFileHook)
        previousOpenFileHook(window);
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        SetTimer(window, kOpenFileSaveTimer, 1, openFilePictureSaver);
}

// The name dialog the open-file dialog asks a new name with, as a rename shows it.
bool saveNameDialogPicture(const std::filesystem::path& folder, const std::string& screen)
{
    // Uses the same hook and result flag as the open-file pictures, but swaps in the name dialog's
    // procedure for this run and puts the usual one back afterwards.
    openFilePictureFile = (folder / ("gallery_" + screen + "_ofd_name.png")).string();
    openFilePictureSaved = false;
    openFilePictureSaver = saveShownNameDialog;
    CString name = u"site notes.txt";
    CNameInputDlg dialog(nullptr, name, u"Rename");
    previousOpenFileHook = platform::ui::setWindowCreationHook(watchForOpenFileDialog);
    dialog.DoModal();
    platform::ui::setWindowCreationHook(previousOpenFileHook);
    openFilePictureSaver = saveShownOpenFileDialog;
    if (!openFilePictureSaved)
        std::fprintf(stderr, "toolkit_gallery: %s was not saved\n", openFilePictureFile.c_str());
    return openFilePictureSaved;
}

// A file of a few bytes written at a fixed time, so that every run shows the same texts.
bool writeSampleFile(const CString& path, DWORD size)
{
    // Replaces a file left by an earlier run, so its size and contents start afresh.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The source of the bytes written; size must not exceed these 2048, which the largest sample
    // file uses in full.
    static const char bytes[2048] = {};
    DWORD written = 0;
    const FILETIME time {0x5A3C8000u, 0x01D9E5B1u};  // an afternoon in 2023
    // The times are set after the write, which would otherwise change the last-write time again. A
    // short write counts as a failure.
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size &&
                    SetFileTime(file, &time, &time, &time);
    CloseHandle(file);
    return ok;
}

// Makes the parent folder before its subfolders, then the files. Stops with false at the first
// thing that cannot be made.
bool layOutSurveyFolder()
{
    for (const char16_t* folder : {u"\\Survey", u"\\Survey\\Exports", u"\\Survey\\Jobs", u"\\Survey\\Photos"}) {
        // A folder that is already there is fine, so the gallery can be run repeatedly.
        if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    const struct {
        const char16_t* path;
        DWORD size;
    } files[] = {{u"\\Survey\\site notes.txt", 640}, {u"\\Survey\\readme.txt", 1536}, {u"\\Survey\\points.csv", 2048}};
    for (const auto& f : files) {
        if (!writeSampleFile(f.path, f.size))
            return false;
    }
    return true;
}

struct OpenFilePicture {
    const char* name;
    int folderMode;
    bool reportView;
};

}  // namespace

bool saveOpenFilePictures(const std::filesystem::path& folder, const std::string& screen)
{
    if (!layOutSurveyFolder()) {
        std::fprintf(stderr, "toolkit_gallery: the open-file dialog's folder cannot be laid out\n");
        return false;
    }
    const OpenFilePicture pictures[] = {{"ofd_list", 0, false}, {"ofd_report", 0, true}, {"ofd_folder", 2, false}};
    // Each round sets the shared variables before the hook goes in. The first picture not saved
    // ends the function, so the name dialog is reached only after all three have succeeded.
    for (const OpenFilePicture& picture : pictures) {
        openFilePictureFile = (folder / ("gallery_" + screen + "_" + picture.name + ".png")).string();
        openFileReportView = picture.reportView;
        openFilePictureSaved = false;
        OpenFileDlgBase dialog(true, nullptr, nullptr, u"Text Files (*.txt)|", 0, u"\\Survey", u"\\Survey",
                               u"site notes.txt", 1, nullptr, picture.folderMode);
        previousOpenFileHook = platform::ui::setWindowCreationHook(watchForOpenFileDialog);
        dialog.DoModal();
        platform::ui::setWindowCreationHook(previousOpenFileHook);
        if (!openFilePictureSaved) {
            std::fprintf(stderr, "toolkit_gallery: %s was not saved\n", openFilePictureFile.c_str());
            return false;
        }
    }
    return saveNameDialogPicture(folder, screen);
}

}  // namespace gallery
