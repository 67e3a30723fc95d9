/*
 * Walks the map of own entries; the constructor already stands on the first one, so the first step
 * must not advance.
 */
#include "source/kx/core/model/properties/PropertySetIterator.h"

PropertySetIterator::PropertySetIterator(const PropertySet& set) : set_(set), current_(set.entries().begin()) { }

bool PropertySetIterator::next()
{
    // Tested before stepping, so calls after the end keep returning false instead of advancing
    // past it.
    if (current_ == set_.entries().end())
        return false;
    if (firstStepPending_) {
        firstStepPending_ = false;
        return true;
    }
    ++current_;
    return current_ != set_.entries().end();
}
