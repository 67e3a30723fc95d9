// The installer's wizard frame shown modeless in a tool's own process, with the installer as the
// product (its menu button from the installer's module), as a run of `setup` shows it.
#pragma once

#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkutils/ProductResources.h"

namespace gallery {

// The installer's menu button, from the installer's module.
class InstallerProduct : public ProductResources {
public:
    HBITMAP getProductLogoBitmap(int) override { return nullptr; }
    HINSTANCE getProductResourceModule(int kind, int& iconId) override
    {
        if (kind == 1)
            iconId = static_cast<int>(pickForScreenType(ScreenIdTriple {214, 213, 215}));
        return kxInstallerResources();
    }
};

// The wizard shown modeless: the same frame a run shows, built by its own initialisation.
class ShownWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;
    ~ShownWizard() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    bool show()
    {
        if (!Create(getScreenTemplateId(wizardTemplates()), nullptr))
            return false;
        ShowWindow(SW_SHOW);
        return true;
    }
};

}  // namespace gallery
