// The logic of the tethering page: it makes sure a language is chosen before anything is shown.
// The page has no dialog; it always goes on and never back.
#pragma once

#include "source/kx/instlogic/controller/PageLogic.h"

class PageTetheringLogic : public PageLogic {
public:
    // Without a language yet, takes the default one when the culture table knows its name.
    explicit PageTetheringLogic(InstallerController& controller);

    bool canGoNext() override { return true; }
    bool canGoBack() override { return false; }
    bool runUnattended() override { return true; }
};
