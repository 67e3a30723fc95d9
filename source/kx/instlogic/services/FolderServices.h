// What the installation steps ask of the run about folders and tokens: the installation and
// deployment folders on the target and the expansion of a text's tokens for a device access. The
// controller implements it; a step's test gives its own.
#pragma once

#include "platform/base/CString.h"

class HalInterface;
class HalPathContext;

class FolderServices {
public:
    // Token expansion on the output side; its base folder is the installation folder.
    virtual HalPathContext& getPathContext() const = 0;
    // Tokens of a text expanded for a device access with the project, the for-all-users choice and
    // a path context's base folder (the run's own context for expandTokens). False when a token
    // cannot be expanded.
    virtual bool expandTokens(const CString& text, HalInterface& hal, CString& out) const = 0;
    virtual bool expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& hal,
                                   CString& out) const = 0;
    // The folder tokens of a path expanded on the input side (flag set) or the output side; empty
    // text when the expansion fails.
    virtual CString solveHalFolder(bool inputSide, const CString& text) const = 0;

    // The program's installation folder on the target.
    virtual CString getTargetInstallFolder() const = 0;
    // Where the run deploys: the target installation folder, or a folder on the input side for a
    // mobile target; its "Packages" folder.
    virtual bool usesInputSideDeployment() const = 0;
    virtual CString getDeploymentFolder() const = 0;
    virtual CString getPackagesFolder() const = 0;
    // "InstalledLog.xml" in the target installation folder as the device access names it.
    virtual CString installedLogPath(HalInterface& hal) const = 0;
    // The installer program's device path.
    virtual CString getProgramPath() const = 0;

    // The device's installer folder, then "merge projects" when merging, then the program id: the
    // installation folder of this program or of another installed product.
    static CString composeInstallFolder(HalInterface& hal, bool merge, const CString& programId);

protected:
    ~FolderServices() = default;
};
