// Packed update bulletins as the live-update location serves them: checking the digest trailer
// and decoding the LZMA data never crash, and a refused bulletin is left as it arrived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refusals are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-packed-bulletin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::vector<std::uint8_t> received = bytes;
    // The first byte chooses the location's kind, so that the raw form is fuzzed too.
    const bool xml = size > 0 && data[0] == '<';
    const CString location = xml ? u"http://updates.invalid/p/bulletin.xml" : u"http://updates.invalid/p/bulletin.kxb";
    const bool accepted = PagePrerequisitesLogic::verifyBulletin(location, bytes);
    if (!accepted && bytes != received)
        std::abort();
    if (xml && (!accepted || bytes != received))
        std::abort();
    return 0;
}
