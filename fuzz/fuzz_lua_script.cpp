// Project scripts as a hostile project could write them: any text runs through the script host
// with a bounded instruction count, a state capped at 64 MiB, and without the io and os
// libraries (they would write to the fuzzing device and start programs). The debug library stays
// as scripts get it. It must never crash the installer.
//
// The instruction count does not bound the library's own functions: a loop calling table.concat
// on a growing table does quadratic work in few instructions. A watchdog cancels each input after
// one second, as the run's cancel flag stops a script in the installer.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "FuzzDeviceRoot.h"
#include "platform/base/Utf8.h"
#include "source/kx/instlogic/lua/InstallerScript.h"

namespace {

const char16_t kPrelude[] = u"io = nil os = nil package.loaded.io = nil package.loaded.os = nil";

using WatchClock = std::chrono::steady_clock;

// Sets the cancel flag once the current input's deadline has passed. The thread runs until the
// fuzzing process ends.
class Watchdog {
public:
    Watchdog() { std::thread([this] { watch(); }).detach(); }

    const std::atomic<bool>* start(std::chrono::milliseconds allowed)
    {
        cancel_.store(false);
        deadline_.store((WatchClock::now() + allowed).time_since_epoch().count());
        return &cancel_;
    }

private:
    void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (WatchClock::now().time_since_epoch().count() > deadline_.load())
                cancel_.store(true);
        }
    }

    std::atomic<bool> cancel_ {false};
    std::atomic<WatchClock::rep> deadline_ {WatchClock::time_point::max().time_since_epoch().count()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const auto root = makeFuzzDeviceRootWithLog("kxfuzzlua");
    (void)root;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::u16string text;
    if (!platform::utf8ToUtf16(bytes, text)) {
        text.clear();
        for (unsigned char byte : bytes)
            text.push_back(byte);
    }
    static Watchdog watchdog;
    ScriptLimits limits;
    limits.cancel = watchdog.start(std::chrono::seconds(1));
    limits.instructionBudget = 200000;
    limits.memoryLimit = 64u << 20;
    // No device access: the class "Hal" and its objects are there, holding none.
    InstallerScript script(nullptr, ScriptDeviceAccesses {}, limits);
    if (!script.loadScript(kPrelude))
        return 0;
    if (script.loadScript(CString(std::move(text)))) {
        CString results[2];
        script.callFunction(nullptr, 0, nullptr, 2, results);
    }
    return 0;
}
