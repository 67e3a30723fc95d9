// The response headers as the downloader reads them: the status check and the announced length.
// Neither reads past the text; an accepted status line begins with "HTTP", and a length is only
// ever found where the text names one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzDeviceRoot.h"
#include "source/kx/instlogic/download/HttpRequest.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused headers go to the trace: it is written into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-http-headers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The header text arrives one byte a unit, as the platform hands it over.
    std::u16string text(data, data + size);
    const CString headers(text);
    std::u16string lower = text;
    for (auto& c : lower)
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;

    if (parseForHttpResultOk(headers) && lower.rfind(u"http", 0) != 0)
        __builtin_trap();
    std::uint64_t length = 1;
    const bool found = findContentLength(headers, length);
    if (found != (lower.find(u"content-length:") != std::u16string::npos))
        __builtin_trap();
    if (!found && length != 0)
        __builtin_trap();
    return 0;
}
