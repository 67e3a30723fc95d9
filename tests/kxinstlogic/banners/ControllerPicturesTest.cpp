// The pictures of a builder-made payload written into the work folder byte for byte: the variant
// of the scale closest to the device's, the theme files with their colour-scheme suffix, the
// slideshow banners numbered per screen kind, and names that would leave the work folder.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/model/project/BannerElement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkutils/ProductInfo.h"

namespace {

// Each test builds a real payload with the builder, opens it through the controller and then
// compares the files in the work folder with the bytes put in.
class Pictures : public ::testing::Test {
protected:
    // One payload entry per picture, each holding bytes of its own.
    void buildPayload(const std::map<std::string, std::string>& pictures)
    {
        // The builder reads one line per picture, such as: file "Theme" pic0.bmp. The map is
        // sorted, so the numbers follow the entry names; they only keep the source files apart.
        std::string description;
        int index = 0;
        for (const auto& [entry, bytes] : pictures) {
            const std::string file = "pic" + std::to_string(index++) + ".bmp";
            writeHostFile(product / file, bytes);
            description += "file \"" + entry + "\" " + file + "\n";
        }
        writeHostFile(product / "payload.txt", description);
        ASSERT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
        int error = 0;
        // The builder wrote to the host path of this same device file. The archive stays open in
        // the controller, which later takes the pictures from it.
        ASSERT_TRUE(controller.getPayloadArchive().open(u"\\setup.kxres", error));
    }

    std::string workFile(const CString& name) const
    {
        // A missing file gives a text that no picture holds, so a failed comparison tells it from
        // an empty or wrong file.
        const CString path = controller.getWorkFolder() + u"\\" + name;
        return device.exists(path.GetString()) ? device.read(path.GetString()) : "<missing>";
    }

    // The images folder is set by a free function and outlives the controller, so it is cleared
    // here to keep one test's work folder out of the next.
    ~Pictures() override { setImagesFolder(CString()); }

    // The order of these members matters: the product path and the controller are both initialised
    // from the device, so it must be declared before them.
    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    InstallerController controller {device.hal, device.hal};
};

}  // namespace

TEST_F(Pictures, WelcomeBannerIsTheVariantNearestTheDeviceScale)
{
    buildPayload({{"Welcome_qvga", "plain qvga"},
                  {"Welcome_qvga_150", "qvga at 150"},
                  {"Welcome_pc_150", "pc only at 150"},
                  {"Welcome_ppcV_x2", "a letter after the last underscore"}});
    // QVGA has variants for 100 and 150, so a device at 200 takes the one for 150. PC has only
    // 150, which also serves a device at 100. "Welcome_ppcV_x2" is a plain name and not a variant
    // of "Welcome_ppcV", so neither PPC kind gets a banner.
    struct Case {
        int deviceScale;
        int kind;
        const char* bytes;  // null: no banner
    } cases[] = {
            {100, BANNER_SCREEN_QVGA, "plain qvga"},  {150, BANNER_SCREEN_QVGA, "qvga at 150"},
            {200, BANNER_SCREEN_QVGA, "qvga at 150"}, {100, BANNER_SCREEN_PC, "pc only at 150"},
            {100, BANNER_SCREEN_PPC, nullptr},        {100, BANNER_SCREEN_PPC_WIDE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.deviceScale << ", kind " << c.kind);
        // The scale has to be set before the banners are prepared, because the variant is chosen
        // then. The controller is shared by all cases, so each call must choose again.
        controller.setDisplayScale(c.deviceScale);
        controller.prepareWelcomeBanners();
        const CString path = controller.getWelcomeBanner(c.kind);
        if (c.bytes == nullptr) {
            EXPECT_TRUE(path.IsEmpty());
            continue;
        }
        // The file name carries the screen kind but not the scale. The variants for 100 and 150
        // thus go to the same file, and only the bytes tell which one was written.
        const CString expected = joinPath(controller.getWorkFolder(), u"Welcome" + getScreenSuffix(c.kind) + u".bmp");
        EXPECT_EQ(path, expected);
        EXPECT_EQ(device.read(path.GetString()), c.bytes);
    }
}

TEST_F(Pictures, ThemeVariantsCarryTheColourSchemeAndSetTheImagesFolder)
{
    buildPayload({{"Theme", "qvga theme"}, {"Theme_ppc", "ppc theme"}, {"Theme_ppc_wide", "wide theme"}});
    // Scheme 2 becomes the "_cs2" at the end of each file name, after the screen suffix:
    // "Theme_ppc" is written as "bkgnd_TarVen_ppc_cs2.bmp".
    ASSERT_TRUE(controller.getInstallData()->getProperties().setBackgroundTheme(2));
    ASSERT_TRUE(controller.extractTheme());
    EXPECT_EQ(workFile(u"bkgnd_TarVen_cs2.bmp"), "qvga theme");
    EXPECT_EQ(workFile(u"bkgnd_TarVen_ppc_cs2.bmp"), "ppc theme");
    EXPECT_EQ(workFile(u"bkgnd_TarVen_ppc_wide_cs2.bmp"), "wide theme");
    // The payload has no theme picture for this suffix. That variant is simply not written, and
    // extractTheme still succeeds.
    EXPECT_EQ(workFile(u"bkgnd_TarVen_ic_cs2.bmp"), "<missing>");
    EXPECT_EQ(getImagesFolder(), controller.getWorkFolder());
}

TEST_F(Pictures, AThemeThatCannotBeWrittenLeavesTheImagesFolderAlone)
{
    buildPayload({{"Theme", "qvga theme"}});
    // A folder where the file should go makes the write fail.
    const CString blocker = controller.getWorkFolder() + u"\\bkgnd_TarVen.bmp";
    device.makeFolder(blocker.GetString());
    // The folder is read before the call because the rule is about change: a failed extraction
    // must keep whatever was set, or pictures would be looked for where the theme was never
    // written.
    const CString before = getImagesFolder();
    EXPECT_FALSE(controller.extractTheme());
    EXPECT_EQ(getImagesFolder(), before);
}

TEST_F(Pictures, SlideshowBannersAreNumberedAmongThoseWithAPictureForTheKind)
{
    // The number in an entry counts only the banners that have a picture for that kind. Intro has
    // none for QVGA, so Tour is 0 there; for PC Intro is 0 and Tour is 1. The last entry exists
    // only at 150 and is taken for want of another scale.
    buildPayload({{"Banners/0_qvga", "second element, qvga"},
                  {"Banners/0_pc", "first element, pc"},
                  {"Banners/1_pc_150", "second element, pc at 150"}});
    auto first = std::make_shared<BannerElement>();
    // The base name gives the path below the work folder; the screen suffix and ".bmp" are added
    // to it, as in "Banners\Intro_pc.bmp".
    first->setBaseName(u"\\Banners\\Intro");
    first->setScreenAvailable(BANNER_SCREEN_PC, true);
    first->setScreenFormat(BANNER_SCREEN_PC, 1);
    auto second = std::make_shared<BannerElement>();
    second->setBaseName(u"\\Banners\\Tour");
    for (int kind : {BANNER_SCREEN_QVGA, BANNER_SCREEN_PC}) {
        second->setScreenAvailable(kind, true);
        second->setScreenFormat(kind, 1);
    }
    // The order of these two calls sets the numbers: swapped, Tour would be number 0 for PC and
    // get Intro's picture.
    controller.getInstallData()->addBanner(first);
    controller.getInstallData()->addBanner(second);

    controller.prepareBannerList();
    EXPECT_EQ(workFile(u"Banners\\Tour_qvga.bmp"), "second element, qvga");
    EXPECT_EQ(workFile(u"Banners\\Intro_pc.bmp"), "first element, pc");
    EXPECT_EQ(workFile(u"Banners\\Tour_pc.bmp"), "second element, pc at 150");
}

TEST_F(Pictures, BannerFileNamesThatLeaveTheWorkFolderAreRefused)
{
    buildPayload({{"Welcome_qvga", "plain qvga"}});
    // This chooses the scale for "Welcome_qvga". Without it the calls below would fail for lack of
    // a scale, and the refusal of the names would go untested.
    controller.prepareWelcomeBanners();
    // The names climb out with either kind of slash, name a drive, or end in a separator and so
    // name no file.
    for (const char16_t* name : {u"..\\..\\escaped.bmp", u"a/../../escaped.bmp", u"C:\\escaped.bmp", u"sub\\"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
        // The path starts with text so that the check proves a refused call empties it.
        CString path = u"not emptied";
        EXPECT_FALSE(controller.extractBanner(u"Welcome_qvga", name, path));
        EXPECT_TRUE(path.IsEmpty());
    }
    EXPECT_FALSE(device.exists(u"\\escaped.bmp"));
    CString path;
    // Here the file name is acceptable, but the payload has no "Welcome_pc", so the call fails for
    // the entry and not for the name.
    EXPECT_FALSE(controller.extractBanner(u"Welcome_pc", u"Welcome_pc.bmp", path)) << "no scale was chosen";
}
