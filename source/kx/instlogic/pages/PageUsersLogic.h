// The users page: the choice between installing for all users and for the current user, which
// the page stores in the controller itself. Unattended runs install for the current user.
#pragma once

#include <memory>

#include "source/kx/instlogic/controller/PageLogic.h"

class HalInterface;

class PageUsersLogic : public PageLogic {
public:
    PageUsersLogic(InstallerController& controller, std::shared_ptr<HalInterface> halIn);

    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    bool runUnattended() override;

private:
    std::shared_ptr<HalInterface> halIn_;  // the page's, unused by the logic
};
