// Scripts name "\Host" like any other device folder: the test program lies outside the device
// root, where the device sees its own folder as "\Host", and a script never writes beside it.
#include <unistd.h>

#include "kxinstlogic/lua/ScriptTestSupport.h"

namespace {

TEST(ScriptSandbox, HostIsAFolderBelowTheRoot)
{
    ScriptDevice device;
    device.mkdir("Host");
    const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string planted = "kxlua-planted-" + std::to_string(::getpid());  // a name nobody else uses
    const std::vector<ScriptCase> cases = {
            {"io.open",
             "local f = io.open('\\\\Host\\\\" + planted + "', 'w') f:write('made') f:close() return 'ok'",
             {"ok"}},
            {"os.rename",
             "return tostring(os.rename('\\\\hOsT\\\\" + planted + "', '/HOST/" + planted + ".moved'))",
             {"true"}},
            {"io.output",
             "io.output('\\\\Host\\\\" + planted + ".out') io.write('written') io.close() return 'ok'",
             {"ok"}},
    };
    expectScriptResults(device, cases, true);
    bool besideProgram = false;
    for (const char* suffix : {"", ".moved", ".out"}) {
        besideProgram = besideProgram || std::filesystem::exists(programFolder / (planted + suffix));
        std::filesystem::remove(programFolder / (planted + suffix));
    }
    EXPECT_FALSE(besideProgram);
    EXPECT_EQ(device.read("Host/" + planted + ".moved"), "made");
    EXPECT_EQ(device.read("Host/" + planted + ".out"), "written");
}

}  // namespace
