// The readers of an earlier CAB installation's file lists (".unload" files and provisioning
// documents): any bytes must be read without a crash, a leak or a runaway, and every name taken
// must be an absolute device path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/maintenance/CabFileLists.h"

namespace {

bool allAbsolute(const std::vector<CString>& files)
{
    for (const CString& file : files) {
        if (file.IsEmpty() || (file[0] != u'\\' && file[0] != u'/'))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-cab-file-lists");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto hal = std::make_shared<LocalHal>();
    const CString path = u"\\list.dat";
    if (!writeWholeFile(hal, std::vector<std::uint8_t>(data, data + size), path))
        std::abort();
    std::vector<CString> files = readUnloadFileList(hal, path);
    readProvisioningFileList(hal, path, files);
    if (!allAbsolute(files))
        std::abort();
    return 0;
}
