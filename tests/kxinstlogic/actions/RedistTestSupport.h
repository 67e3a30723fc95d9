// Redistributables in a test payload: their descriptions and check scripts, packed as the
// payload's description package.
#pragma once

#include <string>
#include <vector>

#include "kxinstlogic/actions/ActionTestSupport.h"

// Every controller platform: whichever the emulated device is.
inline const char* kRedistDevices = "Wm6,Ha1Jw1,Vr500k,K7WinCE,QLWB,Mx71,QLWC";

struct RedistSpec {
    std::u16string name;
    std::string description;  // the body of "RedistInfo.xml"
    std::string check;        // Lua text of "Check.lua"
};

inline std::string redistDescription(const std::string& name, const std::string& platforms,
                                     const std::string& children = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Redistributable Name=\"" + name + "\" FullName=\"" + name +
           " runtime\" ShortName=\"" + name + "\" TargetPlatforms=\"" + platforms + "\">" + children +
           "</Redistributable>\n";
}

inline std::string checkReturning(const std::string& code)
{
    return "function check() return " + code + ", 'message of " + code + "' end";
}

// The description package: "Redistributables" holding one folder per record.
inline std::string infoPackage(const std::vector<RedistSpec>& specs)
{
    StreamWriter writer;
    writer.folder(u"Redistributables", static_cast<std::uint32_t>(specs.size()));
    for (const RedistSpec& spec : specs) {
        writer.folder(spec.name, 2);
        writer.file(u"RedistInfo.xml", spec.description);
        writer.file(u"Check.lua", utf16Bytes(spec.check));
    }
    return writer.finish();
}
