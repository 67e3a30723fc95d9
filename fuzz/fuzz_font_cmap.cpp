// Character maps of fonts the device carries: a damaged 'cmap' table never makes the coverage
// test read outside its bytes. The input is a text length (one byte), the text's UTF-16 units,
// then the table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "source/kx/core/model/languages/FontCoverage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t units = data[0] % 16;
    if (size < 1 + units * 2)
        return 0;
    CString text;
    for (size_t i = 0; i < units; ++i)
        text += static_cast<WCHAR>(data[1 + i * 2] | (data[2 + i * 2] << 8));
    // A copy of exactly the table's size, so that any read past its end is caught.
    const std::vector<std::uint8_t> cmap(data + 1 + units * 2, data + size);
    cmapCoversText(cmap, text);
    return 0;
}
