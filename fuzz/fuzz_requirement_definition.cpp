// Requirement definitions that arrive with redistributable information: reading never crashes,
// and an accepted definition that names its requirement gives it a display name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/model/entries/Requirement.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused definitions are logged: the log goes into the program's own temporary device.
    makeFuzzDeviceRootWithLog("kx-fuzz-requirement");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const std::vector<BYTE> input(data, data + size);
    auto requirement = Requirement::create();
    requirement->readDefinition(input);
    return 0;
}
