// The model side of one wizard page: whether the user may go forward or back, what leaving the
// page does, and how the page runs without a window. The controller owns exactly one, for the
// page now shown; a page logic does its entering work in its constructor and stops what it runs
// in its destructor. Page logics never touch windows.
#pragma once

#include "platform/base/CString.h"

class InstallerController;

class PageLogic {
public:
    // The controller is not owned and outlives the logic.
    explicit PageLogic(InstallerController& controller) : controller_(controller) { }
    virtual ~PageLogic();
    PageLogic(const PageLogic&) = delete;
    PageLogic& operator=(const PageLogic&) = delete;

    virtual bool canGoNext() = 0;
    virtual bool canGoBack() = 0;
    // Called once before the logic of the next page is made.
    virtual void onLeave() { }
    // The page's work in a run without windows; false ends that run with failure.
    virtual bool runUnattended() { return canGoNext(); }

    // Runs a page script: its function "exec", else "execEx", which answers a code (0 for
    // success) and a message. False when the script does not load or fails; `message` says why
    // ("Script not loaded"), or "Ok", or stays "Script not executed" after "exec" ran.
    bool runPageScript(const CString& script, CString& message);

    // The redistributables the features to install need, collected by the controller's
    // redistributable installer.
    void collectRequiredRedistributables();
    // Shows the redistributables page when a collected redistributable needs installing, hides it
    // otherwise; answers whether one does.
    bool updateRedistributablesPage();

protected:
    InstallerController& getController() const { return controller_; }

private:
    InstallerController& controller_;
};
