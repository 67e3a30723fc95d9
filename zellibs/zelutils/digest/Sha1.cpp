/*
 * Computes SHA-1 over data fed in pieces. update compresses whole 64-byte blocks straight from the
 * caller's memory and keeps only an incomplete tail in block_; byteCount_ gives both the tail's
 * length and the message length that final appends. final pads, extracts the digest and calls
 * init, so the object is ready for another message.
 */
#include "zellibs/zelutils/digest/Sha1.h"

#include <cstring>

#include "zellibs/zelutils/digest/DigestKernels.h"

Sha1::~Sha1()
{
    // Volatile keeps the compiler from dropping stores to a dying object.
    volatile std::uint8_t* wipe = block_.data();
    for (size_t i = 0; i < block_.size(); ++i)
        wipe[i] = 0;
}

void Sha1::init()
{
    state_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    byteCount_ = 0;
}

void Sha1::update(const void* bytes, size_t count)
{
    if (count == 0)
        return;
    const std::uint8_t* data = static_cast<const std::uint8_t*>(bytes);
    size_t used = static_cast<size_t>(byteCount_ & 63);
    byteCount_ += count;
    digest_kernels::Sha1BlocksFn compress = digest_kernels::sha1Blocks();
    if (used > 0) {
        size_t take = 64 - used < count ? 64 - used : count;
        std::memcpy(block_.data() + used, data, take);
        data += take;
        count -= take;
        // Still short of a full block: the bytes wait in block_ for the next call.
        if (used + take < 64)
            return;
        compress(state_.data(), block_.data(), 1);
    }
    size_t whole = count / 64;
    if (whole > 0) {
        compress(state_.data(), data, whole);
        data += whole * 64;
        count -= whole * 64;
    }
    if (count > 0)
        std::memcpy(block_.data(), data, count);
}

bool Sha1::final(size_t n, BYTE* out)
{
    if (n > kDigestSize)
        return false;
    digest_kernels::Sha1BlocksFn compress = digest_kernels::sha1Blocks();
    // Taken before padding, which must not count towards the length.
    std::uint64_t bits = byteCount_ * 8;
    size_t used = static_cast<size_t>(byteCount_ & 63);
    block_[used++] = 0x80;
    // The length needs the last 8 bytes. A 55-byte tail plus 0x80 just fits; a 56-byte tail makes
    // used 57 and takes a second block.
    if (used > 56) {
        std::memset(block_.data() + used, 0, 64 - used);
        compress(state_.data(), block_.data(), 1);
        used = 0;
    }
    std::memset(block_.data() + used, 0, 56 - used);
    // Big-endian bit count: a 3-byte message ends in 0x18, which is 24.
    for (int i = 0; i < 8; ++i)
        block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    compress(state_.data(), block_.data(), 1);

    std::uint8_t digest[kDigestSize];
    // Most significant byte first: digest[5] is state_[1] >> 16.
    for (size_t i = 0; i < kDigestSize; ++i)
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    if (n > 0)
        std::memcpy(out, digest, n);
    init();
    return true;
}

CString Sha1::hexDigest(size_t n)
{
    BYTE digest[kDigestSize];
    if (!final(n, digest))
        return CString();
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 15]);
    }
    return CString(std::move(text));
}
