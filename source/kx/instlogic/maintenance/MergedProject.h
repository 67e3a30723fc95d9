// A project merged into this installation: its name, its project data and its installed log, both
// empty until the controller fills them.
#pragma once

#include <memory>

#include "platform/base/CString.h"

class InstallData;
class InstalledLog;

class MergedProject {
public:
    explicit MergedProject(const CString& name);
    ~MergedProject();
    MergedProject(const MergedProject&) = delete;
    MergedProject& operator=(const MergedProject&) = delete;

    const CString& getName() const { return name_; }
    const std::shared_ptr<InstallData>& getInstallData() const { return installData_; }
    const std::shared_ptr<InstalledLog>& getInstalledLog() const { return installedLog_; }

private:
    CString name_;
    std::shared_ptr<InstallData> installData_;
    std::shared_ptr<InstalledLog> installedLog_;
};
