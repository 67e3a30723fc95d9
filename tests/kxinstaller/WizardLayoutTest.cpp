// Every page of the sample's install, update and removal on the four screens, as a person looks at
// it: the wizard's gallery checks each picture it saves (every control on the screen and inside
// its parent, every static's, button's and check box's text whole on its control, no two controls
// that show text overlapping, text that stands out from its background) and the faults it finds
// are compared with the ones known below.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/LayoutFaults.h"

namespace {

// Faults being mended: each entry goes once its fault is gone (the test then says so).
constexpr KnownLayoutFault kKnownFaults[] = {
        {"", "install_06_features", 1093, "cut",
         "the feature description loses its second line under the requirement line (the feature tree's mend)"},
};

}  // namespace

TEST(WizardLayout, EveryPageOfTheSampleRunsReadsWholeOnEveryScreen)
{
    const TempDeviceRoot output("kxwizard-layout");
    const std::vector<std::string> faults = galleryLayoutFaults(KX_WIZARD_GALLERY, "wizard", output);
    expectKnownLayoutFaults(faults, kKnownFaults);
}
