// Language file names found on a device, matched against a project's pattern: the match always
// ends. The input is the pattern and the file name, UTF-8, separated by a zero byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "zellibs/zelutils/text/TextEncoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-language-name");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos)
        return 0;
    LanguageTemplate languageTemplate;
    languageTemplate.setPattern(utf8ToCString(input.substr(0, split)));
    std::uint16_t languageId = 0;
    languageTemplate.matchFileName(utf8ToCString(input.substr(split + 1)), languageId);
    CString root, folder, file;
    splitPathTemplate(languageTemplate, root, folder, file);
    return 0;
}
