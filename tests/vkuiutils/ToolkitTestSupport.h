// Helpers of the toolkit's tests: the process-wide theme state a test changes, given back at its
// end, and the toolkit's resource module made current for the test.
#pragma once

#include "common/TempDeviceRoot.h"
#include "platform/ui/resources/ResourceApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkutils/ProductInfo.h"

// The module the build compiles from the toolkit's resource description.
HINSTANCE kxToolkitTestResources();

namespace uitest {

// Restores the colour scheme, the own-brand skin, the reload hook and the current resource
// module; the toolkit's module is current meanwhile.
class SavedTheme {
public:
    SavedTheme()
        : scheme_(getColorScheme()),
          ownBrand_(isOwnBrandSkin()),
          module_(platform::ui::setCurrentResourceModule(kxToolkitTestResources()))
    {
        setOwnBrandSkin(true);
    }
    ~SavedTheme()
    {
        setColorSchemeReloadHook(nullptr);
        setOwnBrandSkin(true);
        switchColorScheme(scheme_);
        setOwnBrandSkin(ownBrand_);
        platform::ui::setCurrentResourceModule(module_);
    }
    SavedTheme(const SavedTheme&) = delete;
    SavedTheme& operator=(const SavedTheme&) = delete;

private:
    int scheme_;
    bool ownBrand_;
    HINSTANCE module_;
};

}  // namespace uitest
