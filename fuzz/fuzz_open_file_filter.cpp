// The open-file dialog's filter description with a typed name: every piece parses into a name
// and a pattern, and the name with the default extension is the name itself or the name followed
// by the first extension, whatever the description and the name hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source_vk/vkUiUtils/openfile/FileDialogPaths.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-filter");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    // The description, a zero unit, then the typed name.
    const size_t zero = text.find(u'\0');
    const CString description(std::u16string(text.substr(0, zero)));
    const CString name(zero == std::u16string::npos ? std::u16string() : text.substr(zero + 1));

    std::vector<CString> names;
    std::vector<CString> patterns;
    parseFilterDescription(description, names, patterns);
    if (names.size() != patterns.size())
        std::abort();
    for (const CString& pattern : patterns) {
        const CString extensions = defaultExtensionOf(pattern);
        const CString extended = appendDefaultExtension(name, extensions);
        if (extended == name)
            continue;
        const int firstEnd = extensions.Find(u';');
        const CString first = firstEnd >= 0 ? extensions.Left(firstEnd) : extensions;
        if (extended != name + first)
            std::abort();
    }
    return 0;
}
