// Runs the project's custom actions: programs to start and Lua scripts to run at named moments of
// the wizard and of the installation. Each action that applies to this installer, target and
// wizard mode has its package extracted from the payload into a temporary folder named after it,
// is run there, and the folder is removed again.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/instlogic/lua/InstallScriptHost.h"

class CustomAction;
class InstallerServices;
class HalInterface;

class CustomActionRunner {
public:
    // The run is not owned and outlives the runner.
    explicit CustomActionRunner(InstallerServices& run);
    virtual ~CustomActionRunner();
    CustomActionRunner(const CustomActionRunner&) = delete;
    CustomActionRunner& operator=(const CustomActionRunner&) = delete;

    // Runs the actions of the event's section in order. With a selection only the actions shown
    // on the end page whose names it holds run. False when a listed action does not exist or one
    // that ran failed (the rest are not run); true for an event without a section.
    bool runEvent(const CString& event, const std::set<CString>* selection = nullptr);
    // Runs one feature-script action; other kinds and actions that do not apply pass with true.
    bool runByName(const CString& name);
    // The applicable actions of one section, or of all sections, without running them.
    void collectSequence(const CString& event, std::vector<std::shared_ptr<CustomAction>>& actions);
    void collectAll(std::vector<std::shared_ptr<CustomAction>>& actions);
    bool isApplicable(const CustomAction& action) const;
    // Program actions are always waited for.
    bool isProgramRunning() const { return false; }

    // Scripts run while this lives on the calling thread stop once the flag turns true; scripts
    // on threads without a scope get the wizard's time budget.
    class CancelScope {
    public:
        explicit CancelScope(const std::atomic<bool>* cancel);
        ~CancelScope();
        CancelScope(const CancelScope&) = delete;
        CancelScope& operator=(const CancelScope&) = delete;

    private:
        const std::atomic<bool>* previous_;
    };

private:
    void collect(const std::vector<CString>& names, std::vector<std::shared_ptr<CustomAction>>& actions);
    bool executeLogged(const CustomAction& action);
    bool perform(const CustomAction& action);
    bool extract(const CustomAction& action, const std::shared_ptr<HalInterface>& hal, const CString& folder);
    bool runProgram(const CustomAction& action, const std::shared_ptr<HalInterface>& hal, const CString& folder);
    bool runScript(const CustomAction& action);

    InstallerServices& run_;
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD processId_ = 0;
};

// The bounds of a script run on this thread: the cancel flag of the scope it runs in, or, outside
// every scope (the wizard's thread), the wizard's time budget.
ScriptLimits currentScriptLimits();
// Another time budget for the scripts run from the wizard (tests).
void setWizardScriptBudgetForTests(std::chrono::milliseconds budget);
