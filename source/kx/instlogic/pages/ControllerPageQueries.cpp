// What the controller answers to the welcome page about the update bulletin.
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/controller/InstallerController.h"

bool InstallerController::hasUpdateBulletin() const
{
    return bulletin_ && bulletin_->getFirstVersion() != nullptr;
}
