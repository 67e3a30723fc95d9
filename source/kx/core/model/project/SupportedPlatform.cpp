/*
 * Keeps requirements in a sorted map and reads them back as two lists, whose indexes match as long
 * as nothing is stored between the two calls.
 */
#include "source/kx/core/model/project/SupportedPlatform.h"

bool SupportedPlatform::setRequirement(const CString& name, const CString& param)
{
    if (name.IsEmpty())
        return false;
    requirements_[name] = param;
    return true;
}

void SupportedPlatform::getRequirementNames(std::vector<CString>& names) const
{
    names.clear();
    for (const auto& [name, param] : requirements_)
        names.push_back(name);
}

void SupportedPlatform::getRequirementParams(std::vector<CString>& params) const
{
    params.clear();
    for (const auto& [name, param] : requirements_)
        params.push_back(param);
}

void SupportedPlatform::copyFrom(const SupportedPlatform& other)
{
    if (&other == this)
        return;
    // The other's set may fall back to another project: only its own entries come over.
    PropertySet copy(properties_.getParent());
    for (const auto& [id, text] : other.properties_.entries())
        copy.setValue(id, text);
    // The copy was built with this set's own parent, so the assignment replaces the entries and
    // leaves the parent as it was.
    properties_ = copy;
    requirements_ = other.requirements_;
}
