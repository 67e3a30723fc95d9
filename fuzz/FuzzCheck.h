// A fuzz program's check: a broken promise ends the run at once, so the fuzzer keeps the input.
#pragma once

#include <cstdlib>

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
