// The space the install plan needs against what the storage of the installation folder offers,
// as the feature and destination pages check it.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

class InstallerController;

class InstallSpace {
public:
    // The controller is not owned and outlives the object.
    explicit InstallSpace(InstallerController& controller) : controller_(controller) { }

    // What the plan needs, removals counted.
    std::uint64_t getRequiredSpace() const;
    // Free bytes of the storage that holds the installation folder, with the existing
    // installation that will be replaced; 0 when the storage does not answer.
    std::uint64_t getAvailableSpace() const;
    void getStorageName(CString& name) const;
    // Strictly more available than required.
    bool hasEnoughSpace() const;
    std::uint64_t getMissingSpace() const;
    // hasEnoughSpace; otherwise the user is told how much is missing where, and false.
    bool checkSpace() const;
    // True without checking when some top-level feature is required or hidden (the feature page
    // checks later); otherwise checkSpace.
    bool checkSpaceBeforeFeatures() const;

private:
    InstallerController& controller_;
};

// Some top-level feature of the project is required or hidden: the feature page then decides the
// selection's space and redistributables itself.
bool hasRequiredOrHiddenTopLevelFeature(const InstallerController& controller);
