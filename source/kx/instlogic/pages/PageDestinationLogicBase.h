// The common part of the destination pages: on entering, the default feature selection decides
// whether the redistributables page belongs to the run (unless the feature page decides that
// later, because a top-level feature is required or hidden).
#pragma once

#include <cstdint>

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class PageDestinationLogicBase : public ObservedPageLogic {
public:
    explicit PageDestinationLogicBase(InstallerController& controller);

    // False also when the feature page decides it later.
    bool areNoRedistributablesNeeded() const { return noRedistributablesNeeded_; }

    // The space the selection needs against the chosen location (see InstallSpace).
    bool checkSpaceBeforeFeatures() const;
    std::uint64_t getAvailableSpace() const;
    std::uint64_t getMissingSpace() const;

private:
    bool noRedistributablesNeeded_ = false;
};
