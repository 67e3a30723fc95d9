// The reader of "InstalledLog.xml": any bytes must be read or refused without a crash, a leak or a
// runaway, and whatever it accepts writes out and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused documents are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-installed-log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstalledLog log;
    const std::vector<BYTE> bytes(data, data + size);
    if (log.parse(bytes)) {
        std::vector<BYTE> written;
        log.writeXml(written);
        InstalledLog again;
        if (!again.parse(written))
            std::abort();
    }
    return 0;
}
