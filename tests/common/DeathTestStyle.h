// The death-test style of GoogleTest is process-wide: a test that needs one sets it for its own
// lifetime with this object, which gives back the style before.
//  - "fast": the child is forked at the statement and shares what the test made so far;
//  - "threadsafe": the child runs the program again up to the statement, so it starts with
//    nothing made (no log, no caches).
#pragma once

#include <string>

#include <gtest/gtest.h>

class ScopedDeathTestStyle {
public:
    explicit ScopedDeathTestStyle(const char* style) : previous_(GTEST_FLAG_GET(death_test_style))
    {
        GTEST_FLAG_SET(death_test_style, style);
    }
    ~ScopedDeathTestStyle() { GTEST_FLAG_SET(death_test_style, previous_); }
    ScopedDeathTestStyle(const ScopedDeathTestStyle&) = delete;
    ScopedDeathTestStyle& operator=(const ScopedDeathTestStyle&) = delete;

private:
    std::string previous_;
};
