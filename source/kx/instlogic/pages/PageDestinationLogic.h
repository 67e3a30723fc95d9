// The destination page of a desktop target: proposes the installation folder and keeps the one
// the user typed. The folder confirmed last is kept for the run, so that coming back to the page
// shows it.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "source/kx/instlogic/pages/PageDestinationLogicBase.h"

class HalInterface;

class PageDestinationLogic : public PageDestinationLogicBase {
public:
    PageDestinationLogic(InstallerController& controller, std::shared_ptr<HalInterface> halOut);

    // Remembers the chosen folder for the next visit.
    bool canGoNext() override;
    bool canGoBack() override { return true; }
    // Installs to the proposed folder.
    bool runUnattended() override;

    const CString& getDefaultFolder() const { return defaultFolder_; }
    const CString& getChosenFolder() const { return chosenFolder_; }
    void setChosenFolder(const CString& folder) { chosenFolder_ = folder; }

    // Forgets the folder confirmed last (a new run).
    static void resetRememberedFolder();

private:
    CString proposeFolder() const;

    std::shared_ptr<HalInterface> halOut_;
    CString defaultFolder_;
    CString chosenFolder_;
};
