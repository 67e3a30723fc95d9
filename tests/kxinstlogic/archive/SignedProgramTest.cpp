// A program signed after its archive was appended: the trailer is found in the 1024 bytes before
// the certificate table, and the last 48 bytes of the file are tried when it is not there.
#include <gtest/gtest.h>

#include <cstring>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

constexpr size_t kPeOffset = 128;
constexpr size_t kOptionalHeader = kPeOffset + 24;
const std::string kCertificates = "CERTIFICATE TABLE " + std::string(46, 'c');

struct Signing {
    bool plus = false;   // PE32+
    size_t padding = 0;  // bytes between the trailer and the certificate table
    // A copy of the trailer at the start of the padding, with another check, and with or without
    // its end magic.
    bool copyTrailer = false;
    bool copyEndMagic = false;
    bool emptyTable = false;         // a certificate table entry of size 0
    std::uint32_t forcedOffset = 0;  // a table offset other than the real one
    std::int32_t peOffset = kPeOffset;

    Signing& pe32Plus()
    {
        plus = true;
        return *this;
    }
    Signing& pad(size_t bytes)
    {
        padding = bytes;
        return *this;
    }
    Signing& copyOfTrailer(bool withEndMagic)
    {
        copyTrailer = true;
        copyEndMagic = withEndMagic;
        return *this;
    }
    Signing& empty()
    {
        emptyTable = true;
        return *this;
    }
    Signing& tableAt(std::uint32_t offset)
    {
        forcedOffset = offset;
        return *this;
    }
    Signing& peAt(std::int32_t offset)
    {
        peOffset = offset;
        return *this;
    }
};

// The smallest image with a DOS header, a PE header and an optional header with 16 data
// directories; 4096 bytes.
std::string programImage(bool plus, std::int32_t peOffset)
{
    std::string image(4096, '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    bytes[0] = 'M';
    bytes[1] = 'Z';
    storeLe32(bytes + 60, static_cast<std::uint32_t>(peOffset));
    std::memcpy(bytes + kPeOffset, "PE\0\0", 4);
    bytes[kPeOffset + 4 + 16] = plus ? 240 : 224;
    bytes[kOptionalHeader] = 0x0B;
    bytes[kOptionalHeader + 1] = plus ? 0x02 : 0x01;
    storeLe32(bytes + kOptionalHeader + (plus ? 108 : 92), 16);
    return image;
}

// The program with a small archive appended, padding, and the certificate table at the end.
std::string signedProgram(ArchiveDevice& device, const Signing& signing)
{
    device.write("build.exe", programImage(signing.plus, signing.peOffset));
    device.writeArchive("build.exe", {{u"Data", ARCHIVE_METHOD_STORED, "signed payload"}});
    std::string file = device.read("build.exe");
    std::string padding(signing.padding, '\0');
    if (signing.copyTrailer) {
        std::string copy = file.substr(file.size() - kArchiveTrailerSize);
        copy[40] ^= 1;
        if (!signing.copyEndMagic)
            copy[44] ^= 1;
        padding.replace(0, copy.size(), copy);
    }
    const auto tableOffset = static_cast<std::uint32_t>(file.size() + padding.size());
    file += padding + kCertificates;
    auto* entry = reinterpret_cast<std::uint8_t*>(file.data()) + kOptionalHeader + (signing.plus ? 144 : 128);
    storeLe32(entry, signing.forcedOffset ? signing.forcedOffset : tableOffset);
    storeLe32(entry + 4, signing.emptyTable ? 0 : static_cast<std::uint32_t>(kCertificates.size()));
    return file;
}

}  // namespace

TEST(SignedProgram, TrailerBeforeTheCertificateTableIsFound)
{
    struct Case {
        const char* what;
        Signing signing;
        bool opens;
        int error;
    } cases[] = {
            {"right before the table", Signing(), true, ARCHIVE_OK},
            {"100 bytes before", Signing().pad(100), true, ARCHIVE_OK},
            {"at the start of the window", Signing().pad(976), true, ARCHIVE_OK},
            {"PE32+", Signing().pe32Plus().pad(10), true, ARCHIVE_OK},
            {"one byte before the window", Signing().pad(977), false, ARCHIVE_DAMAGED},
            // The trailer nearest the table is taken; the copy's check does not match.
            {"a later copy with both magics wins", Signing().pad(200).copyOfTrailer(true), false,
             ARCHIVE_CHECK_MISMATCH},
            {"a later copy with one magic is passed over", Signing().pad(200).copyOfTrailer(false), true, ARCHIVE_OK},
            {"an empty table entry", Signing().pad(10).empty(), false, ARCHIVE_DAMAGED},
            {"a table offset inside the first 1024 bytes", Signing().pad(10).tableAt(1000), false, ARCHIVE_DAMAGED},
            {"a table offset past the file", Signing().pad(10).tableAt(0x7FFFFFFF), false, ARCHIVE_DAMAGED},
            {"a negative PE offset", Signing().pad(10).peAt(-8), false, ARCHIVE_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveDevice device;
        device.write("setup.exe", signedProgram(device, c.signing));
        PayloadArchive archive(device.hal);
        int error = ARCHIVE_OK;
        EXPECT_EQ(archive.open(u"\\setup.exe", error), c.opens);
        EXPECT_EQ(error, c.error);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(archive.extractToBuffer(u"Data", bytes), c.opens);
        if (c.opens) {
            EXPECT_EQ(toString(bytes), "signed payload");
        }
    }
}

// Without a usable table the last 48 bytes are tried: an unsigned program with its archive at the
// end opens, whatever its headers say.
TEST(SignedProgram, WithoutATableTheEndOfTheFileIsTried)
{
    for (std::int32_t peOffset : {std::int32_t(kPeOffset), -8}) {
        ArchiveDevice device;
        device.write("setup.exe", programImage(false, peOffset));  // its certificate table entry is empty
        device.writeArchive("setup.exe", {{u"Data", ARCHIVE_METHOD_STORED, "plain payload"}});
        PayloadArchive archive(device.hal);
        int error = ARCHIVE_OK;
        EXPECT_TRUE(archive.open(u"\\setup.exe", error));
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(archive.extractToBuffer(u"Data", bytes));
        EXPECT_EQ(toString(bytes), "plain payload");
    }
}
