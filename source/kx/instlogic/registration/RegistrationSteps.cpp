// The registration steps of an installation run: what the installed features register, the
// installed log and "data.xml", and the finishing of a new installation.
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/registration/FeatureScriptStep.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "source/kx/instlogic/registration/PostInstallation.h"
#include "zellibs/zelutils/log/Log.h"

void InstallationSteps::registerInstallation()
{
    if (controller_ == nullptr || process_ == nullptr)
        return;
    const auto& features = process_->getInstalledFeatures();
    InstalledItemsRecorder* recorder = process_->getRecorder();
    FileRegistrar files;
    InstallationRegistrar registrar(*controller_, *process_->getHalOutWork(), files, recorder);
    registrar.registerShortcuts(features);
    registrar.registerFileAssociations(features);
    registrar.registerRegistry(features);
    fireEvent(u"INSTALL-REGISTRY");
    for (const auto& feature : features)
        registrar.registerFiles(*feature, true);
    for (const auto& feature : features) {
        if (feature->getScriptCount() == 0)
            continue;
        if (recorder)
            recorder->beginFeature(feature);
        for (int i = 0; i < feature->getScriptCount(); ++i) {
            const FeatureScript& script = *feature->getScript(i);
            if (recorder)
                recorder->addScript(script);
            if (script.getExecutionTime() == FEATURE_SCRIPT_ON_INSTALL)
                runFeatureScriptByName(*controller_, script.getName());
        }
    }
    fireEvent(u"INSTALL-SCRIPT");
    fireEvent(u"INSTALL-IIS");  // IIS applications are set up by the project's scripts
}

bool InstallationSteps::writeInstalledLog()
{
    return controller_ != nullptr && writeInstalledLogFor(*controller_);
}

bool InstallationSteps::writeProjectData()
{
    return controller_ != nullptr && writeProjectDataFor(*controller_);
}

void InstallationSteps::finishInstallation()
{
    if (controller_ == nullptr || process_ == nullptr)
        return;
    finishInstallationFor(*controller_, process_->getArchive(), *process_->getHalOutWork());
}
