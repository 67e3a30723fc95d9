// Where the wizard's controls lie on the device's screen, for a driver that taps the live view from
// outside the installer. "live_wizard_positions" prints, for the screen of the device named by
// KX_DEVICE_ROOT (a scratch device: the tool's own windows and log land on it), one line per control
// of each page:
//
//     PAGE_ID CONTROL_ID X Y LEFT TOP WIDTH HEIGHT
//
// X and Y are the control's centre, the rest its rectangle, in screen pixels.
// Each page is made as the wizard makes it: the wizard's frame from its template, the page's
// template inside the frame's page area, laid out from its template; the layer maps the dialog
// units to pixels with the template's font. The live view shows the screen at one pixel per pixel.
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/pages/CPageCustom.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source/kx/installer/pages/CPageEndInstall.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source/kx/installer/pages/CPageInstallation.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageNewVersion.h"
#include "source/kx/installer/pages/CPagePrerequisites.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkUiUtils/CPropPgDlgBase.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "tools/gallery/ShownWizard.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

// A page's template in the frame's page area, placed and laid out as the wizard places a page.
class TemplatePage : public CPropPgDlgBase {
public:
    TemplatePage(const DialogTemplateIds& templates, CWnd* frame)
        : CPropPgDlgBase(templates, frame), templateId_(getScreenTemplateId(templates))
    {
    }
    ~TemplatePage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    bool place(CWnd* frame, const RECT& area)
    {
        if (!Create(templateId_, frame))
            return false;
        MoveWindow(&area, TRUE);
        resourceModule_ = kxInstallerResources();
        layoutFromTemplate(templateId_, false);
        return true;
    }

private:
    UINT templateId_;
};

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool printPage(gallery::ShownWizard& frame, int pageId, const DialogTemplateIds& templates)
{
    TemplatePage page(templates, &frame);
    if (!page.place(&frame, frame.getPageArea())) {
        std::fprintf(stderr, "live_wizard_positions: page %d: template %u does not make a window\n", pageId,
                     getScreenTemplateId(templates));
        return false;
    }
    for (HWND child = GetWindow(page.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect {};
        GetWindowRect(child, &rect);
        std::printf("%d %d %d %d %d %d %d %d\n", pageId, GetDlgCtrlID(child),
                    static_cast<int>((rect.left + rect.right) / 2), static_cast<int>((rect.top + rect.bottom) / 2),
                    static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                    static_cast<int>(rect.bottom - rect.top));
    }
    return true;
}

}  // namespace

int main()
{
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    platform::ui::setCurrentResourceModule(kxInstallerResources());
    startToolkit();
    gallery::InstallerProduct product;
    setProductKind(PRODUCT_KIND_INSTALLER, &product);
    auto hal = std::make_shared<LocalHal>();
    auto controller = std::make_shared<InstallerController>(InstallerOptions(), hal, hal);
    gallery::ShownWizard frame(InstallerOptions(), controller);
    if (!frame.show()) {
        std::fprintf(stderr, "live_wizard_positions: the wizard's frame cannot be made\n");
        return 1;
    }
    pump();
    std::vector<std::pair<int, DialogTemplateIds>> pages = {
            {PAGE_PREREQUISITES, prerequisitesPageTemplates()},
            {PAGE_NEW_VERSION, newVersionPageTemplates()},
            {PAGE_WELCOME, welcomePageTemplates()},
            {PAGE_LICENSE, licensePageTemplates()},
            {PAGE_DEVICE_DESTINATION, deviceDestinationPageTemplates()},
            {PAGE_FEATURE_SELECTION, featureSelectionPageTemplates()},
            {PAGE_INSTALLATION, installationPageTemplates()},
            {PAGE_END, endPageTemplates()},
    };
    for (int id = PAGE_CUSTOM_FIRST; id <= PAGE_CUSTOM_LAST; ++id)
        pages.emplace_back(id, customPageTemplates());
    bool printed = true;
    for (const auto& [pageId, templates] : pages)
        printed = printPage(frame, pageId, templates) && printed;
    pump();
    return printed ? 0 : 1;
}
