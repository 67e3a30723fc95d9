// The last page of every run: the outcome, whether and which program may be started, the first
// post-installation action to offer, the "POST-EXIT" actions on their own thread when the user
// leaves, the Active Setup entries that finish pending registrations at the next start of the
// system, and whether the device reboots.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/PageLogic.h"

class HalInterface;
class PostExitObserver;

class PageEndInstallLogic : public PageLogic {
public:
    // Fires "POST-ENTER". The input side holds the Active Setup entries.
    PageEndInstallLogic(InstallerController& controller, std::shared_ptr<HalInterface> halIn);
    // Waits for the "POST-EXIT" actions to end.
    ~PageEndInstallLogic() override;

    bool canGoNext() override { return true; }
    bool canGoBack() override { return false; }
    // The Active Setup entries only: a run without windows never runs the "POST-EXIT" actions.
    bool runUnattended() override;

    // The end page; it may be cleared, which waits for a report in progress.
    void setObserver(PostExitObserver* observer);

    // The wizard mode and the install result; the result is also returned.
    int getResult(int& wizardMode, int& result) const;
    bool getCopyFailed() const;
    int getRestoreResult() const;
    // The run changed the target, the wizard ends on this page and a reboot is needed.
    bool isRebootToBeAsked() const;
    // The target runs from a ROM disk (codes 15 to 17): it always reboots.
    bool isRomDiskDevice() const;
    // The name of the program the user may start now; false when none may be started.
    bool getLaunchName(CString& name) const;
    // The first "POST-EXIT" action the page offers: its name, text and whether it starts checked.
    bool getPostExitAction(CString& name, CString& text, bool& checked) const;
    // Runs the "POST-EXIT" actions chosen on the page (by name) on their own thread; nothing
    // while they still run.
    void startPostExit(const std::set<CString>& chosenActions);
    // After the "POST-EXIT" actions: the Active Setup entries, the error of failed actions, and
    // whether the device reboots (also the result).
    bool finish(bool scriptsSucceeded, bool& reboot);
    // With a reboot pending and registrations left, the next start of the system finishes and
    // validates them through the installed setup program.
    void registerForNextBoot();
    // One Active Setup entry under HKEY_LOCAL_MACHINE: "<program> - <label>", installed, the
    // command with backslashes, the program version with commas.
    void writeActiveSetupKey(const CString& key, const CString& label, const CString& command);
    bool isRunnerBusy() const;

private:
    void runPostExit();

    std::thread scriptThread_;
    std::shared_ptr<HalInterface> halIn_;
    std::mutex observerLock_;
    PostExitObserver* observer_ = nullptr;
    std::set<CString> postExitParameters_;
    std::atomic<bool> postExitRunning_ {false};
};
