// Shared pieces of the crash and thread tests: a device whose log goes to "\logs", a real crash,
// and the log text that a test (or a child it forked) wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/Log.h"
#include "zelutils/fs/TestDevice.h"

class CrashTestDevice : public TestDevice {
public:
    CrashTestDevice()
    {
        makeFolder(u"\\logs");
        AppFolders::instance().setLogFolder(u"\\logs", 0);
    }

private:
    // A child forked by a death test writes its log where this process can read it.
    ScopedDeathTestStyle style_ {"fast"};
};

// A write to an address no program owns: a real access violation.
[[maybe_unused]] static void crashNow()
{
    static volatile std::uintptr_t address = 16;  // not a constant the compiler could reason about
    *reinterpret_cast<volatile int*>(address) = 1;
}
