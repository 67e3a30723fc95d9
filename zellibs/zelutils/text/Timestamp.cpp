/*
 * Compares and resets time values; both comparisons are strict, so for values equal in both parts
 * isLess and isGreater are each false.
 */
#include "zellibs/zelutils/text/Timestamp.h"

bool Timestamp::isLess(const Timestamp& other) const
{
    if (seconds_ != other.seconds_)
        return seconds_ < other.seconds_;
    return fraction_ < other.fraction_;
}

bool Timestamp::isGreater(const Timestamp& other) const
{
    if (seconds_ != other.seconds_)
        return seconds_ > other.seconds_;
    return fraction_ > other.fraction_;
}

void Timestamp::setZero()
{
    seconds_ = 0;
    fraction_ = 0.0;
}
