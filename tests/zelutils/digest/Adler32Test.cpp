/*
 * Checks the Adler-32 class and its kernels against fixed values, against Python's zlib and
 * against each other. checkOf feeds an input to the class whole or in pieces, and swapHalves
 * brings zlib's number into the order the class returns. Inputs for Python travel as files through
 * DigestPeerFolder, which returns one printed line for each file.
 */
#include "zellibs/zelutils/digest/Adler32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zellibs/zelutils/digest/DigestKernels.h"
#include "zelutils/digest/DigestPeer.h"

namespace {

// A piece of 0 means a single update call. Otherwise the last piece is cut to what is left: 100000
// bytes in pieces of 7 end with one of 5.
DWORD checkOf(const std::vector<unsigned char>& bytes, size_t piece = 0)
{
    Adler32 adler;
    if (piece == 0) {
        adler.update(bytes.size(), bytes.data());
    } else {
        for (size_t at = 0; at < bytes.size(); at += piece)
            adler.update(std::min(piece, bytes.size() - at), bytes.data() + at);
    }
    return adler.final();
}

// For "abc" the standard value 0x024D0127 becomes 0x0127024D. The mask drops the upper half first,
// so nothing is shifted out where unsigned long has 64 bits.
DWORD swapHalves(unsigned long standard)
{
    return static_cast<DWORD>((standard & 0xFFFF) << 16 | standard >> 16);
}

TEST(Adler32, HalvesSwappedAgainstTheStandardOrder)
{
    EXPECT_EQ(checkOf({}), 0x00010000u);
    EXPECT_EQ(checkOf({'a', 'b', 'c'}), 0x0127024Du);
}

TEST(Adler32, AgreesWithPythonZlib)
{
    struct Case {
        std::vector<unsigned char> bytes;
        size_t piece;
    } cases[] = {
            {{}, 0},
            {{'a', 'b', 'c'}, 0},
            {std::vector<unsigned char>(100000, 0xFF), 0},
            {std::vector<unsigned char>(100000, 0xFF), 7},
            {std::vector<unsigned char>(5 << 20, 0xFF), 0},  // sums near their limits for long runs
            {randomBytes(31, 1), 0},
            {randomBytes(33, 2), 0},
            {randomBytes(5553, 3), 0},
            {randomBytes(1 << 20, 4), 0},
            {randomBytes(1 << 20, 5), 4097},
    };
    DigestPeerFolder folder;
    std::vector<std::string> command = {
            "python3", "-c", "import sys, zlib\nfor p in sys.argv[1:]: print(zlib.adler32(open(p, 'rb').read()))"};
    for (const Case& c : cases)
        command.push_back(folder.add(c.bytes));
    std::vector<std::string> lines = folder.run(command);
    // A failed peer run returns no lines, so the count must be checked before lines[i] is read.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(checkOf(cases[i].bytes, cases[i].piece), swapHalves(std::stoul(lines[i]))) << "case " << i;
}

TEST(Adler32, FinalStartsOver)
{
    Adler32 adler;
    adler.update(3, "xyz");
    adler.final();
    adler.update(3, "abc");
    EXPECT_EQ(adler.final(), 0x0127024Du);
    // With nothing fed since the last final, the result is that of empty input, a = 1 and b = 0.
    EXPECT_EQ(adler.final(), 0x00010000u);
}

TEST(Adler32, KernelsAgreeAtAnyLengthAndAlignment)
{
    std::vector<unsigned char> data = randomBytes(70000, 9);
    std::vector<unsigned char> ones(3 << 20, 0xFF);
    digest_kernels::Adler32Fn fast = digest_kernels::cpuHasAvx2() ? digest_kernels::adler32Avx2 : nullptr;
    if (!fast)
        GTEST_SKIP() << "the processor has no AVX2";
    // Runs both kernels from the same starting sums on separate copies, because each kernel
    // updates its sums in place.
    auto both = [&](const unsigned char* bytes, size_t length, std::uint32_t a, std::uint32_t b) {
        std::uint32_t a1 = a, b1 = b, a2 = a, b2 = b;
        digest_kernels::adler32Portable(&a1, &b1, bytes, length);
        fast(&a2, &b2, bytes, length);
        EXPECT_EQ(a1, a2) << "length " << length;
        EXPECT_EQ(b1, b2) << "length " << length;
    };
    // The start moves by 0 to 6 bytes with the length, so short runs are tried at several
    // alignments.
    for (size_t length = 0; length < 300; ++length)
        both(data.data() + length % 7, length, 1, 0);
    // 65520 is the largest sum the modulus 65521 leaves, which makes overflow most likely. The
    // longest run, 69999 bytes from offset 1, ends exactly at the end of the data.
    for (size_t length : {32768, 32769, 65535, 65536, 69999})
        both(data.data() + 1, length, 65520, 65520);
    both(ones.data(), ones.size(), 65520, 65520);
}

TEST(Adler32, PortableKernelGivesTheSameChecks)
{
    std::vector<unsigned char> data = randomBytes(100003, 11);
    DWORD fast = checkOf(data, 1000);
    // The switch is global and is turned back before the comparison, so later tests get the
    // default kernels again.
    digest_kernels::forcePortableKernels(true);
    DWORD portable = checkOf(data, 1000);
    digest_kernels::forcePortableKernels(false);
    EXPECT_EQ(fast, portable);
}

}  // namespace
