/*
 * Creates toolkit dialogs from their templates, lets them paint by running the message queue, and
 * saves each as a PNG; it also computes the photograph shown on the page. saveDialogPictures
 * registers a local product object, sets the skin and colour scheme, and then runs the save
 * functions in turn until one fails. Skin and scheme are state shared by the whole toolkit, so
 * they are set before a dialog is made. Each save function owns its dialogs as locals, so their
 * windows are gone before the next picture starts.
 */
#include "tools/gallery/DialogPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/JPEG_LIB/JpegInterface.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/CPropPgDlgBase.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "tools/gallery/GalleryRun.h"

HINSTANCE kxGalleryResources();

namespace gallery {

namespace {

// The colour scheme of the dialog pictures.
constexpr int kDialogScheme = 3;
constexpr UINT kPhotoControl = 1132;

// The gallery stands in for the product: its application-menu button shows the toolkit's
// keyboard picture, the gallery having no product icon of its own.
class GalleryProduct : public ProductResources {
public:
    HBITMAP getProductLogoBitmap(int) override { return nullptr; }
    HINSTANCE getProductResourceModule(int kind, int& iconId) override
    {
        // Only kind 1 gets an icon id; for any other kind iconId keeps the value the caller put in
        // it. The module is returned either way.
        if (kind == 1)
            iconId = static_cast<int>(pickForScreenType(ScreenIdTriple {13742, 13743, 13744}));
        return kxGalleryResources();
    }
};

// A toolkit dialog or page made modeless over the template of the current screen type.
template <class Base> class Modeless : public Base {
public:
    using Base::Base;
    ~Modeless() override
    {
        // The window is destroyed while the base part of the object still exists, since base
        // destructors run after this one. An object whose create failed or was never called has no
        // handle.
        if (this->m_hWnd)
            this->DestroyWindow();
    }
    // The template is chosen at the time of the call, so the screen type must be settled by then.
    // Base is a template parameter, so its members are found only through this->.
    bool create() { return this->Create(getScreenTemplateId(this->templates_), this->m_pParentWnd) != FALSE; }
};
using Dialog = Modeless<CDlgBase>;
using Page = Modeless<CPropPgDlgBase>;

const DialogTemplateIds kTitledDialog = makeDialogTemplateIds(7100, 7101, 7102, 7103);
const DialogTemplateIds kNestedDialog = makeDialogTemplateIds(7110, 7111, 7112, 7113);
const DialogTemplateIds kHostDialog = makeDialogTemplateIds(7120, 7121, 7122, 7123);
const DialogTemplateIds kPhotoPage = makeDialogTemplateIds(7130, 7131, 7132, 7133);

// The result is always false, so a caller can report and fail in one return statement or after ||.
bool failed(const char* what)
{
    std::fprintf(stderr, "toolkit_gallery: %s\n", what);
    return false;
}

bool saveWindow(HWND window, const std::filesystem::path& file)
{
    return gallery::saveCheckedPng(window, file.string()) || failed("a dialog picture cannot be saved");
}

// The titled dialog with two items of its own in its application menu, painted.
std::unique_ptr<Dialog> makeTitledDialog()
{
    // The skin may have changed since the last dialog, so the background is loaded again before
    // there is a window to paint it.
    reloadBackgroundBitmap(true);
    auto dialog = std::make_unique<Dialog>(kTitledDialog);
    if (!dialog->create())
        return nullptr;
    dialog->insertTitleMenuItem(u"Export job", 1201);
    dialog->insertTitleMenuItem(u"Job properties", 1202);
    CheckDlgButton(dialog->m_hWnd, 1103, BST_CHECKED);
    CheckDlgButton(dialog->m_hWnd, 1104, BST_CHECKED);
    // Handles the waiting messages, paint included, so the caller receives a dialog that is ready
    // to be saved or to open a menu.
    pump();
    return dialog;
}

bool saveTitled(const std::filesystem::path& file)
{
    auto dialog = makeTitledDialog();
    return dialog ? saveWindow(dialog->m_hWnd, file) : failed("the titled dialog cannot be made");
}

bool saveNested(const std::filesystem::path& file)
{
    auto parent = makeTitledDialog();
    if (!parent)
        return failed("the titled dialog cannot be made");
    // Locals are destroyed in reverse order, so the nested dialog goes before the parent it points
    // to.
    Dialog nested(kNestedDialog, parent.get());
    if (!nested.create())
        return failed("the nested dialog cannot be made");
    pump();
    return saveWindow(nested.m_hWnd, file);
}

bool saveApplicationMenu(const std::filesystem::path& file)
{
    auto dialog = makeTitledDialog();
    if (!dialog)
        return failed("the titled dialog cannot be made");
    Dialog* opened = dialog.get();
    // The picture is taken by a timer while openTitleMenu is running; the dialog outlives the
    // call, so the plain pointer in the lambda stays valid.
    return saveScreenWhileMenuOpen(dialog->m_hWnd, file, [opened] { opened->openTitleMenu(); }) ||
           failed("the application menu did not open");
}

// The photograph loaded at the largest scale that fits the control.
bool loadPhoto(CJpegInterface& jpeg, const char16_t* path, HWND control)
{
    RECT room {};
    GetClientRect(control, &room);
    if (!jpeg.open(path))
        return false;
    // The scale is a divisor of 1, 2, 4 or 8. For a 240x180 picture in a 100x100 control, 240 and
    // 120 are too wide and 60x45 fits, so the scale is 4. At 8 the loop stops even if the picture
    // is still too large.
    int scale = 1;
    while (scale < 8 && (jpeg.getImageWidth() / scale > room.right || jpeg.getImageHeight() / scale > room.bottom))
        scale *= 2;
    return jpeg.loadImage(scale, nullptr);
}

// The host shows its page under its title bar, as an owner of pages does.
bool savePage(const std::filesystem::path& file, const char16_t* photo)
{
    reloadBackgroundBitmap(true);
    Dialog host(kHostDialog);
    if (!host.create())
        return failed("the host dialog cannot be made");
    // The page takes the host as its parent, so the host's window must exist first; being declared
    // later, the page is also destroyed first.
    Page page(kPhotoPage, &host);
    if (!page.create())
        return failed("the page cannot be made");
    pump();
    CJpegInterface jpeg;
    HWND picture = GetDlgItem(page.m_hWnd, kPhotoControl);
    if (!loadPhoto(jpeg, photo, picture))
        return failed("the photograph does not load");
    // The control is given only a bitmap handle, so jpeg stays in scope until the picture has been
    // saved.
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(jpeg.getBitmap()));
    RECT client {};
    host.GetClientRect(&client);
    const int bar = getTitleBarHeight();
    // With a 480x640 client area and a bar of 24, the page sits at y 24 and is 480x616.
    // SWP_NOZORDER makes the null first argument ignored.
    page.SetWindowPos(nullptr, 0, bar, client.right, client.bottom - bar, SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    return saveWindow(host.m_hWnd, file);
}

}  // namespace

std::string makePhotoPpm()
{
    // A hillside under a sky, the sun, and a survey pole with its red and white bands.
    const std::string header = "P6\n" + std::to_string(kPhotoWidth) + " " + std::to_string(kPhotoHeight) + "\n255\n";
    std::string out = header;
    // Three bytes a pixel: 15 bytes of header and 240 * 180 * 3 = 129600 of pixels, reserved at
    // once so that the appends do not reallocate.
    out.reserve(header.size() + static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 3);
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            // y grows downwards, so a pixel is hillside when its y is greater than the ridge. The
            // two waves keep the ridge between 85 and 135, well below the sun, which ends above y
            // 58.
            const double ridge = 110 + 18 * std::sin(x / 27.0) + 7 * std::sin(x / 9.0 + 1.3);
            const double sunX = x - 180.0, sunY = y - 40.0;
            int r, g, b;
            // Tested first, so the pole covers both the hill and the sky.
            if (x >= 70 && x < 76 && y >= 60 && y < 150) {
                // Bands are 15 rows high: rows 60 to 74 give 0 and are red, 75 to 89 give 1 and
                // are white, and so on for six bands.
                const bool red = (y - 60) / 15 % 2 == 0;
                r = 230;
                g = red ? 40 : 235;
                b = red ? 35 : 230;
            } else if (y > ridge) {
                // Darkens with depth below the ridge, plus a repeating grain of 0 to 10. At depth
                // 50 with grain 5 the shade is 45, which gives the colour 55, 118, 39.
                const int shade = static_cast<int>((y - ridge) * 0.8) + ((x * 7 + y * 13) % 11);
                r = std::clamp(70 - shade / 3, 0, 255);
                g = std::clamp(140 - shade / 2, 0, 255);
                b = std::clamp(50 - shade / 4, 0, 255);
            } else if (sunX * sunX + sunY * sunY < 18 * 18) {
                r = 255;
                g = 225;
                b = 120;
            } else {
                // The sky grows paler downwards: 90, 150, 235 in the top row and 140, 183, 235 at
                // y 100.
                r = 90 + y / 2;
                g = 150 + y / 3;
                b = 235;
            }
            out += static_cast<char>(r);
            out += static_cast<char>(g);
            out += static_cast<char>(b);
        }
    }
    return out;
}

bool saveDialogPictures(const std::filesystem::path& folder, const std::string& screen, const char16_t* photo)
{
    GalleryProduct product;
    const int kind = getProductKind();
    // The product kind is set to its present value; only the resources object changes.
    setProductKind(kind, &product);
    const auto name = [&](const char* picture) { return folder / ("gallery_" + screen + "_" + picture + ".png"); };
    setOwnBrandSkin(true);
    switchColorScheme(kDialogScheme);
    bool saved = saveTitled(name("titled"));
    if (saved) {
        setOwnBrandSkin(false);
        saved = saveTitled(name("titled_plain"));
        // Runs even when the plain picture failed, so the skin is on again for whatever follows.
        setOwnBrandSkin(true);
    }
    saved = saved && saveNested(name("nested")) && saveApplicationMenu(name("appmenu")) &&
            savePage(name("page"), photo);
    // The product object is a local, so it is unregistered before it goes out of scope. Failures
    // above only clear saved and never return early, so this line is always reached.
    setProductKind(kind, nullptr);
    return saved;
}

}  // namespace gallery
