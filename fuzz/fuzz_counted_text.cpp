// Reads counted texts from arbitrary bytes until the stream is used up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zellibs/zelutils/xml/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    MemoryStream stream(bytes, true);
    CString text;
    size_t total = 0;
    while (readCountedText(stream, text))
        total += text.str().size();
    if (total > size / 2)
        __builtin_trap();  // a text never holds more units than the bytes it came from
    return 0;
}
