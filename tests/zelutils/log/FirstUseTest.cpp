// The process log and the module cache are made once, even when several threads reach them first
// at the same moment. Driven in a child process, which starts with neither made.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/LoadedModule.h"
#include "zellibs/zelutils/log/Log.h"
#include "zelutils/fs/TestDevice.h"

namespace {

constexpr int kThreads = 8;

size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Runs in the child: every thread waits for the others, then writes a line and loads a module.
int raceFirstUse()
{
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    std::atomic<int> waiting {kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&waiting, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            LogPrintf(u"racer %d", i);
            loadModule(u"coredll.dll", true);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return moduleReferenceCount(u"coredll.dll") == kThreads ? 0 : 1;
}

}  // namespace

TEST(FirstUse, ThreadsRacingToTheLogAndModuleCacheMakeEachOnce)
{
    ScopedDeathTestStyle style("threadsafe");
    const char* shared = std::getenv("KX_TEST_FIRST_USE_ROOT");
    std::unique_ptr<TestDevice> device;
    if (shared) {
        setenv("KX_DEVICE_ROOT", shared, 1);
        platform::resetDeviceRootForTests();
    } else {
        device = std::make_unique<TestDevice>();
        setenv("KX_TEST_FIRST_USE_ROOT", device->root().c_str(), 1);
    }
    EXPECT_EXIT(std::exit(raceFirstUse()), ::testing::ExitedWithCode(0), "");
    unsetenv("KX_TEST_FIRST_USE_ROOT");
    if (!device)
        return;
    const auto logs = device->root() / "logs";
    EXPECT_FALSE(std::filesystem::exists(logs / "zelutils_tests2.log.txt")) << "a second log file was opened";
    EXPECT_EQ(TestDevice::readHost(logs / "zelutils_tests.seq.ini"), "1");
    const std::string log = TestDevice::readHost(logs / "zelutils_tests1.log.txt");
    EXPECT_EQ(countOf(log, "\xEF\xBB\xBF"), 1u);
    EXPECT_EQ(countOf(log, " started on "), 1u);
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(countOf(log, "racer " + std::to_string(i) + "\r\n"), 1u) << i;
    EXPECT_EQ(countOf(log, "load coredll.dll "), 1u) << "the module was loaded once and then found in the cache";
    EXPECT_EQ(countOf(log, "Logging finished"), 1u);
}
