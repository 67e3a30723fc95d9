// The Adler-32 block functions behind Adler32: a portable loop and one for processors with AVX2.
// Internal to the digest classes and tests; DigestKernels.h chooses between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace digest_kernels {

// Adds data to the two Adler-32 sums; both are below 65521 before and after.
using Adler32Fn = void (*)(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);

void adler32Portable(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);
void adler32Avx2(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);

}  // namespace digest_kernels
