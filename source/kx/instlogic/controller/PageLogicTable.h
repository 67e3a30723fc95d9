// Which page logic the controller makes for each page id. A logic for an id can be installed in
// place of the plain one that the table makes until then: it goes forward, and back except on the
// pages the wizard never returns from (tethering, prerequisites, installation and end).
#pragma once

#include <functional>
#include <memory>

#include "source/kx/instlogic/controller/PageLogic.h"

using PageLogicMaker = std::function<std::unique_ptr<PageLogic>(InstallerController& controller, int pageId)>;

// The logic of a page id from 1 to 22; null for any other id.
std::unique_ptr<PageLogic> makePageLogic(InstallerController& controller, int pageId);
// Installs the maker of a page id (an empty maker brings the plain logic back); false for an
// unknown id.
bool setPageLogicMaker(int pageId, PageLogicMaker maker);
