// The toolkit's dialogs on the four screens (the themed dialog in every colour scheme), as a person
// looks at them: the toolkit's gallery checks each picture it saves (every control on the screen
// and inside its parent, every static's, button's and check box's text whole on its control, no
// two controls that show text overlapping, text that stands out from its background) and the
// faults it finds are compared with the ones known below.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/LayoutFaults.h"

namespace {

// The gallery shows these on purpose.
constexpr KnownLayoutFault kShownOnPurpose[] = {
        {"", "controls", 108, "cut", "a caption far too long for its button shows its ellipsis"},
        {"", "menu", 108, "cut", "a caption far too long for its button shows its ellipsis"},
};

// Faults being mended: each entry goes once its fault is gone (the test then says so).
// Scheme 0 writes its labels white on its light grey picture, 1.6:1 to 2.1:1 (not mended yet).
constexpr const char* kScheme0Labels = "scheme 0's white labels on its light grey background (not mended yet)";
constexpr const char* kOutlined = "\"On the picture\": its halo too close to the picture beneath (not mended yet)";

constexpr KnownLayoutFault kKnownFaults[] = {
        {"", "cs0", 100, "contrast", kScheme0Labels},
        {"", "cs0", 101, "contrast", kScheme0Labels},
        {"", "cs0", 102, "contrast", kScheme0Labels},
        {"", "cs0", 103, "contrast", kScheme0Labels},
        {"", "cs0", 104, "contrast", kScheme0Labels},
        {"", "cs0", 105, "contrast", kScheme0Labels},
        {"", "cs0", 106, "contrast", kScheme0Labels},
        {"", "cs0", 107, "contrast", kScheme0Labels},
        {"", "cs0", 112, "contrast", kScheme0Labels},
        {"", "cs0", 113, "contrast", kScheme0Labels},
        {"", "cs0", 114, "contrast", kScheme0Labels},
        {"", "cs0", 116, "contrast", kScheme0Labels},
        {"", "cs5", -1, "contrast", kOutlined},
        {"", "plain", -1, "contrast", kOutlined},
};

}  // namespace

TEST(ToolkitLayout, EveryDialogOfTheGalleryReadsWholeOnEveryScreen)
{
    const TempDeviceRoot output("kxgallery-layout");
    const std::vector<std::string> faults = galleryLayoutFaults(KX_TOOLKIT_GALLERY, "gallery", output);
    std::vector<KnownLayoutFault> known(std::begin(kShownOnPurpose), std::end(kShownOnPurpose));
    known.insert(known.end(), std::begin(kKnownFaults), std::end(kKnownFaults));
    expectKnownLayoutFaults(faults, known);
}
