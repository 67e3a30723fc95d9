// The SHA-1 block functions behind Sha1: the portable rounds and the same rounds with the
// processor's SHA instructions. Internal to the digest classes and tests; DigestKernels.h chooses
// between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace digest_kernels {

// Compresses whole 64-byte blocks into the five state words.
using Sha1BlocksFn = void (*)(std::uint32_t* state, const std::uint8_t* data, size_t blocks);

void sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* data, size_t blocks);
void sha1BlocksShaExtensions(std::uint32_t* state, const std::uint8_t* data, size_t blocks);

}  // namespace digest_kernels
