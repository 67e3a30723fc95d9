// The logic of the new-version page, shown when the update bulletin offers a newer installer for
// this installer and target: the offered version with its release notes, and the user's choice
// between downloading it and keeping the current version. The last choice is kept for the rest
// of the process, so that coming back to the page shows it again.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/instlogic/controller/PageLogic.h"

class BulletinVersion;

class PageNewVersionLogic : public PageLogic {
public:
    // Choices.
    static constexpr std::uint8_t kDownload = 0;
    static constexpr std::uint8_t kKeepCurrent = 1;

    // Starts from the last choice; a version that may not be downloaded can only be kept.
    explicit PageNewVersionLogic(InstallerController& controller);
    ~PageNewVersionLogic() override;

    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }

    std::uint8_t getChoice() const { return choice_; }
    // Also remembered as the process's last choice.
    void setChoice(std::uint8_t value);
    bool canDownload() const { return canDownload_; }
    // The offered version as dotted text; empty without one.
    void getNewVersionText(CString& text) const;
    bool hasReleaseNotes() const;
    // Empty without an offered version.
    CString getReleaseNotes() const;

private:
    std::shared_ptr<BulletinVersion> newVersion_;
    std::uint8_t choice_ = kDownload;
    bool canDownload_ = false;
};
