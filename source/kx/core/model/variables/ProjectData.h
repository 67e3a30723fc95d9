// What token expansion needs of a project: its installer variables and its property set (whose
// parent is the process-wide default set). The project data object builds on it.
#pragma once

#include "source/kx/core/model/properties/PropertySet.h"
#include "source/kx/core/model/variables/VariableTable.h"

class ProjectData : public VariableTable {
public:
    ProjectData() = default;

    PropertySet& getProperties() { return properties_; }
    const PropertySet& getProperties() const { return properties_; }

private:
    PropertySet properties_;
};
