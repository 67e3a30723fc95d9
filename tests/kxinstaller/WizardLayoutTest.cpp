// Every page of the sample's install, change, update, removal and download on the four screens, as a person looks at
// it: the wizard's gallery checks each picture it saves (every control on the screen and inside
// its parent, every static's, button's and check box's text whole on its control, no two controls
// that show text overlapping, text that stands out from its background) and the faults it finds
// fail the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LayoutFaults.h"

TEST(WizardLayout, EveryPageOfTheSampleRunsReadsWholeOnEveryScreen)
{
    const TempDeviceRoot output("kxwizard-layout");
    const std::vector<std::string> faults = galleryLayoutFaults(KX_WIZARD_GALLERY, "wizard", output);
    expectKnownLayoutFaults(faults, {});
}
