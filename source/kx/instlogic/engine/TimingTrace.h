// With the option take_times the run keeps how fast it copied each file and how its remaining-time
// estimate developed, and writes both to "times.csv" and "etr.csv" in the log folder at the end of
// the installation. The lists are process-wide and only grow; a second run adds to them.
#pragma once

#include <cstdint>

constexpr std::uint32_t REMAINING_TIME_UNKNOWN = 0xFFFFFFFFu;

// Switches the trace on for the rest of the process; returns its argument.
int enableTimingTrace(int value);
bool isTimingTraceEnabled();
// Kept only while the trace is on. Ticks are the system's millisecond ticks.
void recordCopySample(std::uint32_t startTick, std::uint32_t endTick, std::uint64_t bytes);
void recordEstimateSample(std::uint32_t tick, std::int32_t seconds);
// Unknown stays unknown; 0 shows 5, up to 59 the next multiple of 5, from 60 on the next whole
// minute. A minute past the 32-bit range gives the last whole minute below it (4294967280).
std::uint32_t roundRemainingSeconds(std::uint32_t seconds);
// When the trace is on: "times.csv", then "etr.csv", each replacing an older one. A file that
// cannot be written is left out silently.
void writeTimingFiles();
// Empties both lists (the switch stays as it is), so that a test sees only its own samples.
void resetTimingTraceForTests();
