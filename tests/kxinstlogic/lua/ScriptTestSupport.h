// A device root with one local device access that scripts may name, and an installer script
// over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/lua/HalAccessLuaWrapper.h"
#include "source/kx/instlogic/lua/InstallerScript.h"

inline CString scriptText(const std::string& utf8)
{
    std::u16string out;
    platform::utf8ToUtf16(utf8, out);
    return CString(out);
}

inline std::string scriptNarrow(const CString& text)
{
    return platform::utf16ToUtf8Lossy(text.str());
}

// A UTF-16LE fixture file with its byte-order mark, as UTF-8 text (for luac5.3).
inline std::string utf16FixtureAsUtf8(const char* path)
{
    const std::string bytes = TempDeviceRoot::readHost(path);
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return platform::utf16ToUtf8Lossy(units);
}

// A script whose Main runs the body.
inline std::string mainScript(const std::string& body)
{
    return "function Main() " + body + " end";
}

class ScriptDevice : public TempDeviceRoot {
public:
    ScriptDevice() : TempDeviceRoot("kxlua"), hal(std::make_shared<LocalHal>())
    {
        registerScriptDeviceAccess(hal.get());
    }
    ~ScriptDevice() override { unregisterScriptDeviceAccess(hal.get()); }

    ScriptDeviceAccesses accesses() const { return {hal.get(), hal.get(), hal.get(), hal.get()}; }
    std::unique_ptr<InstallerScript> script(const ScriptLimits& limits = {}) const
    {
        return std::make_unique<InstallerScript>(&controller, accesses(), limits);
    }
    // Loads the text and calls Main; the texts Main returned (up to `count`), or the error text
    // prefixed with "error: ".
    std::vector<std::string> run(const std::string& text, int count = 8) const
    {
        auto host = script();
        std::vector<CString> results(static_cast<size_t>(count), CString(u"<none>"));
        if (!host->loadScript(scriptText(text)) || !host->callFunction(nullptr, 0, nullptr, count, results.data()))
            return {"error: " + scriptNarrow(host->getErrorText())};
        std::vector<std::string> out;
        for (const CString& result : results)
            if (result != CString(u"<none>"))
                out.push_back(scriptNarrow(result));
        return out;
    }

    std::shared_ptr<LocalHal> hal;
    mutable int controller = 0;  // what scripts see as InstallerController
};

// One script and the texts its Main returns, as ScriptDevice::run gives them.
struct ScriptCase {
    const char* name;
    std::string script;
    std::vector<std::string> results;
};

// Runs every case on the device; with `wrapInMain` each script is the body of Main.
inline void expectScriptResults(const ScriptDevice& device, const std::vector<ScriptCase>& cases, bool wrapInMain)
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device.run(wrapInMain ? mainScript(c.script) : c.script), c.results);
    }
}
