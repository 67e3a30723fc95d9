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

}  // namespace

TEST(ToolkitLayout, EveryDialogOfTheGalleryReadsWholeOnEveryScreen)
{
    const TempDeviceRoot output("kxgallery-layout");
    const std::vector<std::string> faults = galleryLayoutFaults(KX_TOOLKIT_GALLERY, "gallery", output);
    const std::vector<KnownLayoutFault> known(std::begin(kShownOnPurpose), std::end(kShownOnPurpose));
    expectKnownLayoutFaults(faults, known);
}
