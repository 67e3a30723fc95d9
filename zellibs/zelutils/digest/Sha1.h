// SHA-1 digests of files, downloads and the update information. Data may be fed in pieces of any
// size; digests are exchanged as upper-case hexadecimal text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class Sha1 {
public:
    static constexpr size_t kDigestSize = 20;

    Sha1() { init(); }
    ~Sha1();

    void init();
    void update(const void* bytes, size_t count);
    // Finishes the digest, copies its first n bytes to out and starts over. False, with neither
    // out nor the digest touched, when n is larger than the digest.
    bool final(size_t n, BYTE* out);
    // Finishes the digest as final does: its first n bytes as 2n upper-case hexadecimal digits,
    // high nibble first; empty when n is larger than the digest.
    CString hexDigest(size_t n);

private:
    std::array<std::uint32_t, 5> state_;
    std::uint64_t byteCount_ = 0;
    std::array<std::uint8_t, 64> block_;
};
