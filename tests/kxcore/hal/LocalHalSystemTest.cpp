/*
 * Covers the parts of the hal that describe the device: storage roots, program and installer
 * folders, system version, disk space, reboot and file versions. The answers come from two sides.
 * FixedDeviceHal pins a device code to show where the type decides, while the fixture's folders
 * and profile supply what is looked up on the device. For file versions a small library image is
 * built byte by byte, so that a whole and a truncated resource can both be tried.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kxcore/DeviceFixture.h"
#include "kxcore/FixedDeviceHal.h"
#include "platform/os/files/FileApi.h"

namespace {

// Windows CE marks the folder of a mounted card with the temporary attribute, and that is what
// sets this folder apart from a plain one.
void markStorageCard(DeviceFixture& device, const std::string& name)
{
    device.mkdir(name);
    // Each char is widened by itself, so the name has to be ASCII.
    const std::u16string path = u"\\" + std::u16string(name.begin(), name.end());
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_TEMPORARY));
}

std::u16string text(const CString& s)
{
    return s.str();
}

// A device library with a version resource: product version 1.2.3.4, file version 9.8.7.6.
std::string versionedLibrary()
{
    // The headers fill the first 0x200 bytes. The resource data after them takes 0xB4: 0x58 bytes
    // of directories and 92 bytes of version block.
    std::string image(0x200 + 0xB4, '\0');
    auto put16 = [&image](size_t at, std::uint16_t v) { std::memcpy(&image[at], &v, 2); };
    auto put32 = [&image](size_t at, std::uint32_t v) { std::memcpy(&image[at], &v, 4); };
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3C of the DOS header holds the offset of the PE signature.
    put32(0x3C, 0x40);
    std::memcpy(&image[0x40], "PE\0\0", 4);
    const size_t coff = 0x44, optional = coff + 20;
    put16(coff + 0, 0x01C0);
    put16(coff + 2, 1);
    put16(coff + 16, 224);
    put16(optional, 0x10B);
    put32(optional + 92, 16);
    // Data directory 2 is the resource directory. It is given as a virtual address, which a reader
    // must map through the section table.
    put32(optional + 96 + 2 * 8, 0x1000);
    put32(optional + 96 + 2 * 8 + 4, 0xB4);
    const size_t section = optional + 224;
    std::memcpy(&image[section], ".rsrc", 5);
    // Virtual size and address come first, then raw size and file offset. Address 0x1000 therefore
    // lies at offset 0x200 of the file.
    put32(section + 8, 0xB4);
    put32(section + 12, 0x1000);
    put32(section + 16, 0xB4);
    put32(section + 20, 0x200);
    const size_t rsrc = 0x200;
    put16(rsrc + 14, 1);  // root: one id entry, type 16
    put32(rsrc + 16, 16);
    // The high bit says that the entry leads to another directory. Offsets count from the start of
    // the section: 16 bytes of directory and 8 of entry put the next level at 0x18, and the one
    // after it at 0x30.
    put32(rsrc + 20, 0x80000000u | 0x18);
    put16(rsrc + 0x18 + 14, 1);
    put32(rsrc + 0x18 + 16, 1);
    put32(rsrc + 0x18 + 20, 0x80000000u | 0x30);
    put16(rsrc + 0x30 + 14, 1);
    put32(rsrc + 0x30 + 16, 0x409);
    // Without the high bit this leads to a data entry, the last step after type, id and language.
    put32(rsrc + 0x30 + 20, 0x48);
    // Unlike the directory offsets, this is a virtual address again: 0x1000 plus 0x58, just behind
    // the 16-byte data entry.
    put32(rsrc + 0x48, 0x1000 + 0x58);
    put32(rsrc + 0x48 + 4, 92);
    const size_t block = rsrc + 0x58;
    // The block is 92 bytes long: 40 for its header and key, 52 for the fixed version data.
    put16(block, 92);
    put16(block + 2, 52);
    const char16_t key[] = u"VS_VERSION_INFO";
    std::memcpy(&image[block + 6], key, sizeof key);
    // The key starts at 6 and takes 32 bytes with its zero; 38 is rounded up to 40 to keep the
    // data aligned to 4 bytes.
    const size_t fixed = block + 40;
    put32(fixed, 0xFEEF04BDu);
    // Each field packs two parts, the higher one in the upper word. File version comes first,
    // product version after it.
    put32(fixed + 8, (9u << 16) | 8);
    put32(fixed + 12, (7u << 16) | 6);
    put32(fixed + 16, (1u << 16) | 2);
    put32(fixed + 20, (3u << 16) | 4);
    return image;
}

}  // namespace

TEST(LocalHalSystem, StorageRootsFollowTheDeviceType)
{
    DeviceFixture device;
    markStorageCard(device, "Storage Card");
    markStorageCard(device, "Network");
    device.mkdir("Plain Folder");
    struct Case {
        DeviceCode code;
        std::vector<std::u16string> roots;
    } cases[] = {
            {DeviceCode::InvalidDevice, {u"/", u"/Storage Card"}},
            {DeviceCode::TsVr500k, {u"/ROMDisk"}},
            {DeviceCode::Dv71, {u"/Storage Card"}},
            {DeviceCode::Mx71, {u"/Storage Card"}},
    };
    for (const auto& c : cases) {
        FixedDeviceHal hal(c.code);
        // Both lists are compared whole, so the old entry must be gone. "Network" carries the card
        // mark and is still left out, and /ROMDisk is listed although the device has no such
        // folder.
        std::vector<CString> roots {u"stale"};
        EXPECT_EQ(hal.getStorageRoots(roots), static_cast<int>(c.roots.size()));
        std::vector<std::u16string> got;
        for (const CString& root : roots)
            got.push_back(root.str());
        EXPECT_EQ(got, c.roots) << static_cast<int>(c.code);
    }
}

TEST(LocalHalSystem, ProgramAndInstallerFolders)
{
    DeviceFixture device;
    // Entry 38 is the program folder and 36, used below, the Windows folder. The closing backslash
    // is dropped in the answer.
    device.profile("[SpecialFolders]\n38=\\Program Files\\\n");
    FixedDeviceHal generic(DeviceCode::InvalidDevice);
    CString path;
    EXPECT_EQ(text(generic.getProgramPath(path, u"/")), u"\\Program Files");
    // On another root only the last part of the configured path is used, below that root.
    EXPECT_EQ(text(generic.getProgramPath(path, u"/Storage Card")), u"/Storage Card/Program Files");
    EXPECT_EQ(text(generic.getPredefinedInstallPath(path, true)), u"\\Program Files");
    EXPECT_EQ(text(generic.getInstallerPath(path)), u"\\Windows\\_OrvaneSuperInstaller");

    FixedDeviceHal onboard(DeviceCode::TsOnboard);
    EXPECT_EQ(text(onboard.getProgramPath(path, u"/ROMDisk")), u"/ROMDisk/Program");
    FixedDeviceHal dv71(DeviceCode::Dv71);
    EXPECT_EQ(text(dv71.getInstallerPath(path)), u"/SystemCF/Installer/_OrvaneSuperInstaller");
    FixedDeviceHal mx71(DeviceCode::Mx71);
    EXPECT_EQ(text(mx71.getInstallerPath(path)), u"/HardDisk/Installer/_OrvaneSuperInstaller");

    // The last part of \Apps\Programs is Programs. The empty Windows entry makes the installer
    // path fall back to /windows.
    device.profile("[SpecialFolders]\n38=\\Apps\\Programs\n36=\n");
    FixedDeviceHal other(DeviceCode::InvalidDevice);
    EXPECT_EQ(text(other.getProgramPath(path, u"/Card")), u"/Card/Programs");
    EXPECT_EQ(text(other.getInstallerPath(path)), u"/windows/_OrvaneSuperInstaller");
    device.profile("[SpecialFolders]\n38=\\X\n");
    FixedDeviceHal shortName(DeviceCode::InvalidDevice);
    // The one-letter folder X is not taken over; the default name stands in, as it does for the
    // empty entry below.
    EXPECT_EQ(text(shortName.getProgramPath(path, u"/Card")), u"/Card/Program Files");
    device.profile("[SpecialFolders]\n38=\n");
    FixedDeviceHal none(DeviceCode::InvalidDevice);
    EXPECT_EQ(text(none.getProgramPath(path, u"/Card")), u"/Card/Program Files");
}

TEST(LocalHalSystem, SystemFoldersVersionAndStorage)
{
    DeviceFixture device;
    // A disk space line gives the free bytes first and the total second, the reverse of the order
    // in which getStoreInformation returns them.
    device.profile("[Version]\nMajor=5\nMinor=2\n[SpecialFolders]\n5=\\My Documents\n"
                   "[DiskSpace]\n\\Storage Card=1000,2000\n");
    markStorageCard(device, "Storage Card");
    LocalHal hal;
    CString path;
    EXPECT_TRUE(hal.getSpecialFolderPath(5, path));
    EXPECT_EQ(text(path), u"\\My Documents\\");
    EXPECT_FALSE(hal.getSpecialFolderPath(9999, path));
    EXPECT_TRUE(hal.getTempPath(path));
    EXPECT_FALSE(path.IsEmpty());

    // The odd starting values show that the zeros checked below were really written.
    DWORD major = 0, minor = 0, third = 9;
    BYTE isServer = 9;
    EXPECT_TRUE(hal.getOSVersion(major, minor, third, isServer));
    EXPECT_EQ(major, 5u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(isServer, 0);

    std::uint64_t total = 0, free = 0;
    EXPECT_TRUE(hal.getStoreInformation(u"\\", total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    // A card as the device lists it among the roots: its own figures, the total first.
    std::vector<CString> roots;
    hal.getStorageRoots(roots);
    ASSERT_FALSE(roots.empty());
    ASSERT_EQ(roots.back(), u"/Storage Card");
    EXPECT_TRUE(hal.getStoreInformation(roots.back(), total, free));
    EXPECT_EQ(total, 2000u);
    EXPECT_EQ(free, 1000u);
    EXPECT_FALSE(hal.getStoreInformation(u"/No Card", total, free));
}

TEST(LocalHalSystem, RebootIsRecordedNotActedOn)
{
    DeviceFixture device;
    LocalHal hal;
    EXPECT_TRUE(hal.reboot());
    // The whole log is compared, so one reboot must leave exactly one line.
    EXPECT_EQ(device.read(".device/power.log"), "state=0x00800000 name= flags=0x0\n");
}

TEST(LocalHalSystem, FileVersionIsTheProductVersion)
{
    DeviceFixture device;
    device.write("Windows/versioned.dll", versionedLibrary());
    device.write("Windows/plain.dll", "no version here");
    std::string cut = versionedLibrary();
    // The cut falls at resource offset 0x30, so the first two directory levels are intact and lead
    // to a third that is no longer there.
    cut.resize(0x230);
    device.write("Windows/cut.dll", cut);
    LocalHal hal;
    DWORD major = 9, minor = 9, build = 9, revision = 9;
    EXPECT_TRUE(hal.getFileVersion(u"\\Windows\\versioned.dll", major, minor, build, revision));
    EXPECT_EQ(std::vector<DWORD>({major, minor, build, revision}), std::vector<DWORD>({1, 2, 3, 4}));
    for (const char16_t* path : {u"\\Windows\\plain.dll", u"\\Windows\\cut.dll", u"\\Windows\\missing.dll"}) {
        // Set again for each file, so that the zeros must come from the failing call itself.
        major = minor = build = revision = 9;
        EXPECT_FALSE(hal.getFileVersion(path, major, minor, build, revision));
        EXPECT_EQ(std::vector<DWORD>({major, minor, build, revision}), std::vector<DWORD>({0, 0, 0, 0}));
    }
}
