// A platform the project supports, with the project properties it overrides and the requirements
// it names (requirement name to parameter, in name order). Its property set falls back to the
// project's set, which must outlive it: the project data owns its platform records.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/properties/PropertySet.h"

class SupportedPlatform : public std::enable_shared_from_this<SupportedPlatform> {
public:
    // `parent` is not owned; null makes the process-wide defaults the parent.
    SupportedPlatform(PlatformId platform, const PropertySet* parent) : platform_(platform), properties_(parent) { }
    SupportedPlatform(const SupportedPlatform&) = delete;
    SupportedPlatform& operator=(const SupportedPlatform&) = delete;

    PlatformId getPlatformId() const { return platform_; }
    PropertySet& getProperties() { return properties_; }
    const PropertySet& getProperties() const { return properties_; }

    // False for an empty name; otherwise stores or replaces the parameter of that name.
    bool setRequirement(const CString& name, const CString& param);
    // Emptied, then every name (or every parameter) in name order; the two lists match by index.
    void getRequirementNames(std::vector<CString>& names) const;
    void getRequirementParams(std::vector<CString>& params) const;

    // The other's own properties and requirements in place of these; the parent set stays.
    void copyFrom(const SupportedPlatform& other);

private:
    PlatformId platform_;
    PropertySet properties_;
    std::map<CString, CString> requirements_;
};
