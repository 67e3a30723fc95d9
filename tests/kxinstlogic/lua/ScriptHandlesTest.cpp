// The handles a script opens: a cap on those open at once, closing what the script left open when
// its state closes, and a write beyond a file's end that must fit in the device's free space.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ResourceWatch.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/registry/Registry.h"

namespace {

TEST(ScriptHandles, ACapStopsOpensWithAScriptErrorAndLeavesNoDescriptorOpen)
{
    const struct {
        const char* name;
        const char* open;  // one open, as an expression
        bool ends;         // the script gets through its 3,000 opens (the cap is 256)
    } cases[] = {
            {"device files kept", "t[i] = HalOut.openFile('\\\\h.txt', true)", false},
            {"device files dropped", "HalOut.openFile('\\\\h.txt', true)", false},
            {"new device files kept", "t[i] = HalOut.openFile('\\\\new' .. i .. '.txt', false)", false},
            {"registry keys kept", "t[i] = HalOut.regCreateKey('HKEY_LOCAL_MACHINE', 'Software\\\\Kx', 'DEFAULT')", false},
            {"streams kept", "t[i] = io.open('\\\\h.txt')", false},
            {"temporary streams kept", "t[i] = io.tmpfile()", false},
            // Streams nothing refers to close when collected, so they never reach the cap.
            {"streams dropped", "io.open('\\\\h.txt')", true},
            {"device files closed again", "HalOut.closeFile(HalOut.openFile('\\\\h.txt', true))", true},
            {"streams closed again", "io.open('\\\\h.txt'):close()", true},
    };
    ScriptDevice device;
    device.write("h.txt", "hello");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = openFileDescriptors();
        const auto start = std::chrono::steady_clock::now();
        const auto results =
                device.run(std::string("function Main() local t = {} for i = 1, 3000 do ") + c.open + " end return 1 end");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        if (c.ends) {
            EXPECT_EQ(results, std::vector<std::string> {"1"});
        } else {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_NE(results[0].find("error: "), std::string::npos) << "the open past the cap is a script error";
            EXPECT_NE(results[0].find("too many open handles (256)"), std::string::npos) << results[0];
        }
        EXPECT_EQ(openFileDescriptors(), before);
    }
}

TEST(ScriptHandles, WhatAScriptLeavesOpenClosesWithIt)
{
    ScriptDevice device;
    ScriptLimits limits;
    auto host = device.script(limits);
    ASSERT_TRUE(host->loadScript(
            u"function Main()\n"
            "  HalOut.openFile('\\\\written.txt', false)\n"
            "  kept = io.open('\\\\stream.txt', 'w')\n"
            "  key = HalOut.regCreateKey('HKEY_LOCAL_MACHINE', 'Software\\\\Kx', 'DEFAULT')\n"
            "  return tostring(key)\n"
            "end"));
    CString keyText;
    ASSERT_TRUE(host->callFunction(nullptr, 0, nullptr, 1, &keyText)) << scriptNarrow(host->getErrorText());
    const std::string text = scriptNarrow(keyText);
    ASSERT_NE(text.find("0x"), std::string::npos) << text;
    const auto key = reinterpret_cast<HKEY>(std::strtoull(text.c_str() + text.find("0x"), nullptr, 16));

    const auto openAlone = [](const char16_t* path) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return error;
    };
    EXPECT_EQ(openAlone(u"\\written.txt"), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "the script holds it";
    host.reset();
    for (const char16_t* path : {u"\\written.txt", u"\\stream.txt"}) {
        SCOPED_TRACE(scriptNarrow(path));
        EXPECT_EQ(openAlone(path), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(DeleteFileW(path));
    }
    EXPECT_NE(RegCloseKey(key), ERROR_SUCCESS) << "the key closed with the script";
}

// The device fills the hole a write beyond the end leaves, where the host would keep it sparse:
// such a write must fit in the free space as the device counts it.
TEST(ScriptHandles, AWriteFarBeyondTheEndFailsAsOnAFullDevice)
{
    ScriptDevice device;
    ULARGE_INTEGER available {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\", &available, nullptr, nullptr));
    // Beyond the free space by half of it again: other test programs free gigabytes on the same
    // host while this one runs.
    const std::string beyond = std::to_string(available.QuadPart + available.QuadPart / 2 + (std::uint64_t(1) << 20));
    const auto results = device.run(
            "function Main()\n"
            "  local f = io.open('\\\\sparse.bin', 'wb')\n"
            "  local far = f:seek('set', " + beyond + ")\n"
            "  f:write('x')\n"
            "  local flushed, message = f:flush()\n"
            "  f:close()\n"
            "  local near = io.open('\\\\near.bin', 'wb')\n"
            "  near:seek('set', 4096)\n"
            "  near:write('x')\n"
            "  local nearFlushed = near:flush()\n"
            "  near:close()\n"
            "  return tostring(far), tostring(flushed), tostring(nearFlushed)\n"
            "end");
    EXPECT_EQ(results, (std::vector<std::string> {beyond, "nil", "true"}));
    EXPECT_EQ(std::filesystem::file_size(device.host("sparse.bin")), 0u);
    EXPECT_EQ(std::filesystem::file_size(device.host("near.bin")), 4097u);
}

}  // namespace
