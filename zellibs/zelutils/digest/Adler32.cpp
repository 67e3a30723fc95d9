/*
 * Keeps the two running Adler-32 sums between updates and leaves the arithmetic to the kernel that
 * adler32Update picks.
 */
#include "zellibs/zelutils/digest/Adler32.h"

#include "zellibs/zelutils/digest/DigestKernels.h"

void Adler32::init()
{
    first_ = 1;
    second_ = 0;
}

void Adler32::update(size_t count, const void* bytes)
{
    if (count == 0)
        return;
    digest_kernels::adler32Update()(&first_, &second_, static_cast<const std::uint8_t*>(bytes), count);
}

DWORD Adler32::final()
{
    // With no data this gives 0x00010000.
    DWORD check = first_ << 16 | second_;
    init();
    return check;
}
