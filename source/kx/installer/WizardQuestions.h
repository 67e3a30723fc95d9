// The questions of a run with a user interface. Until the wizard's dialogs are part of the
// installer, every question is answered as a run without windows answers it.
#pragma once

#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

class CInstallerWizard;

class WizardQuestions : public SilentInstallerQuestions {
public:
    WizardQuestions() : SilentInstallerQuestions(nullptr) { }

    // The wizard that owns the boxes while it runs; null clears it. Not owned.
    void setParentDialog(CInstallerWizard* wizard) { parentDialog_ = wizard; }
    CInstallerWizard* getParentDialog() const { return parentDialog_; }

private:
    CInstallerWizard* parentDialog_ = nullptr;
};
