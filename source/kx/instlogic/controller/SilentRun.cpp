// Script events of the wizard and the installation, handed to the project's custom actions.
#include "source/kx/instlogic/controller/InstallerController.h"

bool InstallerController::fireEvent(const CString& name)
{
    // Without custom actions nothing is bound to any event.
    return initHooks_.runEvent ? initHooks_.runEvent(name) : true;
}
