// Removes features of another installed product by starting that product's "setup.exe" with
// "uninstall_feature"; made for each removal a script asked for.
#pragma once

#include "source/kx/instlogic/maintenance/InstalledProductNames.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"

class UninstallFeatureOperation : public MaintenanceOperation {
public:
    // The products table is not owned and outlives the operation (the controller holds both).
    UninstallFeatureOperation(const InstalledProductNames& products, int productHandle, int actionCode,
                              const CString& feature);

    // kFailed for a handle without a name or a program that cannot be started.
    int run(const MaintenanceRun& run, OperationProgress* progress) override;

    int getProductHandle() const { return productHandle_; }
    int getActionCode() const { return actionCode_; }
    const CString& getFeature() const { return feature_; }

private:
    const InstalledProductNames& products_;
    int productHandle_;
    int actionCode_;  // kept with the request; the removal does not depend on it
    CString feature_;
};
