// Builds every page of the wizard headless over a project description from untrusted XML (the
// "data.xml" a payload carries): for each page kind the real wizard is run on the virtual screen
// with that page current over its real logic, the page is laid out and drawn, and the wizard is
// ended, which takes the page down again. Each page must be its own dialog (a custom page when
// the project has one to show), not the stand-in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzDeviceRoot.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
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
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"

namespace {

// The installer's product: the title bar's pictures come from its resource module.
class InstallerProduct : public ProductResources {
public:
    HBITMAP getProductLogoBitmap(int) override { return nullptr; }
    HINSTANCE getProductResourceModule(int, int& iconId) override
    {
        iconId = 11002;
        return kxInstallerResources();
    }
};

// Ends the wizard at the first moment its thread has nothing else to do: the page current at its
// start has been made, laid out and drawn, and none of its own timers has run yet (the
// installation page would start the run from one). Whether the page was of its kind is taken
// then, while it stands.
class EndWhenIdle {
public:
    EndWhenIdle(CInstallerWizard& wizard, bool (*ofKind)(const CWizardPage*)) : wizard_(wizard), ofKind_(ofKind)
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 0, tick);
    }
    ~EndWhenIdle()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    EndWhenIdle(const EndWhenIdle&) = delete;
    EndWhenIdle& operator=(const EndWhenIdle&) = delete;

    // Whether the wizard showed a page of the kind when it was ended.
    bool pageOfKind() const { return seen_; }

private:
    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current_ == nullptr || current_->ended_)
            return;
        current_->ended_ = true;
        current_->seen_ = current_->ofKind_(current_->wizard_.getPageDialog());
        current_->wizard_.endWizard(IDCANCEL);
    }

    static inline EndWhenIdle* current_ = nullptr;
    CInstallerWizard& wizard_;
    bool (*ofKind_)(const CWizardPage*);
    UINT_PTR timer_ = 0;
    bool ended_ = false;
    bool seen_ = false;
};

template <class Page> bool isPage(const CWizardPage* page)
{
    return dynamic_cast<const Page*>(page) != nullptr;
}

struct PageKind {
    int id;
    bool (*made)(const CWizardPage*);
};

constexpr PageKind kPages[] = {
        {PAGE_PREREQUISITES, isPage<CPagePrerequisites>},
        {PAGE_NEW_VERSION, isPage<CPageNewVersion>},
        {PAGE_WELCOME, isPage<CPageWelcome>},
        {PAGE_LICENSE, isPage<CPageLicense>},
        {PAGE_FEATURE_SELECTION, isPage<CPageFeatureSelection>},
        {PAGE_DEVICE_DESTINATION, isPage<CPageDeviceDestination>},
        {PAGE_INSTALLATION, isPage<CPageInstallation>},
        {PAGE_END, isPage<CPageEndInstall>},
        {PAGE_CUSTOM_FIRST, isPage<CPageCustom>},
};

// The wizard of `controller` with the page of the kind current, ended as soon as it stands;
// whether it showed that page.
bool showPage(const std::shared_ptr<InstallerController>& controller, const PageKind& kind)
{
    PagePrerequisitesLogic::resetProcessStateForTests();
    PageDeviceDestinationLogic::resetChosenStorage();
    PageSequence& sequence = controller->getPageSequence();
    sequence.setWizardMode(WIZARD_MODE_NEW_INSTALL);
    sequence.resetTo(kind.id);
    std::shared_ptr<InstallerController> owner = controller;
    bool made = false;
    {
        CInstallerWizard wizard(InstallerOptions(), owner);
        const EndWhenIdle end(wizard, kind.made);
        wizard.DoModal();
        made = end.pageOfKind();
    }
    // What the page left behind for its window (a worker's last report) goes with the wizard.
    MSG left {};
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        if (left.message != WM_QUIT)
            DispatchMessageW(&left);
    }
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The pages log what they refuse: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-wizard-pages");
    startToolkit();
    platform::ui::setCurrentResourceModule(kxInstallerResources());
    static InstallerProduct product;
    setProductKind(PRODUCT_KIND_INSTALLER, &product);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    auto hal = std::make_shared<LocalHal>();
    auto controller = std::make_shared<InstallerController>(InstallerOptions(), hal, hal);
    if (!LoadInstallDataXml(*controller->getInstallData(), input, nullptr))
        return 0;
    controller->setQuestions(std::make_shared<SilentInstallerQuestions>(controller.get()));
    const bool customPages = controller->getInstallData()->getCustomPageCount() > 0;
    for (const PageKind& kind : kPages) {
        const bool made = showPage(controller, kind);
        // A custom page shows the project's first page; without one the stand-in stays.
        check(made || (isCustomPageId(kind.id) && !customPages));
    }
    return 0;
}
