#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "platform/os/device/DeviceRoot.h"

namespace {

using Strings = std::vector<std::string>;

// Every function of the standard libraries that names a file reaches device paths under the root
// and nothing of the host.
TEST(ScriptSandbox, FileNamesAreDevicePaths)
{
    ScriptDevice device;
    device.write("etc/passwd", "device passwd\n");
    device.write("Data/lines.txt", "one\ntwo\n");
    device.write("Data/chunk.lua", "return 'from the device', ...");
    const std::vector<ScriptCase> cases = {
            {"io.open of a host absolute path",
             "local f = io.open('/etc/passwd') local t = f:read('a') f:close() return t",
             {"device passwd\n"}},
            {"io.open leaving the root",
             "local f, msg, code = io.open('../kxlua-escape', 'w') return tostring(f), msg, code",
             {"nil", "../kxlua-escape: device error 5", "5"}},
            {"io.open with a drive", "return select(3, io.open('C:\\\\Windows\\\\x'))", {"5"}},
            {"io.open of a missing file", "local f, msg = io.open('\\\\Data\\\\absent') return tostring(f)", {"nil"}},
            {"io.open with a bad mode", "return tostring((pcall(io.open, '\\\\Data\\\\lines.txt', 'rw')))", {"false"}},
            {"io.open writes under the root",
             "local f = io.open('/Data/new.txt', 'w') f:write('made') f:close() return 'ok'",
             {"ok"}},
            {"io.open appends at the end whatever the position",
             "local f = io.open('/Data/log.txt', 'a+') f:write('one') f:seek('set', 0) f:write('two')"
             " f:seek('set', 0) local t = f:read('a') f:close() return t",
             {"onetwo"}},
            {"io.open updates in place",
             "local f = io.open('/Data/log.txt', 'r+') f:seek('set', 3) f:write('TWO') f:seek('set', 0)"
             " local t = f:read('a') f:close() return t",
             {"oneTWO"}},
            {"io.open of a folder", "return select(3, io.open('\\\\Data'))", {"5"}},
            {"io.tmpfile is a device file, gone when closed",
             "local f = io.tmpfile() f:write('scratch') f:seek('set', 0)"
             " local t = f:read('a') f:close() return t",
             {"scratch"}},
            {"os.getenv answers as the device does",
             "return tostring(os.getenv('PATH')), tostring(os.getenv('HOME'))",
             {"nil", "nil"}},
            {"io.lines by name",
             "local t = {} for l in io.lines('\\\\Data\\\\lines.txt') do t[#t + 1] = l end return table.concat(t, ',')",
             {"one,two"}},
            {"io.lines leaving the root", "return tostring((pcall(io.lines, '../../etc/passwd')))", {"false"}},
            {"io.input and io.read", "io.input('/etc/passwd') return io.read('l')", {"device passwd"}},
            {"io.output and io.write", "io.output('/Data/out.txt') io.write('written') io.close() return 'ok'", {"ok"}},
            {"io.input leaving the root",
             "return select(2, pcall(io.input, '../y')):match('cannot open file') ~= nil and 'refused'",
             {"refused"}},
            {"os.rename and os.remove",
             "local a = os.rename('/Data/lines.txt', '/Data/moved.txt') local b = os.remove('/Data/chunk2.lua')"
             " return tostring(a), tostring(b)",
             {"true", "nil"}},
            {"os.remove leaving the root", "return select(3, os.remove('../victim'))", {"5"}},
            {"os.tmpname in the device's temporary folder",
             "return (os.tmpname():match('^\\\\Temp\\\\lua_') and 'temp')",
             {"temp"}},
            {"dofile and loadfile",
             "return dofile('/Data/chunk.lua'), (loadfile('\\\\Data\\\\chunk.lua'))(nil, 'arg')",
             {"from the device", "from the device", "", "arg"}},
            {"loadfile leaving the root",
             "local f, msg = loadfile('../chunk.lua') return tostring(f), msg",
             {"nil", "cannot open ../chunk.lua (device error 5)"}},
            {"no shell", "return tostring(os.execute())", {"false"}},
            {"os.execute of a missing device program",
             "return select(3, os.execute('\\\\Windows\\\\absent.exe'))",
             {"3"}},
            {"io.popen", "return (select(2, pcall(io.popen, 'ls')))", {"'popen' not supported"}},
            {"package.loadlib",
             "return (select(2, package.loadlib('/lib/x86_64-linux-gnu/libc.so.6', 'puts')))",
             {"loading host libraries is not supported"}},
            {"require reads no host file",
             "package.path = '/etc/?' return tostring(pcall(require, 'passwd'))",
             {"false"}},
    };
    expectScriptResults(device, cases, true);
    EXPECT_EQ(device.read("Data/new.txt"), "made");
    EXPECT_EQ(device.read("Data/out.txt"), "written");
    EXPECT_EQ(device.read("Data/moved.txt"), "one\ntwo\n");
    EXPECT_FALSE(device.exists("Data/lines.txt"));
    EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "kxlua-escape"));
    // os.tmpname's file stays; io.tmpfile's is gone with its stream.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host("Temp")), {}), 1);
}

// io.tmpfile's file is a device file in the device's temporary folder, removed when it is closed.
TEST(ScriptSandbox, TmpfileLivesInTheDevicesTemporaryFolder)
{
    ScriptDevice device;
    auto host = device.script();
    auto temporaryFiles = [&device] {
        std::vector<std::string> contents;
        if (device.exists("Temp"))
            for (const auto& entry : std::filesystem::directory_iterator(device.host("Temp")))
                contents.push_back(TempDeviceRoot::readHost(entry.path()));
        return contents;
    };
    ASSERT_TRUE(host->loadScript(u"scratch = io.tmpfile() scratch:write('scratch') scratch:flush()"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>({"scratch"}));
    ASSERT_TRUE(host->loadScript(u"scratch:close()"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>());
}

// Scripts log with traceback and getinfo; what reaches the interpreter's internals is gone.
TEST(ScriptSandbox, DebugKeepsWhatScriptsLogWith)
{
    ScriptDevice device;
    const std::vector<ScriptCase> cases = {
            {"getinfo counts levels from the script",
             "local function probe() return debug.getinfo(1, 'nSl') end local i = probe()"
             " return i.name, i.what, i.currentline, tostring(i.func)",
             {"probe", "Lua", "1", "nil"}},
            {"getinfo of a function",
             "return debug.getinfo(print).what, tostring(debug.getinfo(print, 'f').func)",
             {"C", "nil"}},
            {"traceback",
             "return (debug.traceback('here', 1):match('^here\\nstack traceback:'))",
             {"here\nstack traceback:"}},
            {"what goes",
             "local gone = {} for _, name in ipairs({'debug', 'gethook', 'getlocal', 'getmetatable', 'getregistry',"
             " 'getupvalue', 'getuservalue', 'sethook', 'setlocal', 'setmetatable', 'setupvalue', 'setuservalue',"
             " 'upvalueid', 'upvaluejoin'}) do if debug[name] == nil then gone[#gone + 1] = name end end"
             " return #gone",
             {"14"}},
    };
    expectScriptResults(device, cases, true);
}

// "\Host" (the program's own folder) is not the device's: no file call of a script reaches it.
TEST(ScriptSandbox, TheProgramsHostFolderIsOutOfReach)
{
    ScriptDevice device;
    device.write("Data/mine.txt", "device");
    const std::filesystem::path folder = platform::hostProgramFolder();
    ASSERT_FALSE(folder.empty()) << "the test program lies outside the device root";
    // Names of this process only: test programs run side by side in one folder.
    const std::string tag = "kxlua-" + std::to_string(getpid()) + "-";
    const std::filesystem::path sentinel = folder / (tag + "sentinel.txt");
    std::ofstream(sentinel, std::ios::binary) << "host";
    std::vector<ScriptCase> cases = {
            {"io.open creating", "return tostring(io.open(H .. 'made.txt', 'w'))", {"nil"}},
            {"io.open reading", "return tostring(io.open(H .. 'sentinel.txt'))", {"nil"}},
            {"io.open appending", "return tostring(io.open(H .. 'sentinel.txt', 'a'))", {"nil"}},
            {"io.lines", "return tostring((pcall(io.lines, H .. 'sentinel.txt')))", {"false"}},
            {"io.input", "return tostring((pcall(io.input, H .. 'sentinel.txt')))", {"false"}},
            {"io.output", "return tostring((pcall(io.output, H .. 'out.txt')))", {"false"}},
            {"os.rename into it", "return tostring(os.rename('\\\\Data\\\\mine.txt', H .. 'moved.txt'))", {"nil"}},
            {"os.rename out of it",
             "return tostring(os.rename(H .. 'sentinel.txt', '\\\\Data\\\\taken.txt'))",
             {"nil"}},
            {"os.remove", "return tostring(os.remove(H .. 'sentinel.txt'))", {"nil"}},
            {"dofile", "return tostring((pcall(dofile, H .. 'sentinel.txt')))", {"false"}},
    };
    for (ScriptCase& c : cases)
        c.script = "local H = '\\\\Host\\\\" + tag + "' " + c.script;
    expectScriptResults(device, cases, true);
    EXPECT_EQ(TempDeviceRoot::readHost(sentinel), "host");
    for (const char* name : {"made.txt", "out.txt", "moved.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / (tag + name))) << name;
        std::filesystem::remove(folder / (tag + name));
    }
    std::filesystem::remove(sentinel);
    EXPECT_EQ(device.read("Data/mine.txt"), "device");
    EXPECT_FALSE(device.exists("Data/taken.txt"));
}

// A link swapped in while scripts open files: the file opened is the one the device resolved,
// never a file outside the root that the link pointed to a moment later.
TEST(ScriptSandbox, IoOpensWhatTheDeviceResolvedWhileALinkIsSwapped)
{
    ScriptDevice device;
    device.write("inside/f.txt", "inside");
    const std::filesystem::path outside = device.root().parent_path() / (device.root().filename().string() + "-out");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "f.txt", std::ios::binary) << "outside";
    std::filesystem::create_directory_symlink("inside", device.host("Data"));
    std::atomic<bool> stop {false};
    std::thread swapper([&] {
        for (bool in = false; !stop; in = !in) {
            std::error_code ignored;
            const std::filesystem::path next = device.host("Data.next");
            std::filesystem::remove(next, ignored);
            std::filesystem::create_directory_symlink(in ? std::filesystem::path("inside") : outside, next, ignored);
            std::filesystem::rename(next, device.host("Data"), ignored);
        }
    });
    const auto results = device.run(mainScript(
            "local seen = 0 "
            "for i = 1, 3000 do "
            "  local f = io.open('\\\\Data\\\\f.txt') "
            "  if f then local t = f:read('a') f:close() if t ~= 'inside' then return 'read ' .. t end seen = seen + 1 "
            "end "
            "  local w = io.open('\\\\Data\\\\w' .. (i % 10) .. '.txt', 'w') if w then w:close() end "
            "  local ok, lines = pcall(io.lines, '\\\\Data\\\\f.txt') "
            "  for l in ok and lines or function() end do if l ~= 'inside' then return 'lines ' .. l end end "
            "end "
            "return seen > 0 and 'inside only' or 'never opened'"));
    stop = true;
    swapper.join();
    EXPECT_EQ(results, std::vector<std::string>({"inside only"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>({"f.txt"})) << "files created outside the root";
    std::filesystem::remove_all(outside);
}

}  // namespace
