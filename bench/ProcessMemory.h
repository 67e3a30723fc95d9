// The process's own memory figures, for the benchmarks that show a peak does not grow with the
// input's size.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A "VmRSS:" or "VmHWM:" line of /proc/self/status (the resident memory now and at its peak
// since the last reset), in KiB; -1 when there is none.
inline long statusKib(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}
