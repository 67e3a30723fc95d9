// The block functions behind Sha1 and Adler32: a portable one for each, and one for processors
// with the matching instructions, chosen at run time. Internal to the digest classes and tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace digest_kernels {

// Compresses whole 64-byte blocks into the five state words.
using Sha1BlocksFn = void (*)(std::uint32_t* state, const std::uint8_t* data, size_t blocks);
// Adds data to the two Adler-32 sums; both are below 65521 before and after.
using Adler32Fn = void (*)(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);

void sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* data, size_t blocks);
void sha1BlocksShaExtensions(std::uint32_t* state, const std::uint8_t* data, size_t blocks);
void adler32Portable(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);
void adler32Avx2(std::uint32_t* first, std::uint32_t* second, const std::uint8_t* data, size_t length);

bool cpuHasShaExtensions();
bool cpuHasAvx2();

// The kernels in use: the fastest the processor runs, unless the portable ones are forced.
Sha1BlocksFn sha1Blocks();
Adler32Fn adler32Update();
void forcePortableKernels(bool force);

}  // namespace digest_kernels
