// The project data the installer works with: the project in the payload, and each merged project
// of the installed products. "data.xml" is written with its build sections.
#pragma once

#include <memory>

#include "source/kx/core/model/project/InstallData.h"

class ProjectInstallData : public InstallData {
public:
    static std::shared_ptr<ProjectInstallData> create()
    {
        return std::shared_ptr<ProjectInstallData>(new ProjectInstallData());
    }

    bool writesBuildSections() const override { return true; }

private:
    ProjectInstallData() = default;
};
