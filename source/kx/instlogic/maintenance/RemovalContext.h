// What every removal step holds of its run: the services it calls, the target's device access,
// the listener (may be absent) and the question whether the run was cancelled.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/RunServices.h"

class HalInterface;
class InstallationListener;

class RemovalContext {
protected:
    RemovalContext(DeviceServices& device, FolderServices& folders, FeatureServices& features, RunServices& run,
                   InstallationListener* listener, std::function<bool()> cancelled)
        : device_(device),
          folders_(folders),
          features_(features),
          run_(run),
          hal_(device.getHalOut()),
          listener_(listener),
          cancelled_(std::move(cancelled))
    {
    }

    DeviceServices& device_;
    FolderServices& folders_;
    FeatureServices& features_;
    RunServices& run_;
    std::shared_ptr<HalInterface> hal_;
    InstallationListener* listener_;
    std::function<bool()> cancelled_;
};
