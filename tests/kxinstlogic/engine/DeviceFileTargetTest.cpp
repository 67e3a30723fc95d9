// Folders and files written through the device file target on an emulated device: existing
// folders, file times, a full card and a file another program holds open.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/EnteredNames.h"

#include "platform/os/device/DeviceRoot.h"

#include "platform/os/files/FileApi.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "zelutils/fs/TestDevice.h"

namespace {

class DeviceFileTargetTest : public ::testing::Test {
protected:
    TestDevice device {"kx-target"};
    LocalHal hal;
    DeviceFileTarget target {hal};

    bool writeFile(const char16_t* path, const std::string& content, std::uint64_t time = 0)
    {
        auto node = FileComponent::create(u"x");
        node->setLastWriteTime(time);
        if (!target.createFile(node, path))
            return false;
        const bool written =
                target.write(static_cast<DWORD>(content.size()), reinterpret_cast<const std::uint8_t*>(content.data()));
        return target.endFile() && written;
    }
};

}  // namespace

TEST_F(DeviceFileTargetTest, MakesFoldersThatAreMissingAndAcceptsThoseThatExist)
{
    device.mkdir("App");
    auto folder = FileList::create(u"bin");
    EXPECT_TRUE(target.createFolder(folder, u"\\App"));
    EXPECT_TRUE(target.createFolder(folder, u"\\App\\bin\\x64\\data"));
    EXPECT_TRUE(std::filesystem::is_directory(device.host("App/bin/x64/data")));
    device.write("App/file", "x");
    EXPECT_FALSE(target.createFolder(folder, u"\\App\\file\\sub")) << "a file stands in the way";
}

TEST_F(DeviceFileTargetTest, WritesFilesWithTheirTimes)
{
    device.mkdir("App");
    const std::uint64_t time = 132000000000000000ull;  // a day in 2019
    ASSERT_TRUE(writeFile(u"\\App\\a.dll", "payload", time));
    EXPECT_EQ(device.read("App/a.dll"), "payload");
    std::uint64_t lastWrite = 0;
    ASSERT_TRUE(hal.getFileTimes(u"\\App\\a.dll", nullptr, nullptr, &lastWrite));
    EXPECT_EQ(lastWrite / 10000000, time / 10000000);

    ASSERT_TRUE(writeFile(u"\\App\\b.dll", "now"));
    ASSERT_TRUE(hal.getFileTimes(u"\\App\\b.dll", nullptr, nullptr, &lastWrite));
    EXPECT_GT(lastWrite, time) << "without a time the file keeps the system's";

    // The time goes through the open file: a file with a time costs no more walks of its path.
    int walks = 0;
    platform::setResolveHookForTests([&](const std::filesystem::path&) { ++walks; });
    ASSERT_TRUE(writeFile(u"\\App\\c.dll", "untimed"));
    const int untimed = walks;
    walks = 0;
    ASSERT_TRUE(writeFile(u"\\App\\d.dll", "timed", time));
    platform::setResolveHookForTests(nullptr);
    EXPECT_EQ(walks, untimed);
    EXPECT_FALSE(target.write(1, reinterpret_cast<const std::uint8_t*>("x"))) << "nothing is open after endFile";
}

TEST_F(DeviceFileTargetTest, FailsOnAFullCardAndOnAFileHeldOpen)
{
    device.mkdir("Storage Card");
    device.profile("[DiskSpace]\n\\Storage Card=100,1000\n");
    EXPECT_TRUE(writeFile(u"\\Storage Card\\small.txt", std::string(100, 's')));
    EXPECT_FALSE(writeFile(u"\\Storage Card\\big.txt", "more")) << "the card is full";

    device.write("locked.txt", "old");
    HANDLE held = CreateFileW(u"\\locked.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writeFile(u"\\locked.txt", "new")) << "a reader that denies writing keeps the file";
    CloseHandle(held);
    EXPECT_EQ(device.read("locked.txt"), "old");
}

namespace {

// A device whose files can only be made with a name, as on a file system without unnamed files.
class NamedFilesOnlyHal : public LocalHal {
public:
    HalFileHandle openUnnamedForWrite(const CString&) override
    {
        ++asked;
        return HAL_NO_FILE;
    }
    int asked = 0;
};

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// A file takes its final name only once it is whole: while it is written and when the run ends
// with the file still open (a kill, a failed package), the folder shows nothing of it and the
// final name keeps what it held before. A device without unnamed files shows the file under its
// temporary name meanwhile, and takes over a temporary left by a killed run; so does a file that
// replaces another.
TEST_F(DeviceFileTargetTest, TheFinalNameNeverHoldsAPartialFile)
{
    NamedFilesOnlyHal namedOnly;
    // A host whose file system makes no unnamed files (an overlay of an older kernel) shows the
    // temporary on either device.
    const HalFileHandle probe = hal.openUnnamedForWrite(u"\\probe");
    const bool unnamedFiles = probe != HAL_NO_FILE;
    hal.closeFile(probe);
    const struct {
        const char* device;
        HalInterface& hal;
        bool temporaryShows;
    } devices[] = {{"unnamed files", hal, !unnamedFiles}, {"named files only", namedOnly, true}};
    const auto bytes = reinterpret_cast<const std::uint8_t*>("partial");
    for (const auto& dev : devices) {
        SCOPED_TRACE(dev.device);
        std::filesystem::remove_all(device.host("App"));
        device.mkdir("App");
        device.write("App/old.dat", "old version");
        const auto state = [this](const std::string& name) {
            return std::filesystem::exists(device.host(name)) ? device.read(name) : std::string("(none)");
        };
        const struct {
            const char16_t* path;
            std::string host;
        } files[] = {{u"\\App\\new.dat", "App/new.dat"}, {u"\\App\\old.dat", "App/old.dat"}};
        for (const auto& file : files) {
            SCOPED_TRACE(file.host);
            const std::string before = state(file.host);
            const std::set<std::string> listed = namesIn(device.host("App"));
            {
                DeviceFileTarget dropped {dev.hal};
                ASSERT_TRUE(dropped.createFile(FileComponent::create(u"x"), file.path));
                ASSERT_TRUE(dropped.write(7, bytes));
                EXPECT_EQ(state(file.host), before) << "while the file is written";
                EXPECT_EQ(state(file.host + ".installing"), dev.temporaryShows ? "partial" : "(none)");
            }
            EXPECT_EQ(state(file.host), before) << "after the run ended inside the file";
            EXPECT_EQ(namesIn(device.host("App")), listed);

            // A temporary name is used for a file that replaces another, or on a device without
            // unnamed files: a leftover there is taken over.
            if (dev.temporaryShows || before != "(none)")
                device.write(file.host + ".installing", "left by a killed run, longer than the file");
            DeviceFileTarget target {dev.hal};
            ASSERT_TRUE(target.createFile(FileComponent::create(u"x"), file.path));
            ASSERT_TRUE(target.write(5, reinterpret_cast<const std::uint8_t*>("whole")));
            ASSERT_TRUE(target.endFile());
            EXPECT_EQ(state(file.host), "whole");
            EXPECT_EQ(state(file.host + ".installing"), "(none)");
        }
    }
    namedOnly.asked = 0;
    DeviceFileTarget target {namedOnly};
    for (const char16_t* path : {u"\\App\\one.dat", u"\\App\\two.dat"}) {
        ASSERT_TRUE(target.createFile(FileComponent::create(u"x"), path));
        ASSERT_TRUE(target.endFile());
    }
    EXPECT_EQ(namedOnly.asked, 1) << "a device that made a named file but no unnamed one is not asked again";
}

// A file that replaces another is named in the run's work folder, which a later run removes when
// the run was killed, before it takes the other's place: between the two steps nothing but the
// file itself stands in its folder. Without that folder (gone, or none given) it is named
// "<name>.installing" beside the file, and the file is written all the same.
TEST_F(DeviceFileTargetTest, AFileThatReplacesAnotherIsNamedInTheRunsWorkFolder)
{
    device.write("App/old.dat", "old version");
    device.mkdir("Temp/Work");
    // A host whose file system makes no unnamed files writes the file under its temporary name.
    const HalFileHandle probe = hal.openUnnamedForWrite(u"\\probe");
    const bool unnamedFiles = probe != HAL_NO_FILE;
    hal.closeFile(probe);
    const std::vector<std::string> beside = {"old.dat.installing", "old.dat"};
    const struct {
        const char* what;
        const char16_t* staging;
        std::vector<std::string> entered;  // the names that entered the file's folder, in turn
    } cases[] = {
            {"with the run's work folder", u"\\Temp\\Work",
             unnamedFiles ? std::vector<std::string> {"old.dat"} : beside},
            {"with a work folder that has gone", u"\\Temp\\Gone", beside},
            {"with none", u"", beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnteredNames entered(device.host("App"));
        ASSERT_TRUE(entered.watching());
        DeviceFileTarget replacing {hal};
        replacing.setStagingFolder(c.staging);
        ASSERT_TRUE(replacing.createFile(FileComponent::create(u"x"), u"\\App\\old.dat"));
        ASSERT_TRUE(replacing.write(static_cast<DWORD>(std::strlen(c.what)),
                                    reinterpret_cast<const std::uint8_t*>(c.what)));
        ASSERT_TRUE(replacing.endFile());
        EXPECT_EQ(entered.take(), c.entered);
        EXPECT_EQ(device.read("App/old.dat"), c.what);
        EXPECT_EQ(namesIn(device.host("App")), std::set<std::string>({"old.dat"}));
        EXPECT_EQ(namesIn(device.host("Temp/Work")), std::set<std::string>());
    }
}
