// The toolkit's gallery. "toolkit_gallery WIDTHxHEIGHT FOLDER" saves the themed dialog on a screen
// of that size once in every colour scheme ("gallery_WIDTHxHEIGHT_cs0.png" to "_cs5.png") and once
// without the own-brand skin ("_plain.png"), then the page of themed controls in their states
// ("_controls.png") and again with a menu open ("_menu.png"), then the page of combo boxes, lists,
// header and three-state trees ("_lists.png") and again with a combo box's list open
// ("_combo.png"), then the wait cursor with a caption over the bare screen ("_wait.png"), then the
// toolkit's dialogs: a titled dialog with and without the own-brand skin ("_titled.png",
// "_titled_plain.png"), a dialog opened from it ("_nested.png"), its application menu open
// ("_appmenu.png") and a host with a page showing a JPEG photograph ("_page.png"), then every kind
// of soft keyboard ("_kb_KIND.png"), the accented-letter popups of sets 1 and 4 opened from either
// end of a keyboard's row ("_popup_SET_EDGE.png"), then a message box of each type ("_box0.png"
// to "_box5.png"), then the open-file dialog on a device folder in list view, report view and
// folder mode ("_ofd_list.png", "_ofd_report.png", "_ofd_folder.png"), then the installer's small
// dialogs ("_inst_about.png", "_inst_inuse.png", "_inst_exists.png", "_inst_notes.png",
// "_inst_details.png"), into the host folder. A
// process sees one screen (its standardness is decided once), so each screen size takes a run of
// its own. "toolkit_gallery --backgrounds FOLDER" writes the background
// pictures of every screen type and scheme, and the photograph as "gallery-photo.ppm", into the
// host folder. The run works on a device of its own in a temporary folder, with
// the fonts the device profile maps and no clock in what it draws. What the layout check finds in
// the pictures is written as "gallery_WIDTHxHEIGHT_layout.txt", one fault a line.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"
#include "source_vk/vkUiUtils/controls/CZelMenuButton.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "tools/gallery/BackgroundPictures.h"
#include "tools/gallery/DialogPictures.h"
#include "tools/gallery/GalleryDialog.h"
#include "tools/gallery/GalleryRun.h"
#include "tools/gallery/GallerySections.h"
#include "tools/gallery/InstallerDialogPictures.h"
#include "tools/gallery/KeyboardPictures.h"
#include "tools/gallery/MessageBoxPictures.h"
#include "tools/gallery/OpenFilePictures.h"
#include "tools/gallery/WizardPictures.h"
#include "tools/gallery/layout/LayoutCheck.h"
#include "tools/gallery/WaitCursorPicture.h"
#include "zellibs/zelutils/fs/AppFolders.h"

HINSTANCE kxGalleryResources();

namespace {

constexpr int kMaxScreenSide = 4096;
// The colour scheme of the controls pictures.
constexpr int kControlsScheme = 3;
// Where the run's device holds the photograph the build made.
constexpr const char16_t* kPhotoDevicePath = u"\\images\\gallery-photo.jpg";

// A device in a temporary folder with the screen of the size, removed with the object.
class TemporaryDevice {
public:
    TemporaryDevice(int width, int height)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxgallery-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("toolkit_gallery: no temporary device");
            return;
        }
        root_ = pattern;
        std::filesystem::create_directories(root_ / ".device");
        std::ofstream(root_ / ".device" / "profile.ini")
                << "[Screen]\nWidth=" << width << "\nHeight=" << height << "\n";
        ::setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
        AppFolders::instance().setLogFolder(u"\\logs", 0);
    }
    ~TemporaryDevice()
    {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    bool isReady() const { return !root_.empty(); }
    std::filesystem::path host(const char* relative) const { return root_ / relative; }

private:
    std::filesystem::path root_;
};

// The dialog with the sections in the current scheme and skin, painted.
bool showDialog(gallery::GalleryDialog& dialog, const CString& subtitle, std::span<const gallery::Section> sections)
{
    reloadBackgroundBitmap(true);
    if (!dialog.create(subtitle, sections)) {
        std::fprintf(stderr, "toolkit_gallery: the dialog cannot be made\n");
        return false;
    }
    gallery::pump();
    dialog.drawOverlays();
    return true;
}

// One picture of the dialog in the current scheme and skin.
bool savePicture(const std::filesystem::path& file, const CString& subtitle,
                 std::span<const gallery::Section> sections = gallery::gallerySections())
{
    gallery::GalleryDialog dialog;
    return showDialog(dialog, subtitle, sections) && gallery::saveCheckedPng(dialog.m_hWnd, file.string());
}

// The controls page with its menu button's menu open: the button is tapped, and the screen is
// saved from a timer that runs in the menu's loop.
bool saveMenuPicture(const std::filesystem::path& file)
{
    gallery::GalleryDialog dialog;
    if (!showDialog(dialog, u"Menu open", gallery::controlSections()) || !dialog.menuButton())
        return false;
    RECT button {};
    GetWindowRect(dialog.menuButton()->m_hWnd, &button);
    const bool saved = gallery::saveScreenWhileMenuOpen(dialog.m_hWnd, file, [&button] {
        platform::ui::tap(POINT {(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    });
    if (!saved)
        std::fprintf(stderr, "toolkit_gallery: the menu did not open\n");
    return saved;
}

// The lists page with its combo box's list open: the header's held column lets go of the mouse,
// the combo box's drop button is tapped, and the screen is saved while the list shows.
bool saveOpenComboPicture(const std::filesystem::path& file)
{
    gallery::GalleryDialog dialog;
    if (!showDialog(dialog, u"List open", gallery::listSections()) || !dialog.dropCombo() ||
        !dialog.dropCombo()->dropButton())
        return false;
    ReleaseCapture();
    RECT button {};
    GetWindowRect(dialog.dropCombo()->dropButton()->m_hWnd, &button);
    platform::ui::tap(POINT {(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    gallery::pump();
    if (!isComboListOpen()) {
        std::fprintf(stderr, "toolkit_gallery: the combo box's list did not open\n");
        return false;
    }
    dialog.drawOverlays();
    const bool saved = gallery::saveCheckedPng(nullptr, file.string());
    dialog.dropCombo()->ShowDropDown(FALSE);
    gallery::pump();
    return saved;
}

// The pictures go into the host folder; `images` is the device's images folder on the host.
bool saveGallery(const std::filesystem::path& folder, const std::filesystem::path& images, const std::string& screen)
{
    setOwnBrandSkin(true);
    // Each scheme on its own picture: the dark and the neutral scheme share a name, so the shared
    // picture is drawn for the one shown, and the set drawn for the product comes back after.
    for (int scheme = 0; scheme < kColorSchemeCount; ++scheme) {
        switchColorScheme(scheme);
        const std::string number = std::to_string(scheme);
        if (!gallery::writeBackgroundPicture(images, getScreenType()) ||
            !savePicture(folder / ("gallery_" + screen + "_cs" + number + ".png"),
                         u"Colour scheme " + CString(std::u16string(number.begin(), number.end()))))
            return false;
    }
    if (!gallery::writeBackgroundPictures(images, getScreenType()))
        return false;
    setOwnBrandSkin(false);
    if (!savePicture(folder / ("gallery_" + screen + "_plain.png"), u"No own-brand skin"))
        return false;
    setOwnBrandSkin(true);
    switchColorScheme(kControlsScheme);
    // The installer's wizard first: a soft keyboard that a later picture opens stays on top.
    return gallery::saveWizardPictures(folder, screen) &&
           savePicture(folder / ("gallery_" + screen + "_controls.png"), u"Controls", gallery::controlSections()) &&
           saveMenuPicture(folder / ("gallery_" + screen + "_menu.png")) &&
           savePicture(folder / ("gallery_" + screen + "_lists.png"), u"Lists", gallery::listSections()) &&
           saveOpenComboPicture(folder / ("gallery_" + screen + "_combo.png")) &&
           gallery::saveWaitCursorPicture(folder / ("gallery_" + screen + "_wait.png")) &&
           gallery::saveDialogPictures(folder, screen, kPhotoDevicePath) &&
           gallery::saveKeyboardPictures(folder, screen) &&
           gallery::savePopupPictures(folder, screen) &&
           gallery::saveMessageBoxPictures(folder, screen) &&
           gallery::saveOpenFilePictures(folder, screen) &&
           gallery::saveInstallerDialogPictures(folder, screen);
}

bool writeBackgrounds(const std::filesystem::path& folder)
{
    for (int type : {SCREEN_QVGA, SCREEN_PPC, SCREEN_PPC_WIDE})
        if (!gallery::writeBackgroundPictures(folder, type))
            return false;
    const std::string photo = gallery::makePhotoPpm();
    std::ofstream file(folder / "gallery-photo.ppm", std::ios::binary | std::ios::trunc);
    if (!file.write(photo.data(), static_cast<std::streamsize>(photo.size())).flush()) {
        std::fprintf(stderr, "toolkit_gallery: the photograph cannot be written\n");
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: toolkit_gallery WIDTHxHEIGHT FOLDER | toolkit_gallery --backgrounds FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    const bool backgrounds = std::strcmp(argv[1], "--backgrounds") == 0;
    int width = 480, height = 640;
    char rest = 0;
    if (!backgrounds && (std::sscanf(argv[1], "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0 ||
                         width > kMaxScreenSide || height > kMaxScreenSide))
        return usage();
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "toolkit_gallery: %s is not a folder\n", argv[2]);
        return 1;
    }
    TemporaryDevice device(width, height);
    if (!device.isReady())
        return 1;
    if (backgrounds)
        return writeBackgrounds(folder) ? 0 : 1;
    platform::ui::setCurrentResourceModule(kxGalleryResources());
    startToolkit();
    if (!gallery::writeBackgroundPictures(device.host("images"), getScreenType()))
        return 1;
    setImagesFolder(u"\\images");
    std::filesystem::copy_file(KX_GALLERY_PHOTO, device.host("images/gallery-photo.jpg"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "toolkit_gallery: no photograph at %s\n", KX_GALLERY_PHOTO);
        return 1;
    }
    const bool saved = saveGallery(folder, device.host("images"), std::string(argv[1]));
    // What the layout check found in the pictures saved, even when a later one failed.
    const bool written = layout::writeRecorded((folder / ("gallery_" + std::string(argv[1]) + "_layout.txt")).string());
    return saved && written ? 0 : 1;
}
