/*
 * Closes the wizard: it reads the outcome from the controller, runs the POST-EXIT actions and
 * settles whether to reboot. startPostExit runs the actions on a worker thread and tells the
 * observer of start and end. finish then takes their success, registers pending work for the next
 * boot and returns the reboot decision. The unattended path does only the registration. Observer
 * calls are made under observerLock_, so an observer must not call setObserver from within them.
 */
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"

#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/PostExitObserver.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "platform/ui/window/ThreadJoin.h"

namespace {

const CString kActiveSetupComponents = u"Software\\Microsoft\\Active Setup\\Installed Components\\";

// True only for a connected device. The code is reset first, so a caller never reads an
// uninitialised value.
bool detectEndPageDevice(HalInterface& hal, DeviceCode& code)
{
    code = DeviceCode::None;
    return hal.getDeviceType(code, false) == DetectionResult::DeviceConnected;
}

}  // namespace

PageEndInstallLogic::PageEndInstallLogic(InstallerController& controller, std::shared_ptr<HalInterface> halIn)
    : PageLogic(controller), halIn_(std::move(halIn))
{
    controller.fireEvent(u"POST-ENTER");
}

PageEndInstallLogic::~PageEndInstallLogic()
{
    // The actions have no stop request: they run to their end, a script within the wizard's time budget.
    if (scriptThread_.joinable())
        platform::ui::joinServingSentMessages(scriptThread_);
}

bool PageEndInstallLogic::runUnattended()
{
    registerForNextBoot();
    return true;
}

void PageEndInstallLogic::setObserver(PostExitObserver* observer)
{
    std::lock_guard<std::mutex> lock(observerLock_);
    observer_ = observer;
}

int PageEndInstallLogic::getResult(int& wizardMode, int& result) const
{
    wizardMode = getController().getPageSequence().getWizardMode();
    result = getController().getInstallResult();
    // The result is both returned and written to the parameter, so callers may use either.
    return result;
}

bool PageEndInstallLogic::getCopyFailed() const
{
    return getController().getCopyFailed();
}

int PageEndInstallLogic::getRestoreResult() const
{
    return getController().getRestoreResult();
}

bool PageEndInstallLogic::isRebootToBeAsked() const
{
    const InstallerController& controller = getController();
    // Only a full success leads to the question; kResultNothingChanged does not, even when a
    // reboot is marked as required.
    return controller.getInstallResult() == InstallerController::kResultSuccess && !controller.getOptions().noWelcome &&
           controller.isRebootRequired();
}

bool PageEndInstallLogic::isRomDiskDevice() const
{
    DeviceCode code;
    if (!detectEndPageDevice(*getController().getHalOut(), code))
        return false;
    return code == DeviceCode::TsOnboard || code == DeviceCode::TsVr500k || code == DeviceCode::TsTsheron;
}

// The name is emptied at the start, so it is empty whenever the answer is false. A full backup
// counts as installed whatever the result: with WIZARD_MODE_FULL_BACKUP and a failed result, the
// checks still go on to the device comparison.
bool PageEndInstallLogic::getLaunchName(CString& name) const
{
    name.Empty();
    const InstallerController& controller = getController();
    int mode = 0;
    int result = 0;
    getResult(mode, result);
    const bool installed = mode == WIZARD_MODE_FULL_BACKUP || result == InstallerController::kResultSuccess ||
                           result == InstallerController::kResultNothingChanged;
    const bool launchingMode = mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_UPDATE ||
                               mode == WIZARD_MODE_ADD_REMOVE || mode == WIZARD_MODE_CHANGE ||
                               mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL || mode == WIZARD_MODE_FULL_BACKUP;
    if (!installed || !launchingMode)
        return false;
    // Only a program installed on the device the installer runs on can be started from here.
    DeviceCode target;
    DeviceCode here;
    const bool targetKnown = detectEndPageDevice(*controller.getHalOut(), target);
    const bool hereKnown = detectEndPageDevice(*halIn_, here);
    // Both the connection state and the code must agree. Two sides that are both not connected
    // pass if their codes are equal.
    if (targetKnown != hereKnown || target != here)
        return false;
    // Nothing is offered for launch when a reboot is about to follow.
    if (isRomDiskDevice() || isRebootToBeAsked() || controller.getLaunchApplication().IsEmpty())
        return false;
    name = controller.getLaunchOverrideFirst();
    if (name.IsEmpty())
        name = controller.getProgramName();
    return true;
}

bool PageEndInstallLogic::getPostExitAction(CString& name, CString& text, bool& checked) const
{
    std::vector<std::shared_ptr<CustomAction>> actions;
    getController().getCustomActionRunner().collectSequence(u"POST-EXIT", actions);
    // The first action that is not hidden wins, and later ones are not offered. When there is
    // none, the three outputs stay as the caller passed them.
    for (const auto& action : actions) {
        if (action->getPostInstallMode() == CUSTOM_ACTION_DONT_SHOW)
            continue;
        name = action->getName();
        text = action->getPostInstallText();
        checked = action->getPostInstallMode() == CUSTOM_ACTION_SHOW_CHECKED;
        return true;
    }
    return false;
}

void PageEndInstallLogic::startPostExit(const std::set<CString>& chosenActions)
{
    if (postExitRunning_) {
        LogPrintf(u"POST-EXIT actions still run; not started again");
        return;
    }
    // The earlier run has ended; its thread is collected before the next one starts.
    if (scriptThread_.joinable())
        platform::ui::joinServingSentMessages(scriptThread_);
    // The worker gets a pointer to this member, so it may be replaced only now, when no earlier
    // run can still be reading it.
    postExitParameters_ = chosenActions;
    {
        // The start is announced before the thread exists, so postExitEnded cannot reach the
        // observer first.
        std::lock_guard<std::mutex> lock(observerLock_);
        if (observer_ != nullptr)
            observer_->postExitStarted();
    }
    // Set before the thread starts. If it were set afterwards, a short run could clear it first;
    // it would then stay true and block every later start.
    postExitRunning_ = true;
    scriptThread_ = startWorkerThread([this] { runPostExit(); }, "kx-post-exit");
}

void PageEndInstallLogic::runPostExit()
{
    const bool succeeded = getController().getCustomActionRunner().runEvent(u"POST-EXIT", &postExitParameters_);
    // The actions are over once the page hears of it; a new start then waits only for this thread.
    postExitRunning_ = false;
    std::lock_guard<std::mutex> lock(observerLock_);
    if (observer_ != nullptr)
        observer_->postExitEnded(succeeded);
}

bool PageEndInstallLogic::finish(bool scriptsSucceeded, bool& reboot)
{
    reboot = false;
    // Registration comes before the questions and the early return, so it happens whichever way
    // the reboot is decided.
    registerForNextBoot();
    const auto& questions = getController().getQuestions();
    if (!scriptsSucceeded && questions)
        questions->showPostInstallFailed();
    // These devices reboot without the user being asked. On others the answer comes from
    // askReboot, and without a questions object it stays false.
    if (isRomDiskDevice()) {
        reboot = true;
        return true;
    }
    if (isRebootToBeAsked() && questions)
        reboot = questions->askReboot();
    return reboot;
}

void PageEndInstallLogic::registerForNextBoot()
{
    InstallerController& controller = getController();
    const auto& log = controller.getInstalledLog();
    // All three are needed: a required reboot, an installed log, and at least one pending path in
    // it.
    if (!controller.isRebootRequired() || !log || log->getPendingPathCount() == 0)
        return;
    const CString setup = joinPath(controller.getDeploymentFolder(), u"setup.exe");
    const CString uuid = controller.getInstallData()->getProperties().getProgramUuid();
    CString command;
    command.Format(u"%s finalize_registrations", setup.GetString());
    // Two Active Setup components are written, the second with ">" before the same identifier, so
    // neither overwrites the other. Both commands start setup.exe from the deployment folder,
    // which therefore has to stay there until they have run.
    writeActiveSetupKey(kActiveSetupComponents + uuid, u"Component registrations", command);
    command.Format(u"%s validate_registrations", setup.GetString());
    writeActiveSetupKey(kActiveSetupComponents + u">" + uuid, u"Validation", command);
}

void PageEndInstallLogic::writeActiveSetupKey(const CString& key, const CString& label, const CString& command)
{
    // The keys go to the machine the installer runs on (halIn_), not to the target. The key is
    // created first, and if that fails no value is written.
    HalInterface& hal = *halIn_;
    HalRegKey handle = 0;
    if (!hal.regCreateKey(HAL_HKEY_LOCAL_MACHINE, key, HAL_REG_VIEW_DEFAULT, handle)) {
        LogPrintf(u"Active Setup key %s cannot be created", key.GetString());
        return;
    }
    hal.regCloseKey(handle);
    CString title;
    title.Format(u"%s - %s", getController().getProgramName().GetString(), label.GetString());
    CString stubPath = command;
    stubPath.Replace(u'/', u'\\');
    CString version = getController().getInstallData()->getProperties().getProgramVersionText();
    // Active Setup expects commas in its version, so 1.2.3 is stored as 1,2,3. Windows compares it
    // with the user's own copy at logon and runs StubPath when that copy is missing or older.
    version.Replace(u'.', u',');
    writeRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, key, HAL_REG_VIEW_DEFAULT, u"", title, false);
    writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, key, HAL_REG_VIEW_DEFAULT, u"IsInstalled", 1);
    writeRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, key, HAL_REG_VIEW_DEFAULT, u"StubPath", stubPath, false);
    writeRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, key, HAL_REG_VIEW_DEFAULT, u"Version", version, false);
}

bool PageEndInstallLogic::isRunnerBusy() const
{
    // Asks the runner about a running program, which is a narrower question than postExitRunning_,
    // set for the whole POST-EXIT run.
    return getController().getCustomActionRunner().isProgramRunning();
}
