/*
 * Appends names to two separate lists in call order; duplicates are kept, and an empty name leaves
 * the returned count unchanged.
 */
#include "source/kx/core/model/entries/Redistributable.h"

int Redistributable::addDependency(const CString& name)
{
    if (!name.IsEmpty())
        dependencies_.push_back(name);
    return getDependencyCount();
}

int Redistributable::addSupersede(const CString& name)
{
    if (!name.IsEmpty())
        supersedes_.push_back(name);
    return getSupersedeCount();
}
