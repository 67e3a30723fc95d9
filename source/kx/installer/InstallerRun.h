// The objects of one run of the application, owned by InitInstance and released when it ends in
// reverse order of creation.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"

class HalInterface;
class InstallerController;
class WizardQuestions;

// Makes the controller the process's current one (null: none).
void setCurrentController(InstallerController* controller);

struct CInstallerApp::Run {
    InstallerOptions options;
    CString payloadPath;  // the use_full_installer path; empty for the program's own payload
    std::shared_ptr<HalInterface> halIn;
    std::shared_ptr<HalInterface> halOut;
    std::shared_ptr<InstallerController> controller;
    std::shared_ptr<WizardQuestions> questions;
    std::uint16_t languageId = 0;  // the translation loaded at start-up
    int wizardResult = 0;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { setCurrentController(nullptr); }
};
