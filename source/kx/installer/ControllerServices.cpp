/*
 * Connects the controller to the parts of the installer it calls through hooks, and loads the
 * translation of the installer's own texts. installControllerServices only stores functions; the
 * work happens when the controller calls them, so it must run before the first hook is needed. The
 * lambdas hold the controller by reference, so none may be called after it is gone.
 */
#include "source/kx/installer/ControllerServices.h"

#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/download/PackageCache.h"
#include "source/kx/instlogic/maintenance/EarlierCabInstallation.h"
#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source/kx/instlogic/update/BulletinAcceptance.h"

void installControllerServices(InstallerController& controller)
{
    InstallerController::InitHooks& hooks = controller.getInitHooks();
    hooks.prepareBanners = [&controller] {
        controller.prepareWelcomeBanners();
        controller.prepareBannerList();
    };
    hooks.addLanguagePackages = [&controller] {
        controller.scanUpdateFolder();
        controller.useCustomLanguage();
    };
    // This hook and the next three work on the controller's one redistributable installer:
    // packages from the archive and from downloads are registered, then checked, then the required
    // ones collected. The order comes from the controller's calls, not from the assignments here.
    hooks.loadRedistributables = [&controller] { controller.getRedistributableInstaller().registerArchivePackages(); };
    hooks.refreshRedistributables = [&controller] { controller.getRedistributableInstaller().registerDownloads(); };
    hooks.runRedistributableChecks = [&controller] { controller.getRedistributableInstaller().checkAll(); };
    hooks.collectRedistributables = [&controller] { controller.getRedistributableInstaller().collectRequired(); };
    hooks.runEvent = [&controller](const CString& name) { return controller.getCustomActionRunner().runEvent(name); };
    hooks.applyFeatureSelectionDefaults = [&controller] { applyFeatureSelectionDefaults(controller); };
    hooks.findEarlierDeviceInstallation = [&controller](int flag) {
        // Beside an installed program (flag 1) an installation under the project's own CAB names
        // is that program's, not an earlier one.
        return findEarlierCabInstallation(controller.getHalOut(), controller, controller, flag != 0,
                                          controller.getPendingOperations());
    };
    // Only queues the removal among the pending operations; nothing is uninstalled by this hook
    // itself.
    hooks.planForeignRemoval = [&controller] {
        controller.getPendingOperations().push_back(std::make_shared<UninstallProgramOperation>());
    };
    hooks.addBulletinDownloads = [&controller] { addBulletinDownloads(controller); };
    hooks.acceptBulletin = [&controller](const std::vector<std::uint8_t>& bytes) {
        return acceptUpdateBulletin(controller, bytes);
    };
    // The reset happens either way. With prepare set, the package cache is refreshed afterwards,
    // so the refresh runs against the state the reset left.
    hooks.resetMaintenanceOperation = [&controller](bool prepare) {
        controller.resetMaintenanceOperation();
        if (prepare)
            controller.getPackageCache().refresh();
    };
}

void loadInstallerTranslation(InstallerController& controller, std::uint16_t languageId)
{
    // The sources are gathered anew on each call, so a target or work folder changed since the
    // last call is picked up only by calling this function again.
    TranslationSources sources;
    sources.hal = controller.getHalIn();
    sources.archive = &controller.getPayloadArchive();
    sources.installFolder = controller.getTargetInstallFolder();
    sources.workFolder = controller.getWorkFolder();
    sources.applyProgramTranslation = [&controller](std::uint16_t id) { return controller.applyTranslationFile(id); };
    // The sources are moved from here, so every field must be filled in before this line and none
    // read after it. The object is local: the archive pointer and the controller reference inside
    // it need to stay valid only until this function returns.
    InstallerTranslations translations(std::move(sources), false);
    translations.loadTranslationMap();
    translations.loadLanguage(languageId);
}
