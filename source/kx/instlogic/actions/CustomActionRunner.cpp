/*
 * Looks up custom actions by event or by name, filters them by installer type, platform and
 * situation, and runs those that are left. Both ways of running meet in executeLogged(), which
 * logs around perform(); that unpacks the action's package into a temporary folder, starts the
 * program or the Lua script, and clears the folder afterwards. The collecting methods apply the
 * same filter but run nothing. Script limits come from a thread-local cancel flag, which a
 * CancelScope sets for its lifetime, or else from a process-wide time budget.
 */
#include "source/kx/instlogic/actions/CustomActionRunner.h"

#include "platform/os/process/ProcessApi.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/ScriptSituation.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/lua/InstallerScript.h"
#include "source/kx/instlogic/lua/ScriptFunctions.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Programs of actions start in a console of their own, as on the device.
constexpr DWORD kProgramCreationFlags = 0x20000;

// One pointer per thread, so a scope opened on one thread does not affect scripts on another. Null
// stands for no scope.
thread_local const std::atomic<bool>* t_scriptCancel = nullptr;
// Held as a plain count of milliseconds in an atomic, since one thread may change it while another
// reads it.
std::atomic<std::chrono::milliseconds::rep> g_wizardScriptBudget {kWizardScriptBudget.count()};

void logNotFound(const CString& name)
{
    traceLogFramed(CString(u"Custom action ") + name + u" not found.");
}

}  // namespace

ScriptLimits currentScriptLimits()
{
    ScriptLimits limits;
    limits.cancel = t_scriptCancel;
    // The pointer is tested, not the flag behind it: a scope opened with a null flag therefore
    // gets the time budget too.
    if (!t_scriptCancel)
        limits.timeBudget = std::chrono::milliseconds(g_wizardScriptBudget.load());
    return limits;
}

void setWizardScriptBudgetForTests(std::chrono::milliseconds budget)
{
    g_wizardScriptBudget = budget.count();
}

// Remembers the flag in force so that scopes can nest. The destructor puts it back, which works as
// long as scopes end on the thread that opened them and in reverse order.
CustomActionRunner::CancelScope::CancelScope(const std::atomic<bool>* cancel) : previous_(t_scriptCancel)
{
    t_scriptCancel = cancel;
}

CustomActionRunner::CancelScope::~CancelScope()
{
    t_scriptCancel = previous_;
}

CustomActionRunner::CustomActionRunner(InstallerServices& run) : run_(run) { }

CustomActionRunner::~CustomActionRunner() = default;

bool CustomActionRunner::runEvent(const CString& event, const std::set<CString>* selection)
{
    const auto& project = run_.getInstallData();
    std::vector<CString> names;
    if (!project->getActionSequence(event, names))
        return true;
    for (const CString& name : names) {
        const std::shared_ptr<CustomAction> action = project->findCustomAction(name);
        // Tested before the selection and the filters, so an unknown name stops the event even if
        // its action would have been left out.
        if (!action) {
            logNotFound(name);
            return false;
        }
        const bool chosen =
                !selection || (action->getPostInstallMode() != CUSTOM_ACTION_DONT_SHOW && selection->count(name) != 0);
        // An action that is filtered out is no failure; the loop goes on with the next. Feature
        // scripts are left out here because they run through runByName().
        if (!chosen || !isApplicable(*action) || action->getActionType() == CUSTOM_ACTION_FEATURE_SCRIPT)
            continue;
        if (!executeLogged(*action))
            return false;
    }
    return true;
}

bool CustomActionRunner::runByName(const CString& name)
{
    const std::shared_ptr<CustomAction> action = run_.getInstallData()->findCustomAction(name);
    if (!action) {
        logNotFound(name);
        return false;
    }
    // An action of another kind or for another target passes as success, while an unknown name
    // above is a failure.
    if (!isApplicable(*action) || action->getActionType() != CUSTOM_ACTION_FEATURE_SCRIPT)
        return true;
    return executeLogged(*action);
}

// Appends to the list without clearing it. In contrast to runEvent(), unknown names are passed
// over silently and feature scripts are kept.
void CustomActionRunner::collect(const std::vector<CString>& names, std::vector<std::shared_ptr<CustomAction>>& actions)
{
    for (const CString& name : names) {
        std::shared_ptr<CustomAction> action = run_.getInstallData()->findCustomAction(name);
        if (action && isApplicable(*action))
            actions.push_back(std::move(action));
    }
}

void CustomActionRunner::collectSequence(const CString& event, std::vector<std::shared_ptr<CustomAction>>& actions)
{
    std::vector<CString> names;
    run_.getInstallData()->getActionSequence(event, names);
    collect(names, actions);
}

void CustomActionRunner::collectAll(std::vector<std::shared_ptr<CustomAction>>& actions)
{
    std::vector<CString> names;
    run_.getInstallData()->getAllSequencedActions(names);
    collect(names, actions);
}

// Three tests must pass: the installer type, the platform and the wizard's situation. The two
// masks need at least one bit in common with the current value: 6 against 2 passes, 6 against 1
// does not, and a mask of 0 rules the action out everywhere.
bool CustomActionRunner::isApplicable(const CustomAction& action) const
{
    const int skipped = run_.isControllerInstaller() ? CUSTOM_ACTION_WINDOWS_ONLY : CUSTOM_ACTION_CONTROLLER_ONLY;
    if (action.getInstallerType() == skipped)
        return false;
    if ((action.getPlatformMask() & targetPlatformMask(run_)) == 0)
        return false;
    return (action.getExecutionMask() & situationBits(run_)) != 0;
}

bool CustomActionRunner::executeLogged(const CustomAction& action)
{
    traceLog(CString(u"Executing ") + action.getName() + u" custom action");
    if (perform(action)) {
        traceLog(CString(u"Custom action ") + action.getName() + u" executed");
        return true;
    }
    traceLogFramed(CString(u"Custom action ") + action.getName() + u" failed");
    return false;
}

bool CustomActionRunner::perform(const CustomAction& action)
{
    // The name becomes a folder in the temporary folder: only a plain name may.
    if (!isPlainFolderName(action.getName())) {
        traceLogFramed(CString(u"Custom action name \"") + action.getName() + u"\" is not a plain folder name");
        return false;
    }
    const std::shared_ptr<HalInterface> hal = run_.getHalIn();
    CString temp;
    hal->getTempPath(temp);
    const CString folder = joinPath(temp, action.getName());
    // A size of 0 means that the action has no package, so nothing is unpacked and it runs from
    // its command alone.
    if (action.getCompressedSize() != 0 && !extract(action, hal, folder)) {
        traceLogFramed(u"Error while extracting custom action packages");
        return false;
    }
    // Set after unpacking and before the run, so that the variable already names this action's
    // folder when its code starts.
    setInstallerVariable(*run_.getInstallData(), u"ScriptFolder", folder);
    // Every type other than an executable is treated as a script, feature scripts included.
    const bool result = action.getActionType() == CUSTOM_ACTION_LAUNCH_EXECUTABLE ? runProgram(action, hal, folder)
                                                                                  : runScript(action);
    // The result is kept in a variable first, so the folder is cleared whether the run succeeded
    // or not. The contents go before the folder itself.
    deleteTree(hal, folder, nullptr);
    hal->removeDirectory(folder);
    return result;
}

bool CustomActionRunner::extract(const CustomAction& action, const std::shared_ptr<HalInterface>& hal,
                                 const CString& folder)
{
    setCustomActionExecFolder(folder);
    PayloadArchive* archive = &run_.getPayloadArchive();
    if (!archive)
        return false;
    HalPathContext context(run_, hal);
    context.setBaseFolder(folder);
    DeviceFileTarget target(*hal);
    target.setStagingFolder(run_.getWorkFolder());
    FeaturePackageSink sink(&context, target, *hal);
    // An action named "Drivers" is looked for under "CustomAction/Drivers".
    return archive->extractEntry(CString(u"CustomAction/") + action.getName(), sink);
}

// True means that the program was started and has ended; its exit code is not read. A program that
// cannot be started gives false.
bool CustomActionRunner::runProgram(const CustomAction& action, const std::shared_ptr<HalInterface>& hal,
                                    const CString& folder)
{
    CString path = joinPath(folder, run_.solveHalFolder(true, action.getCommand()));
    path.Replace(u'/', u'\\');
    CString commandLine;
    // The quotes keep a path with spaces together as one argument. The parameters are appended as
    // they are and must bring any quotes of their own.
    commandLine.Format(u"\"%s\" %s", path.GetString(), action.getParam().GetString());
    PROCESS_INFORMATION info {};
    if (!hal->createProcess(CString(), commandLine, kProgramCreationFlags, info))
        return false;
    process_ = info.hProcess;
    thread_ = info.hThread;
    processId_ = info.dwProcessId;
    WaitForSingleObject(process_, INFINITE);
    // Both handles belong to this method once the process has started. They are closed after the
    // wait, and the members are reset so that no closed handle stays behind in them.
    CloseHandle(thread_);
    CloseHandle(process_);
    process_ = nullptr;
    thread_ = nullptr;
    processId_ = 0;
    return true;
}

bool CustomActionRunner::runScript(const CustomAction& action)
{
    InstallerScript script(run_, currentScriptLimits());
    if (!script.loadScript(action.getCommand()))
        return false;
    // A successful exec ends the matter. If that call fails, execEx is tried, which returns a code
    // and a message.
    if (script.callFunction(u"exec", 0, nullptr, 0, nullptr))
        return true;
    CString results[2];
    if (!script.callFunction(u"execEx", 0, nullptr, 2, results))
        return false;
    const int code = parseScriptInteger(results[0]);
    // A code other than 0 is shown to the user, yet the action still counts as executed. If
    // "Drivers" returns 5 and "disk full", the box ends with "Error (5): disk full" and the
    // event's next action still runs.
    if (code != 0) {
        CString number;
        number.Format(u"%d", code);
        CString message;
        formatIndexedArgs(message, xlateText(u"An error occurred while executing {1}.\n\nError ({2}): {3}").GetString(),
                          {action.getName(), number, results[1]});
        run_.getQuestions()->showMessage(message, InstallerQuestions::kError);
    }
    return true;
}
