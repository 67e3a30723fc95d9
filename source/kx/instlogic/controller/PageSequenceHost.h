// What the page sequence needs of the run it belongs to: the command line, the project, the
// conditions that decide which optional pages a wizard mode shows, and the page switch. The
// controller answers these; tests answer them with fixed values.
#pragma once

#include "source/kx/core/model/PlatformId.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"

class InstallData;

class PageSequenceHost {
public:
    virtual ~PageSequenceHost();

    virtual const InstallerOptions& getOptions() const = 0;
    // The project description; null while none is loaded.
    virtual const InstallData* getInstallData() const = 0;
    // The project has a licence text, and the one the installed program accepted is the same.
    virtual bool hasEula() const = 0;
    virtual bool isEulaAlreadyAccepted() const = 0;
    // Some top-level feature is neither required nor hidden.
    virtual bool hasChoosableFeature() const = 0;
    // The update bulletin offers a newer installer for this installer and the target.
    virtual bool hasNewerInstaller() = 0;
    // -1, 0 or 1: the installed program against the project's minimum version.
    virtual int getInstalledVersionOrder() const = 0;
    // Collects the redistributables the features to install need; true when any needs installing.
    virtual bool hasRedistributablesToInstall() = 0;
    virtual bool isDesktopTarget() const = 0;
    virtual void setForAllUsers(bool forAllUsers) = 0;
    virtual PlatformId getInstallerPlatformId() const = 0;
    // Leaves the current page logic and enters the one of the page id.
    virtual void switchPage(int pageId) = 0;
};
