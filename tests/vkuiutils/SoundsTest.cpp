// The sound table and when its sounds play: what the shell records is what was played.
#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "platform/base/Utf8.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

std::string soundFile(int index)
{
    // The lossy conversion gives plain bytes, so the path can serve both as a device file name and
    // in the expected shell record.
    return platform::utf16ToUtf8Lossy(std::u16string_view(getSoundPath(index).GetString()));
}

// A device whose sounds folder and "\Windows" hold every wave file of the table. The table is
// built once per process, from the program folder "\Program".
struct SoundDevice {
    SoundDevice() : moduleFolder(AppFolders::instance().getModuleFolder())
    {
        // This must come before the first soundFile call: that lookup may build the table, which
        // then keeps this program folder for the rest of the process.
        AppFolders::instance().setModuleFolder(u"\\Program", 0);
        for (int i = 0; i < kSoundCount; ++i) {
            std::string path = soundFile(i);
            for (char& c : path)
                c = c == '\\' ? '/' : c;
            // Device files are named without the leading separator:
            // "\Program/zeldata/sounds/alarm.wav" is written as
            // "Program/zeldata/sounds/alarm.wav".
            device.write(path.substr(1), "RIFF");
        }
        // Taking the records also empties them, so each test starts with none left by earlier
        // ones.
        platform::ui::takeShellRecords();
    }
    ~SoundDevice()
    {
        // The click switch outlives the device; a later test that expects silence at its start
        // relies on it being off.
        setClickSound(false);
        AppFolders::instance().setModuleFolder(moduleFolder, 0);
    }
    // Declared before the device, so the old folder is read before the device is set up.
    CString moduleFolder;
    uitest::UiDevice device;
};

}  // namespace

TEST(Sounds, TableEntries)
{
    SoundDevice sounds;
    // Entries 17 and 18 sit on either side of the change from the program's own sounds to those in
    // the Windows folder.
    struct Case {
        int index;
        const char16_t* path;
    } cases[] = {
            {0, u"\\Program/zeldata/sounds/alarm.wav"},
            {11, u"\\Program/zeldata/sounds/click.wav"},
            {17, u"\\Program/zeldata/sounds/below.wav"},
            {18, u"/Windows/TsBz1.wav"},
            {21, u"/Windows/empty.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSoundPath(c.index), CString(c.path)) << c.index;
}

TEST(Sounds, PlayedByIndexAndNothingOutsideTheTable)
{
    SoundDevice sounds;
    struct Case {
        int index;
        bool played;
        bool reported;
    } cases[] = {
            {0, true, false}, {13, true, false}, {21, true, false},
            {-1, false, false},  // no sound, on purpose
            {22, false, true}, {-2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The count runs on across cases, so only its growth is compared: index 22 adds one
        // report, -1 adds none.
        const size_t reports = uitest::loggedFaultReports();
        playSound(c.index);
        const std::vector<std::string> records = platform::ui::takeShellRecords();
        if (c.played)
            EXPECT_EQ(records, (std::vector<std::string> {"PlaySound " + soundFile(c.index)}));
        else
            EXPECT_TRUE(records.empty());
        EXPECT_EQ(uitest::loggedFaultReports(), reports + (c.reported ? 1 : 0));
    }
    // Index 21 is the last entry, so 22 is the nearest index past the end and yields an empty
    // path.
    EXPECT_EQ(getSoundPath(22), CString());
}

TEST(Sounds, ControlsClickOnlyWhileSwitchedOn)
{
    SoundDevice sounds;
    playClickSound();
    EXPECT_TRUE(platform::ui::takeShellRecords().empty());
    setClickSound(true);
    playClickSound();
    EXPECT_EQ(platform::ui::takeShellRecords(), (std::vector<std::string> {"PlaySound \\Program/zeldata/sounds/click.wav"}));
    setClickSound(false);
    playClickSound();
    EXPECT_TRUE(platform::ui::takeShellRecords().empty());
}

// The debug-mode settings are read once per process: the silent mode is tried in a fresh one.
TEST(Sounds, SilentModePlaysNothing)
{
    ScopedDeathTestStyle style("threadsafe");
    // The child's exit code carries the result: 0 when neither the direct sound nor the
    // switched-on click was recorded. The settings file is written before the first sound call, so
    // it is there when the settings are read.
    EXPECT_EXIT(
            {
                SoundDevice sounds;
                sounds.device.write("Program/debug_mode.ini", "[Settings]\r\nSilentMode=1\r\n");
                setClickSound(true);
                playSound(0);
                playClickSound();
                std::exit(platform::ui::takeShellRecords().empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}
