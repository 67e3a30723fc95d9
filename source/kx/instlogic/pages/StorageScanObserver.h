// What the device destination page hears from its storage scan, on the scan's own thread.
#pragma once

#include <cstdint>

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class StorageScanObserver : public PageObserver {
public:
    // finished false (bytes 0): measuring the existing installation begins; finished true: the
    // scan ended with the bytes available to the installation (0 when the storage did not answer).
    virtual void scanReport(bool finished, std::uint64_t bytes) = 0;
};
