// "_config.xml" from an installed product, which anyone may have edited: reading never crashes,
// and a record that was read writes a document that reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/instlogic/registration/InstallerConfigFile.h"
#include "zellibs/zelutils/xml/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused documents are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-config-file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    InstallerConfigFile file;
    if (!file.read(input))
        return 0;
    std::vector<BYTE> written;
    {
        MemoryStream stream(written, false);
        if (!file.write(stream))
            return 0;  // no language read, or a theme that is not written
    }
    InstallerConfigFile again;
    if (!again.read(written) || again.getLanguage() != file.getLanguage() || again.getTheme() != file.getTheme())
        std::abort();
    return 0;
}
