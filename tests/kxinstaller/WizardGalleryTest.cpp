// The wizard's gallery on the four screen sizes, one run of the program each (a process decides
// its screen once), the four at once: the sample installed, changed, updated and removed by taps,
// then the newer installer downloaded, every page saved. The pages
// that show a settled state are compared with the golden ones (the install's on the small screens,
// a few on the wide ones, the update's and removal's on one); the installation page, saved at a
// moment of its progress, only has to be there.
// KX_UPDATE_GOLDEN=1 writes the golden pictures anew (look at them before committing).
#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "common/GoldenPicture.h"
#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"

namespace {

// Where a picture is compared with its golden one.
enum Compared { Never, EveryScreen, SmallScreens, OneScreen };

bool isCompared(Compared compared, const std::string& size)
{
    switch (compared) {
    case EveryScreen:
        return true;
    case SmallScreens:
        return size == "320x240" || size == "480x640";
    case OneScreen:
        return size == "480x640";
    default:
        return false;
    }
}

}  // namespace

TEST(WizardGallery, EveryPageOfTheSampleRunsOnEveryScreenLikeItsGoldenPicture)
{
    struct Screen {
        int width, height;
    } const screens[] = {{320, 240}, {480, 640}, {640, 480}, {800, 480}};
    // The change answers the question about the installed newer version, ticks English and
    // installs it; the download chooses the new version, fetches its installer and starts it from
    // the end page (what they did is the tapped runs' tests).
    struct Picture {
        const char* name;
        Compared compared;
    } const pictures[] = {
            {"install_01_prerequisites", EveryScreen},
            {"install_02_newversion", SmallScreens},
            {"install_03_welcome", SmallScreens},
            {"install_04_licence", EveryScreen},
            {"install_05_destination", SmallScreens},
            {"install_06_features", SmallScreens},
            {"install_07_custom1", SmallScreens},
            {"install_08_installation", Never},
            {"install_09_end", EveryScreen},
            {"update_01_prerequisites", OneScreen},
            {"update_02_welcome", OneScreen},
            {"update_03_licence", Never},
            {"update_04_installation", Never},
            {"update_05_end", OneScreen},
            {"uninstall_01_installation", Never},
            {"uninstall_02_end", OneScreen},
            {"change_01_prerequisites", Never},
            {"change_02_box", Never},
            {"change_03_welcome", Never},
            {"change_04_licence", Never},
            {"change_05_features", Never},
            {"change_06_installation", Never},
            {"change_07_end", Never},
            {"download_01_prerequisites", Never},
            {"download_02_newversion", Never},
            {"download_03_installation", Never},
            {"download_04_end", Never},
    };
    const TempDeviceRoot output("kxwizard-out");
    // The four runs go side by side: each has a device, a server and picture names of its own.
    std::vector<std::future<PeerResult>> runs;
    for (const Screen& s : screens) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        runs.push_back(std::async(std::launch::async, [size, folder = output.root().string()] {
            return runPeer({KX_WIZARD_GALLERY, size, folder});
        }));
    }
    for (size_t k = 0; k < std::size(screens); ++k) {
        const Screen& s = screens[k];
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        const PeerResult run = runs[k].get();
        if (run.exitCode != 0) {
            ADD_FAILURE() << run.err;
            continue;
        }
        for (const Picture& picture : pictures) {
            const std::string name = "wizard_" + size + "_" + picture.name + ".png";
            if (!output.exists(name)) {
                ADD_FAILURE() << "no picture " << name << "\n" << run.out;
                continue;
            }
            if (isCompared(picture.compared, size))
                expectPictureLikeGolden(output.host(name).string(), static_cast<long>(s.width) * s.height,
                                        KX_WIZARD_GALLERY_GOLDEN, name);
        }
    }
}
