// Ini files from untrusted bytes: loading never crashes, and what loads survives a save and a
// second load unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzDeviceRoot.h"
#include "source_vk/vkutils/SettingsStore.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/ini/IniFile.h"

namespace {

std::filesystem::path g_root;

// The settings store over the same bytes: every getter answers, and a store that read the file
// saves what reads back as its content.
void checkSettingsStore()
{
    SettingsStore store(u"\\store.ini");
    for (const int id : {1, 4, 2024, 2025, 2026, 2032, 2053, 2060}) {
        std::uint32_t u = 0;
        int i = 0;
        std::int64_t l = 0;
        double d = 0;
        CString s;
        store.getUInt(id, u, 1);
        store.tryGetUInt(id, u);
        store.getInt(id, i, 1);
        store.tryGetInt(id, i);
        store.getInt64(id, l, 1);
        store.tryGetInt64(id, l);
        store.getDouble(id, d, 1);
        store.tryGetDouble(id, d);
        store.getString(id, s, u"");
        store.tryGetString(id, s);
    }
    if (!store.load(CString()))
        return;
    store.save();
    IniSectionMap saved;
    if (!loadIniFile(u"\\store.ini", saved, nullptr) || !(saved == store.content()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : {"in.ini", "store.ini"})
        std::ofstream(g_root / name, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    checkSettingsStore();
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
