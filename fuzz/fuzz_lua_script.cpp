// Project scripts as a hostile project could write them: any text runs through the script host
// with a bounded instruction count, a state capped at 64 MiB, and without the io, os and debug
// libraries (debug.sethook would lift the bound). It must never crash the installer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzDeviceRoot.h"
#include "platform/base/Utf8.h"
#include "source/kx/instlogic/lua/InstallerScript.h"

namespace {

const char16_t kPrelude[] = u"io = nil os = nil debug = nil "
                            u"package.loaded.io = nil package.loaded.os = nil package.loaded.debug = nil";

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
    ScriptLimits limits;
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
