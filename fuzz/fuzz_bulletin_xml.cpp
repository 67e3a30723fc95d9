// Update bulletins from the network: reading never crashes, and every query over what was read
// stays within the bulletin's lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/bulletin/BulletinXmlHandler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused bulletins are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-bulletin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    UpdateBulletin bulletin;
    // A failed parse keeps what it read: the queries must hold for that too.
    parseBulletinXml(bulletin, input, u"http://updates.invalid/product/bulletin.xml", true, size % 2 == 0);
    for (int i = 0; i < bulletin.getVersionCount(); ++i) {
        const BulletinVersion& version = *bulletin.getVersion(i);
        for (int platform = 0; platform < 4; ++platform) {
            int index = 0;
            bool exact = false;
            if (version.findInstaller(platform, platform % 3, PLATFORM_K7WINCE, index, exact))
                (void)version.getFullInstaller(index);
        }
        for (int id = 0; id < version.getLanguageIdCount(); ++id)
            (void)version.getLanguageId(id);
        for (int v = 0; v < version.getInstallerVariableCount(); ++v)
            (void)version.getInstallerVariable(v)->getName();
    }
    (void)bulletin.findVersionWithInstaller(1, 0, PLATFORM_ALL);
    (void)bulletin.findEmptyInstaller(PLATFORM_WM6);
    (void)bulletin.getInstallerLanguageUrl(1031);
    (void)bulletin.getInstallerVersionText();
    return 0;
}
