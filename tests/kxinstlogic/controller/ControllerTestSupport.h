// What the controller tests share: a fresh device, a controller on it with a small project, an
// installed log written where the controller looks for it, and a record of the calls the
// controller makes through its hooks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zelutils/fs/TestDevice.h"

constexpr const char16_t* kProgramUuid = u"{12345678-1234-1234-1234-123456789ABC}";

// What an installed log holds in a test.
struct InstalledFacts {
    const char16_t* program = u"Field Maps";
    const char16_t* version = u"2.0";
    const char16_t* installer = u"5.1";
    bool fileOnTarget = true;
    const char16_t* owner = u"";
    bool forAllUsers = false;
};

// Adds a template and its feature "Feature/<name>" with one sub-feature per language.
inline std::shared_ptr<Feature>
addLanguageGroup(InstallData& project, const char16_t* name, int mode, bool main,
                 const std::vector<std::pair<const char16_t*, std::uint16_t>>& languages)
{
    auto group = Feature::create(name);
    for (const auto& [language, id] : languages) {
        auto sub = Feature::create(language);
        sub->setLocaleId(id);
        group->addSubFeature(sub);
    }
    project.getFeatureRoot()->addSubFeature(group);
    auto languageTemplate = std::make_shared<LanguageTemplate>();
    languageTemplate->setFeature(name);
    languageTemplate->setInstallMode(mode);
    languageTemplate->setMain(main);
    project.addLanguageTemplate(languageTemplate);
    return group;
}

class ControllerDevice : public TestDevice {
public:
    ControllerDevice() : TestDevice("kxcontroller"), hal(std::make_shared<LocalHal>()) { }

    // A controller with a project "Field Maps" 2.0 (features "Main" and "Extras") for a Win32
    // target, the program at `programPath`; its maintenance hooks append their calls to `calls`.
    std::unique_ptr<InstallerController> makeController(const InstallerOptions& options = {},
                                                        const char16_t* programPath = u"\\Installer\\install.exe")
    {
        auto controller = std::make_unique<InstallerController>(options, hal, hal);
        auto project = ProjectInstallData::create();
        auto& properties = project->getProperties();
        properties.setProgramName(u"Field Maps");
        properties.setProgramVersion(u"2.0");
        properties.setProgramUuid(kProgramUuid);
        properties.setAvailablePlatforms(PLATFORM_MASK_ALL);
        for (const char16_t* name : {u"Main", u"Extras"})
            project->getFeatureRoot()->addSubFeature(Feature::create(name));
        controller->setInstallData(project);
        InstallerConfiguration configuration;
        configuration.targetPlatformMask = platformMaskFromId(PLATFORM_WIN32);
        controller->setInstallerInfo(configuration);
        controller->setProgramPath(programPath);
        auto& hooks = controller->getInitHooks();
        hooks.planForeignRemoval = [this] { calls.push_back("planForeignRemoval"); };
        hooks.findEarlierDeviceInstallation = [this](int flag) {
            calls.push_back("findEarlier " + std::to_string(flag));
            return earlierDeviceInstallation;
        };
        return controller;
    }

    // The installed log of the project's program in the installer folder of the device; the
    // feature "Main" installed "\Program Files\Field Maps\bin\maps.dll".
    void writeInstalledLog(const InstalledFacts& facts) const
    {
        InstalledLog log;
        log.setDefaultVersions();
        log.setInstallerVersion(VersionNumber(CString(facts.installer)));
        log.setProgramName(facts.program);
        log.setProgramVersion(VersionNumber(CString(facts.version)));
        log.setTargetDir(u"\\Program Files\\Field Maps");
        log.setOwner(facts.owner);
        log.setInstalledForAllUsers(facts.forAllUsers);
        auto feature = Feature::create(u"Feature/Main");  // installed features carry their path
        feature->getContentTree()->clear();
        auto target = FileList::create(u"<TARGETDIR>");
        auto bin = FileList::create(u"bin");
        bin->addChild(FileComponent::create(u"maps.dll"));
        target->addChild(bin);
        feature->addFile(target);
        log.addFeature(feature);
        std::vector<BYTE> bytes;
        log.writeXml(bytes);
        ASSERT_TRUE(createDirectoryRec(hal, installFolder()));
        ASSERT_TRUE(writeWholeFile(hal, bytes, joinPath(installFolder(), u"InstalledLog.xml")));
        if (facts.fileOnTarget)
            write(u"\\Program Files\\Field Maps\\bin\\maps.dll", "MZ");
    }

    // The configuration's target platforms.
    static void setTargetMask(InstallerController& controller, PlatformMask mask)
    {
        InstallerConfiguration configuration = controller.getInstallerInfo();
        configuration.targetPlatformMask = mask;
        controller.setInstallerInfo(configuration);
    }

    CString installFolder() const { return InstallerController::composeInstallFolder(*hal, false, kProgramUuid); }

    std::shared_ptr<LocalHal> hal;
    std::vector<std::string> calls;
    bool earlierDeviceInstallation = false;
};
