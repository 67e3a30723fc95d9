/*
 * Puts the installer's wizard on the screen in this process just long enough to save a picture of
 * it with its title menu open. The product kind and the current resource module are set for the
 * installer before the wizard is made, and are set again once it is gone. The saving itself is
 * left to the gallery's helper, which gets the menu's opening as a callback.
 */
#include "tools/gallery/WizardPictures.h"

#include <cstdio>
#include <memory>

#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "tools/gallery/GalleryRun.h"
#include "tools/gallery/ShownWizard.h"

namespace gallery {

bool saveWizardPictures(const std::filesystem::path& folder, const std::string& screen)
{
    InstallerProduct product;
    const int kind = getProductKind();
    setProductKind(PRODUCT_KIND_INSTALLER, &product);
    const HINSTANCE previous = platform::ui::setCurrentResourceModule(kxInstallerResources());
    auto hal = std::make_shared<LocalHal>();
    auto controller = std::make_shared<InstallerController>(InstallerOptions(), hal, hal);
    controller->getInstallData()->getProperties().setProgramName(u"Survey Pad");
    bool saved = false;
    {
        ShownWizard wizard(InstallerOptions(), controller);
        if (wizard.show()) {
            pump();  // the deferred initialisation builds the menu
            const std::filesystem::path file = folder / ("gallery_" + screen + "_wizard.png");
            saved = saveScreenWhileMenuOpen(wizard.m_hWnd, file, [&wizard] { wizard.openTitleMenu(); });
        }
    }
    // The block above has ended the wizard; messages left over from it are handled while the
    // installer's module is still the current one.
    pump();
    platform::ui::setCurrentResourceModule(previous);
    setProductKind(kind, nullptr);
    if (!saved)
        std::fprintf(stderr, "toolkit_gallery: the wizard's frame was not saved\n");
    return saved;
}

}  // namespace gallery
