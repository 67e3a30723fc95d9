// The objects of one run of the application, owned by InitInstance and released when it ends in
// reverse order of creation.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/ScriptServices.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"

class HalInterface;
class InstallerController;
class WizardQuestions;

// Makes the controller the process's current one (null: none).
void setCurrentController(InstallerController* controller);

// The live view opened for the run, closed when the run ends; a view that was open before is left.
struct LiveViewScope {
    bool started = false;
    LiveViewScope() = default;
    LiveViewScope(const LiveViewScope&) = delete;
    LiveViewScope& operator=(const LiveViewScope&) = delete;
    ~LiveViewScope();
};

struct CInstallerApp::Run {
    LiveViewScope liveView;  // outlives every window of the run
    ScriptServices scripts;  // installed for the whole run
    InstallerOptions options;
    CString payloadPath;  // the use_full_installer path; empty for the program's own payload
    std::shared_ptr<HalInterface> halIn;
    std::shared_ptr<HalInterface> halOut;
    std::shared_ptr<InstallerController> controller;
    std::shared_ptr<WizardQuestions> questions;
    std::uint16_t languageId = 0;  // the translation loaded at start-up
    int wizardResult = 0;
    bool launcherMessage = true;  // false once the wizard's end rebooted or started the program

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { setCurrentController(nullptr); }
};
