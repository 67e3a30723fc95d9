// The page logic that belongs to a page id, or null where the id has no logic of its own yet.
#pragma once

#include <memory>

#include "source/kx/instlogic/controller/PageLogic.h"

std::unique_ptr<PageLogic> makeOwnPageLogic(InstallerController& controller, int pageId);
