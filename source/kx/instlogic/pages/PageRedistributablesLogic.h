// The logic of the redistributables page: the redistributables the run will set up, listed once
// when the page is entered, and in a run without windows the check that none of them failed.
#pragma once

#include <vector>

#include "source/kx/instlogic/controller/PageLogic.h"

class PageRedistributablesLogic : public PageLogic {
public:
    // Lists the required redistributables, in the installer's order, that are not yet present.
    explicit PageRedistributablesLogic(InstallerController& controller);

    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    bool runUnattended() override { return checkRedistributables(); }

    const std::vector<CString>& getRedistributableNames() const { return redistributableNames_; }

    // False, after showing the message of the most negative check code as an error, when the
    // check of a required redistributable failed.
    bool checkRedistributables();

private:
    std::vector<CString> redistributableNames_;
};
