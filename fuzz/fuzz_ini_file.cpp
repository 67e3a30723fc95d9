// Ini files from untrusted bytes: loading never crashes, and what loads survives a save and a
// second load unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzDeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/ini/IniFile.h"

namespace {

std::filesystem::path g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_root / "in.ini", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    IniSectionMap map;
    TextFileFormat format = TEXT_FILE_OTHER;
    if (!loadIniFile(u"\\in.ini", map, &format))
        return 0;
    // A save may refuse text its format cannot hold (bytes the ANSI page does not define are read
    // as U+FFFD); what it writes must read back the same.
    if (!saveIniFile(u"\\out.ini", map, format))
        return 0;
    IniSectionMap again;
    TextFileFormat againFormat = TEXT_FILE_OTHER;
    if (!loadIniFile(u"\\out.ini", again, &againFormat) || !(again == map) || againFormat != format)
        std::abort();
    return 0;
}
