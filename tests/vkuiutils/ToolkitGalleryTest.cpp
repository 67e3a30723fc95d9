// The toolkit's gallery on the four screen sizes, one run of the program each (a process decides
// its screen once): it saves the themed dialog in every scheme and without the own-brand skin, the
// page of themed controls in their states and that page with a menu open, and the page of combo
// boxes, lists, header and three-state trees and that page with a combo box's list open, the wait
// cursor with a caption, then the toolkit's dialogs: a titled one with and without the own-brand
// skin, one opened from it, its application menu open, and a host with a page showing a JPEG
// photograph, then every kind of soft keyboard, the accented-letter popups over a keyboard, a
// message box of each type, the open-file dialog in its three looks and its name dialog, the
// installer's wizard frame with its menu open and the installer's small dialogs. Three of the
// themed dialog's pictures, some keyboards and popups, two boxes of each screen and the other
// boxes on one screen, and all the others of each screen are compared with the golden ones.
// KX_UPDATE_GOLDEN=1 writes the golden pictures anew (look at them before committing).
#include <gtest/gtest.h>

#include <string>

#include "common/GoldenPicture.h"
#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"

TEST(ToolkitGallery, ThemedDialogOnEveryScreenLikeItsGoldenPictures)
{
    struct Screen {
        int width, height;
    } const screens[] = {{320, 240}, {480, 640}, {640, 480}, {800, 480}};
    const TempDeviceRoot output("kxgallery-out");
    for (const Screen& s : screens) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        const PeerResult run = runPeer({KX_TOOLKIT_GALLERY, size, output.root().string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* picture : {"cs0", "cs1", "cs2", "cs3", "cs4", "cs5", "plain", "controls", "menu", "lists", "combo",
                                    "wait", "titled", "titled_plain", "nested", "appmenu", "page"})
            EXPECT_TRUE(output.exists("gallery_" + size + "_" + picture + ".png")) << picture;
        for (const char* compared : {"cs3", "cs1", "plain", "controls", "menu", "lists", "combo", "wait", "titled",
                                     "titled_plain", "nested", "appmenu", "page"}) {
            const std::string name = "gallery_" + size + "_" + compared + ".png";
            expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                    KX_GALLERY_GOLDEN, name);
        }
        // Every kind of soft keyboard is saved; the Latin and digit ones are compared on every
        // screen, the others on the smallest.
        for (const char* kind : {"alphabetical", "latin", "latin2", "cyrillic", "digits", "compass", "fractions"}) {
            const std::string name = "gallery_" + size + "_kb_" + kind + ".png";
            if (!output.exists(name)) {
                ADD_FAILURE() << "no keyboard picture " << name;
                continue;
            }
            const std::string compared = kind;
            if (compared == "latin" || compared == "digits" || (s.width == 320 && s.height == 240))
                expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                        KX_GALLERY_GOLDEN, name);
        }
        // The accented-letter popups of sets 1 and 4 opened from either end of a row: all four
        // are compared on the smallest screen, the two-row one kept inside the right end on the
        // others.
        for (const char* popup : {"1_left", "1_right", "4_left", "4_right"}) {
            const std::string name = "gallery_" + size + "_popup_" + popup + ".png";
            if (!output.exists(name)) {
                ADD_FAILURE() << "no popup picture " << name;
                continue;
            }
            if (std::string(popup) == "1_right" || size == "320x240")
                expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                        KX_GALLERY_GOLDEN, name);
        }
        // Message boxes.
        for (const char* box : {"box0", "box1", "box2", "box3", "box4", "box5"}) {
            const std::string name = "gallery_" + size + "_" + box + ".png";
            EXPECT_TRUE(output.exists(name)) << box;
            const bool compared = std::string(box) == "box0" || std::string(box) == "box3" || size == "480x640";
            if (compared)
                expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                        KX_GALLERY_GOLDEN, name);
        }
        // The installer's wizard frame with its application menu open, compared on every screen.
        {
            const std::string name = "gallery_" + size + "_wizard.png";
            EXPECT_TRUE(output.exists(name)) << "wizard";
            expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                    KX_GALLERY_GOLDEN, name);
        }
        // The open-file dialog in list view, report view and folder mode, and its name dialog.
        for (const char* mode : {"ofd_list", "ofd_report", "ofd_folder", "ofd_name"}) {
            const std::string name = "gallery_" + size + "_" + mode + ".png";
            EXPECT_TRUE(output.exists(name)) << mode;
            if (output.exists(name))
                expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                        KX_GALLERY_GOLDEN, name);
        }
        // The installer's small dialogs, each compared on every screen.
        for (const char* dialog : {"about", "inuse", "exists", "notes", "details"}) {
            const std::string name = "gallery_" + size + "_inst_" + dialog + ".png";
            if (!output.exists(name)) {
                ADD_FAILURE() << "no picture " << name;
                continue;
            }
            expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                    KX_GALLERY_GOLDEN, name);
        }
    }
}

// The background pictures drawn for the build carry each scheme's background colour away from the
// arcs and the band. The dark scheme and the neutral one share the name without a suffix; the dark
// scheme reads it with white text, so it holds the dark picture.
TEST(ToolkitGallery, BackgroundPicturesCarryTheSchemeThatReadsThem)
{
    const TempDeviceRoot output("kxgallery-backgrounds");
    const PeerResult run = runPeer({KX_TOOLKIT_GALLERY, "--backgrounds", output.root().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct Case {
        const char* name;
        unsigned char blue, green, red;
    } const cases[] = {
            {"bkgnd_TarVen.bmp", 0x00, 0x00, 0x00},        {"bkgnd_TarVen_ppc.bmp", 0x00, 0x00, 0x00},
            {"bkgnd_TarVen_cs1.bmp", 0x52, 0xF3, 0xFF},    {"bkgnd_TarVen_cs3.bmp", 0xEF, 0xEF, 0xEF},
            {"bkgnd_TarVen_ppc_wide_cs4.bmp", 0x73, 0xBA, 0x94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = output.read(c.name);
        ASSERT_GT(bmp.size(), 54u);
        const auto word = [&bmp](size_t at) {
            return static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8;
        };
        const int width = word(18);
        const int height = word(22);
        // The left edge halfway down: below the band, outside the arcs round the bottom-right corner.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        const size_t at = 54 + static_cast<size_t>(height - 1 - height / 2) * stride + 3;
        ASSERT_LT(at + 2, bmp.size());
        EXPECT_EQ(static_cast<unsigned char>(bmp[at]), c.blue);
        EXPECT_EQ(static_cast<unsigned char>(bmp[at + 1]), c.green);
        EXPECT_EQ(static_cast<unsigned char>(bmp[at + 2]), c.red);
    }
}
