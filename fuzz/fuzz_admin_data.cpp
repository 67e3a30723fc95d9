// Administrative data files ("PreviousSettings.xml", use_config files): reading never crashes, and
// whatever was accepted is written again into a file that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/controller/AdminData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused files are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-admin-data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    static const std::shared_ptr<HalInterface> hal = std::make_shared<LocalHal>();
    AdminData read(hal);
    if (!read.parse(input))
        return 0;
    for (int i = 0; i < read.getFeatureCount(); ++i)
        (void)read.getFeature(i);
    std::vector<BYTE> written;
    read.writeXml(written);
    AdminData again(hal);
    if (!again.parse(written) || again.getFeatureCount() != read.getFeatureCount() ||
        again.getLanguage() != read.getLanguage() || again.count() != read.count())
        std::abort();
    return 0;
}
