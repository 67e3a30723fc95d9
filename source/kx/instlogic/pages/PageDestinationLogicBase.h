// The common part of the destination pages: on entering, the default feature selection decides
// whether the redistributables page belongs to the run (unless the feature page decides that
// later, because a top-level feature is required or hidden).
#pragma once

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class PageDestinationLogicBase : public ObservedPageLogic {
public:
    explicit PageDestinationLogicBase(InstallerController& controller);

    // False also when the feature page decides it later.
    bool areNoRedistributablesNeeded() const { return noRedistributablesNeeded_; }

private:
    bool noRedistributablesNeeded_ = false;
};
