/*
 * Shares ownership of the interface it is given, and in an unattended run overwrites the
 * controller's all-users choice with false.
 */
#include "source/kx/instlogic/pages/PageUsersLogic.h"

#include "source/kx/instlogic/controller/InstallerController.h"

PageUsersLogic::PageUsersLogic(InstallerController& controller, std::shared_ptr<HalInterface> halIn)
    : PageLogic(controller), halIn_(std::move(halIn))
{
}

bool PageUsersLogic::runUnattended()
{
    getController().setForAllUsers(false);
    return true;
}
