#include "kxinstlogic/lua/ScriptTestSupport.h"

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
            {"io.open with a bad mode", "return (pcall(io.open, '\\\\Data\\\\lines.txt', 'rw'))", {""}},
            {"io.open writes under the root",
             "local f = io.open('/Data/new.txt', 'w') f:write('made') f:close() return 'ok'",
             {"ok"}},
            {"io.lines by name",
             "local t = {} for l in io.lines('\\\\Data\\\\lines.txt') do t[#t + 1] = l end return table.concat(t, ',')",
             {"one,two"}},
            {"io.lines leaving the root", "return (pcall(io.lines, '../../etc/passwd'))", {""}},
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
}

}  // namespace
