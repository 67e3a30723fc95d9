// A cursor over the own entries of one property set, in id order (the parent's entries are not
// visited). The set must stay alive and unchanged while the cursor is used.
#pragma once

#include <map>

#include "source/kx/core/model/properties/PropertySet.h"

class PropertySetIterator {
public:
    explicit PropertySetIterator(const PropertySet& set);

    // False when there is no (further) entry. The first call stays on the first entry; every
    // later call moves on by one.
    bool next();
    // The current entry; only after next() returned true.
    ProjectProperty getId() const { return current_->first; }
    // The stored text, tokens not expanded.
    const CString& getText() const { return current_->second; }

private:
    const PropertySet& set_;
    std::map<ProjectProperty, CString>::const_iterator current_;
    bool firstStepPending_ = true;
};
