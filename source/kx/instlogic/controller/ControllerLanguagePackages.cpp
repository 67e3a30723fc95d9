// The language files that lie beside the installer, taken into the controller's project.
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/update/LanguagePackages.h"
#include "zellibs/zelutils/fs/AppFolders.h"

// The folder of the running module, which setProgram-style overrides in programPath_ do not
// change.
CString InstallerController::getInstallerFolder() const
{
    return AppFolders::instance().getModuleFolder();
}

// The controller is passed for both of the first two parameters. Packages are looked for in the
// "update" folder beside the module.
void InstallerController::scanUpdateFolder()
{
    addLanguagePackagesIn(*this, *this, joinPath(getInstallerFolder(), u"update"));
}

void InstallerController::useCustomLanguage()
{
    useCustomLanguageIn(*this, *this, joinPath(getInstallerFolder(), u"custom"));
}

void InstallerController::getCustomLanguageFileName(CString& name) const
{
    name = customLanguageFileName(*installData_, languageName_);
}
