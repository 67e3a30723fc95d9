// The choice of the block functions behind Sha1 and Adler32: the one for processors with the
// matching instructions when the processor has them, else the portable one. Internal to the
// digest classes and tests.
#pragma once

#include "zellibs/zelutils/digest/Adler32Kernels.h"
#include "zellibs/zelutils/digest/Sha1Kernels.h"

namespace digest_kernels {

bool cpuHasShaExtensions();
bool cpuHasAvx2();

// The kernels in use: the fastest the processor runs, unless the portable ones are forced.
Sha1BlocksFn sha1Blocks();
Adler32Fn adler32Update();
void forcePortableKernels(bool force);

}  // namespace digest_kernels
