// The installer's command line, as another program or a user may pass it: parsing always ends,
// and parsing the same line twice gives the same options. The input is UTF-16LE text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDeviceRoot.h"
#include "source/kx/instlogic/controller/CommandLineOptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-command-line");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const CString line(text);
    InstallerOptions first, second;
    CString firstPayload, secondPayload;
    const bool firstResult = ParseOptions(line, first, firstPayload);
    const bool secondResult = ParseOptions(line, second, secondPayload);
    if (firstResult != secondResult || !(first == second) || firstPayload != secondPayload)
        std::abort();
    int position = 0;
    CString token;
    int previous = -1;
    while (NextCommandLineToken(line, position, token)) {
        if (position <= previous || position > line.GetLength())
            std::abort();
        previous = position;
    }
    return 0;
}
