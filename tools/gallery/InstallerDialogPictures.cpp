/*
 * Runs five installer dialogs modally, one after the other, and saves a picture of each. A window
 * creation hook puts a timer on the dialog as it is created; the timer's procedure runs inside the
 * dialog's own modal loop, saves the picture and ends the dialog, which lets the blocked DoModal
 * return. Hook and timer procedure get no context of their own, so the file name, tick count and
 * result travel through file-level variables, and only one picture can be under way at a time. The
 * installer's resource module and product are set around the whole run and put back at the end.
 */
#include "tools/gallery/InstallerDialogPictures.h"

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source/kx/installer/AboutDlg.h"
#include "source/kx/installer/FileExistsDlg.h"
#include "source/kx/installer/FileInUseDlg.h"
#include "source/kx/installer/TextViewerDlgs.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "tools/gallery/GalleryRun.h"

namespace gallery {

namespace {

constexpr UINT_PTR kSaveTimer = 4714;
// Ticks of the save timer before the picture: the dialog's deferred initialisation (full screen
// for the viewers) has run by then.
constexpr int kTicksBeforeSaving = 3;

// The installer as the product: the About box shows its logo for the screen's size class.
class InstallerProduct : public ProductResources {
public:
    // Only flag 0 gets a bitmap; for other flags the null tells the caller there is none.
    HBITMAP getProductLogoBitmap(int flag) override
    {
        if (flag != 0)
            return nullptr;
        return LoadBitmapW(kxInstallerResources(), MAKEINTRESOURCE(pickForScreenType(ScreenIdTriple {234, 235, 230})));
    }
    HINSTANCE getProductResourceModule(int, int&) override { return nullptr; }  // no menu button
};

// Set by savePicture before each run and read or changed by the hook and the timer procedure while
// the dialog is up.
std::string pictureFile;
bool pictureSaved = false;
int ticks = 0;
platform::ui::WindowCreationHook previousHook = nullptr;

// Counts its calls: with kTicksBeforeSaving at 3, ticks 1 and 2 return at once and tick 3 saves.
// The dialog is ended even when saving failed, since otherwise the modal loop would go on.
void saveShownDialog(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    if (++ticks < kTicksBeforeSaving)
        return;
    // Stopped before the save, so that no further tick can save and end the dialog a second time.
    KillTimer(dialog, id);
    pictureSaved = gallery::saveCheckedPng(dialog, pictureFile);
    // Ended by its object: the file-exists dialog takes no Cancel.
    if (auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog)))
        object->EndDialog(IDCANCEL);
}

// Passes each new window on to the hook that was set before, then starts the timer on top-level
// dialogs only; controls and child dialogs are left alone. A class name too long for the buffer is
// cut to 15 characters and so cannot match.
void watchForDialog(HWND window)
{
    if (previousHook)
        previousHook(window);
    WCHAR name[16] {};
    GetClassNameW(window, name, 16);
    if (std::u16string(name) == u"Dialog" && !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        SetTimer(window, kSaveTimer, 1, saveShownDialog);
}

// Resets the shared state, then hooks window creation just for the length of the run, which must
// block until its dialog has closed. If no dialog comes up, the flag stays false and the picture
// is reported as not saved.
bool savePicture(const std::filesystem::path& file, const std::function<void()>& run)
{
    pictureFile = file.string();
    pictureSaved = false;
    ticks = 0;
    previousHook = platform::ui::setWindowCreationHook(watchForDialog);
    run();
    platform::ui::setWindowCreationHook(previousHook);
    if (!pictureSaved)
        std::fprintf(stderr, "toolkit_gallery: %s was not saved\n", pictureFile.c_str());
    return pictureSaved;
}

}  // namespace

bool saveInstallerDialogPictures(const std::filesystem::path& folder, const std::string& screen)
{
    const HINSTANCE previousModule = platform::ui::setCurrentResourceModule(kxInstallerResources());
    const int previousKind = getProductKind();
    ProductResources* const previousProduct = getProductResources();
    // Lives on this stack frame while the toolkit holds a pointer to it, so the previous product
    // has to be set again before returning.
    InstallerProduct product;
    setProductKind(PRODUCT_KIND_INSTALLER, &product);
    auto file = [&](const char* name) { return folder / ("gallery_" + screen + "_inst_" + name + ".png"); };
    SilentInstallerQuestions questions(nullptr);
    const CString notes = u"Version 3.2\r\n\r\n- Points can be moved on the map.\r\n- Faster start on small "
                          u"devices.\r\n- The survey list keeps its order.";
    const CString details = u"Copying \\Program Files\\Survey Pad\\survey.exe\r\nCopying \\Program Files\\Survey "
                            u"Pad\\maps.dll\r\nRegistering maps.dll";
    // The chain stops at the first picture that fails; the dialogs after it are not run, but the
    // product and the resource module are still put back below.
    const bool saved =
            savePicture(file("about"),
                        [] {
                            CAboutDlg(1033, u"About Survey Pad Installer", u"Survey Pad", u"3.2",
                                      VersionNumber(u"3.2.1"), u"2026-11-30", u"(c) 2026 The Survey Pad makers",
                                      nullptr)
                                    .DoModal();
                        }) &&
            savePicture(file("inuse"),
                        [&] {
                            CFileInUseDlg(questions, {{1234, u"survey.exe"}, {88, u"sync.exe"}}, false, nullptr)
                                    .DoModal();
                        }) &&
            savePicture(file("exists"),
                        [] { CFileExistsDlg(u"\\Survey Pad\\data\\points.db", nullptr).DoModal(); }) &&
            savePicture(file("notes"), [&] { CReleaseNotesDlg(&notes, nullptr).DoModal(); }) &&
            savePicture(file("details"), [&] { CDetailsDlg(&details, nullptr).DoModal(); });
    setProductKind(previousKind, previousProduct);
    platform::ui::setCurrentResourceModule(previousModule);
    return saved;
}

}  // namespace gallery
