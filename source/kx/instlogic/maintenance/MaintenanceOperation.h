// One job that has to be done on the target before the installation proper: removing another
// program from the installation folder, features of another installed product, or an earlier CAB
// installation of this program. The controller builds the list; the installation process runs it
// in order, offering to force an operation that failed before anything of it was visibly removed.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/hal/OperationProgress.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"

// What an operation sees of the run: its device accesses and target, its folders and its project.
struct MaintenanceRun {
    MaintenanceRun(DeviceServices& device, FolderServices& folders, FeatureServices& features)
        : device(device), folders(folders), features(features)
    {
    }
    // The run that offers all three, such as the controller.
    template <Offers<DeviceServices, FolderServices, FeatureServices> Run>
    MaintenanceRun(Run& run) : MaintenanceRun(run, run, run)
    {
    }

    DeviceServices& device;
    FolderServices& folders;
    FeatureServices& features;
};

class MaintenanceOperation {
public:
    // Results of run.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;
    static constexpr int kStopped = 2;  // cancelled, or the user gave up waiting for the device
    // Results of force.
    static constexpr int kForced = 0;
    static constexpr int kNotPossible = 1;

    virtual ~MaintenanceOperation() = default;

    // Whether the installation being removed was made for all users.
    virtual bool isForAllUsers() const { return false; }
    // What is removed, for the user; empty by default.
    virtual void getDescription(CString& text) const { text.Empty(); }
    // How much of the removal has visibly happened; 0 means nothing yet, so forcing is safe to offer.
    virtual DWORD getProgress() const { return 0; }
    // Carries the removal out; `progress` may be null (no cancel, no reports, no questions).
    virtual int run(const MaintenanceRun& run, OperationProgress* progress) = 0;
    // Removes what is left by other means after run failed: kForced or kNotPossible.
    virtual int force(const MaintenanceRun& run, OperationProgress* progress)
    {
        (void)run;
        (void)progress;
        return kNotPossible;
    }
};
