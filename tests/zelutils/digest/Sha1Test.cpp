/*
 * Checks the SHA-1 class and its block kernels against standard vectors, against the sha1sum
 * program and against each other. digestOf feeds an input whole or in pieces and returns the hex
 * digest, which narrow turns into a std::string for comparison. Inputs for sha1sum are written to
 * files by DigestPeerFolder, and its output comes back in the order of the command line. The
 * switch that forces the portable kernels is global, so it has to be turned off again after use.
 */
#include "zellibs/zelutils/digest/Sha1.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "zellibs/zelutils/digest/DigestKernels.h"
#include "zelutils/digest/DigestPeer.h"

namespace {

// Each UTF-16 unit is cut down to one char, which is enough for hex digits but would garble text
// outside ASCII.
std::string narrow(const CString& text)
{
    return std::string(text.str().begin(), text.str().end());
}

std::string digestOf(const std::vector<unsigned char>& bytes, size_t piece = 0)
{
    Sha1 sha;
    if (piece == 0) {
        sha.update(bytes.data(), bytes.size());
    } else {
        for (size_t at = 0; at < bytes.size(); at += piece)
            sha.update(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return narrow(sha.hexDigest(20));
}

TEST(Sha1, StandardVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
            {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
            {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
            {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digestOf(bytesOf(c.input)), c.digest);
}

TEST(Sha1, AgreesWithSha1sumWholeAndInPieces)
{
    // The sizes sit around the padding limit. 55 bytes plus the 0x80 byte and the 8-byte length
    // fill one block of 64 exactly, while 56 bytes need a second block. Pieces such as 7, 65 and
    // 4099 do not divide 64, so a partial block has to be carried over between calls.
    struct Case {
        size_t size;
        size_t piece;  // 0: one call
    } cases[] = {
            {0, 0},
            {55, 0},
            {56, 0},
            {63, 0},
            {64, 0},
            {65, 0},
            {119, 7},
            {1 << 20, 0},
            {1 << 20, 4099},
            {1 << 20, 1},
            {(1 << 20) + 13, 65},
    };
    DigestPeerFolder folder;
    std::vector<std::string> command = {"sha1sum"};
    std::vector<std::vector<unsigned char>> inputs;
    for (const Case& c : cases) {
        // The size is also the seed, so cases of equal size hash the same bytes and differ only in
        // how they are fed.
        inputs.push_back(randomBytes(c.size, static_cast<unsigned>(c.size)));
        command.push_back(folder.add(inputs.back()));
    }
    std::vector<std::string> lines = folder.run(command);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // sha1sum prints 40 lowercase hex digits and then the file name, while hexDigest gives
        // uppercase.
        std::string expected = lines[i].substr(0, 40);
        std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
        EXPECT_EQ(digestOf(inputs[i], cases[i].piece), expected)
                << "size " << cases[i].size << " piece " << cases[i].piece;
    }
}

TEST(Sha1, SameDigestAtAnyAlignmentAndOnEitherKernel)
{
    const std::vector<unsigned char> data = randomBytes(4096, 7);
    for (size_t size : {0, 1, 55, 56, 64, 127, 128, 1000, 4096}) {
        std::vector<unsigned char> slice(data.begin(), data.begin() + static_cast<long>(size));
        // The reference digest is computed with the portable kernel. The switch goes back before
        // the loop below, which then compares the default kernel at eight different offsets.
        digest_kernels::forcePortableKernels(true);
        std::string portable = digestOf(slice);
        digest_kernels::forcePortableKernels(false);
        for (size_t offset = 0; offset < 8; ++offset) {
            std::vector<unsigned char> buffer(size + offset);
            std::copy(slice.begin(), slice.end(), buffer.begin() + static_cast<long>(offset));
            Sha1 sha;
            sha.update(buffer.data() + offset, size);
            EXPECT_EQ(narrow(sha.hexDigest(20)), portable) << "size " << size << " offset " << offset;
        }
    }
}

TEST(Sha1, BlockKernelsAgree)
{
    if (!digest_kernels::cpuHasShaExtensions())
        GTEST_SKIP() << "the processor has no SHA instructions";
    // The extra byte leaves room to start at data + 1, so the kernels read 50 full blocks from an
    // odd offset.
    std::vector<unsigned char> data = randomBytes(64 * 50 + 1, 3);
    for (size_t blocks : {1, 2, 7, 50}) {
        // The kernels take any starting state. The last word is at its maximum, so the additions
        // have to wrap modulo 2^32.
        std::uint32_t portable[5] = {1, 2, 3, 4, 0xFFFFFFFF};
        std::uint32_t fast[5] = {1, 2, 3, 4, 0xFFFFFFFF};
        digest_kernels::sha1BlocksPortable(portable, data.data() + 1, blocks);
        digest_kernels::sha1BlocksShaExtensions(fast, data.data() + 1, blocks);
        EXPECT_TRUE(std::equal(portable, portable + 5, fast)) << blocks << " blocks";
    }
}

TEST(Sha1, FinalAndHexDigestLengths)
{
    const std::string full = "A9993E364706816ABA3E25717850C26C9CD0D89D";
    Sha1 sha;
    sha.update("ab", 2);
    // One byte larger than a digest, so the buffer could hold the 21 bytes asked for. The marker
    // in its first byte shows that a refused call writes nothing there.
    BYTE out[21] = {0x5A};
    EXPECT_FALSE(sha.final(21, out));
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_TRUE(narrow(sha.hexDigest(21)).empty());
    // Both refused calls must leave the state alone: "ab" fed before them and "c" after them still
    // give the digest of "abc".
    sha.update("c", 1);
    EXPECT_EQ(narrow(sha.hexDigest(20)), full);  // nothing fed before was lost

    // A shorter length gives the leading bytes of the digest, so 4 bytes are the first 8 hex
    // digits.
    sha.update("abc", 3);
    EXPECT_EQ(narrow(sha.hexDigest(4)), full.substr(0, 8));
    sha.update("abc", 3);  // the digest starts over after each final
    ASSERT_TRUE(sha.final(20, out));
    EXPECT_EQ(out[0], 0xA9);
    EXPECT_EQ(out[19], 0x9D);
}

}  // namespace
