// Registry trees from untrusted XML: reading never crashes or recurses without bound, and a tree
// that was read is written and read back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/model/registry/RegistryXmlWriter.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/xml/MemoryStream.h"

namespace {

std::vector<BYTE> documentOf(const RegistryRoot& root)
{
    std::vector<BYTE> bytes;
    MemoryStream stream(bytes, false);
    {
        XmlWriter writer(stream, true);
        writeRegistryXml(writer, root);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused documents are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-registry");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    auto root = std::make_shared<RegistryRoot>();
    if (!root->loadFromXml(input))
        return 0;
    const std::vector<BYTE> written = documentOf(*root);
    auto again = std::make_shared<RegistryRoot>();
    if (!again->loadFromXml(written) || documentOf(*again) != written)
        std::abort();
    return 0;
}
