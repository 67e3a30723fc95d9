// The registration steps of an installation run: what the installed features register, the
// installed log and "data.xml", and the finishing of a new installation.
#include <algorithm>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/registration/FeatureScriptStep.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "source/kx/instlogic/registration/PostInstallation.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/Log.h"

void InstallationSteps::recordRegistrationDue()
{
    if (services_ == nullptr || process_ == nullptr)
        return;
    const int mode = services_->getWizardMode();
    const auto& features = process_->getPlannedFeaturePaths();
    if ((mode == WIZARD_MODE_REPAIR_BROKEN || mode == WIZARD_MODE_REPAIR) && !features.empty())
        writeDueRecord(*services_, kRegistrationDue, features);
}

bool InstallationSteps::registerInstallation()
{
    if (services_ == nullptr || process_ == nullptr)
        return true;
    const auto& features = process_->getInstalledFeatures();
    InstalledItemsRecorder* recorder = process_->getRecorder();
    // What the step registers is written to the registry store together when it ends (and before
    // a script starts a program); a run killed before registers it again.
    platform::RegistryChangeRun registryChanges;
    FileRegistrar files;
    InstallationRegistrar registrar(*services_, *process_->getHalOutWork(), files, recorder);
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
                runFeatureScriptByName(*services_, script.getName());
        }
    }
    fireEvent(u"INSTALL-SCRIPT");
    fireEvent(u"INSTALL-IIS");  // IIS applications are set up by the project's scripts
    const bool written = endRegistryChanges(registryChanges, u"The registrations of the installation");
    updateRegistrationDue(features, written);
    return written;
}

// The record names the features whose registrations are due. Written, the features of this run
// leave it (those it planned, which a repair recorded, and those it registered); lost, those it
// registered join it: their files stay and the installed log names them, so that the next run
// installs them again. Other features stay due.
void InstallationSteps::updateRegistrationDue(const std::vector<std::shared_ptr<Feature>>& features, bool written)
{
    std::vector<CString> due;
    const bool recorded = readDueRecord(*services_, kRegistrationDue, due);
    const auto drop = [&due](const CString& path) {
        due.erase(std::remove_if(due.begin(), due.end(),
                                 [&](const CString& line) { return line.CompareNoCase(path) == 0; }),
                  due.end());
    };
    if (written) {
        for (const CString& path : process_->getPlannedFeaturePaths())
            drop(path);
    }
    for (const auto& feature : features) {
        drop(feature->getEntryPath());
        if (!written)
            due.push_back(feature->getEntryPath());
    }
    if (due.empty()) {
        if (recorded)
            clearDueRecord(*services_, kRegistrationDue);
    } else if (!writeDueRecord(*services_, kRegistrationDue, due)) {
        LogPrintf(u"The features whose registrations are due are not recorded");
    }
}

// Once the installed log is written, a new run no longer takes the target for a new installation:
// the end of the installation is recorded as due before, so that a run killed in between has it
// done by the next one.
bool InstallationSteps::writeInstalledLog()
{
    if (services_ == nullptr)
        return false;
    const int mode = services_->getWizardMode();
    if (mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL)
        writeDueRecord(*services_, kFinishDue, {});
    return writeInstalledLogFor(*services_);
}

bool InstallationSteps::writeProjectData()
{
    return services_ != nullptr && writeProjectDataFor(*services_);
}

void InstallationSteps::finishInstallation()
{
    if (services_ == nullptr || process_ == nullptr)
        return;
    finishInstallationFor(*services_, process_->getArchive(), *process_->getHalOutWork());
}
