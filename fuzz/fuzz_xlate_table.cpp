// Language files from untrusted bytes: loading and lookups never crash or read outside the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzDeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/text/XlateTable.h"

namespace {

std::filesystem::path g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-xlate");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_root / "in.lng", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    XlateTable table;
    bool loaded = table.load(u"\\in.lng");
    if (loaded != !table.entries().empty())
        std::abort();
    // Every entry is found again by its own source text (line breaks written as in the file).
    for (const auto& entry : table.entries()) {
        if (entry.source.empty() || entry.translation.empty())
            std::abort();
        std::u16string source(entry.source);
        if (source.find(u'\r') == std::u16string::npos && source.find(u'\n') == std::u16string::npos &&
            source.find(u'\0') == std::u16string::npos && table.translate(source.c_str()).IsEmpty())
            std::abort();
    }
    table.translate(u"Open");
    table.translate(u"a\r\nb@@c");
    return 0;
}
