// Project descriptions from untrusted XML: reading never crashes or recurses without bound, and a
// project that was read is written in both forms to documents that read back to the same model
// (compared field by field, so that a field the writer leaves out is seen even when the reader's
// default writes the same bytes again) and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "tests/kxcore/xml/ProjectModelText.h"

namespace {

void checkWrittenForm(const InstallData& project, bool shortForm)
{
    std::vector<BYTE> written;
    WriteInstallDataXml(project, written, shortForm);
    auto again = ProjectInstallData::create();
    if (!LoadInstallDataXml(*again, written, nullptr))
        std::abort();
    // Taken after the writing, which puts the content trees in order.
    if (projectModelText(*again, shortForm) != projectModelText(project, shortForm))
        std::abort();
    std::vector<BYTE> rewritten;
    WriteInstallDataXml(*again, rewritten, shortForm);
    if (rewritten != written)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused documents are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-install-data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    auto project = ProjectInstallData::create();
    if (!LoadInstallDataXml(*project, input, nullptr))
        return 0;
    checkWrittenForm(*project, false);
    checkWrittenForm(*project, true);
    return 0;
}
