// Feeds arbitrary bytes to the licence text decoder, directly and through the text sink in
// pieces. UTF-16 with a mark gives one unit per two bytes after it, the same from both byte
// orders; other bytes never give more units than bytes; the sink gives what one call gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "source/kx/instlogic/pages/TextEntrySink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    CString text = u"untouched";
    decodeText(bytes, text);
    if (bytes.empty()) {
        check(text == u"untouched");
        return 0;
    }
    const bool little = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool big = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    // FF FE 00 00 is the UTF-32 mark, which is no UTF-16 mark.
    const bool zeroFirstUnit = size >= 4 && data[2] == 0 && data[3] == 0;
    if (big || (little && !zeroFirstUnit)) {
        check(static_cast<size_t>(text.GetLength()) == (size - 2) / 2);
        if (!zeroFirstUnit) {
            // The same units in the other byte order decode to the same text.
            std::vector<std::uint8_t> swapped(bytes);
            for (size_t i = 0; i + 1 < swapped.size(); i += 2)
                std::swap(swapped[i], swapped[i + 1]);
            CString again;
            decodeText(swapped, again);
            check(again == text);
        }
    } else {
        check(static_cast<size_t>(text.GetLength()) <= size);
    }

    // The sink, fed in pieces whose sizes come from the input, decodes to the same text.
    CString collected;
    TextEntrySink sink(collected);
    sink.begin(size);
    for (size_t at = 0; at < size;) {
        const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 97);
        check(sink.write(static_cast<DWORD>(piece), data + at));
        at += piece;
    }
    check(sink.end());
    check(collected == text);
    check(!sink.write(1, data));
    return 0;
}
