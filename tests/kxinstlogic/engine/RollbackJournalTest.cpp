// A run that starts with the journal of a killed update: the files come back when the installed
// log still lists the update's features as they were, and are discarded when it lists them
// otherwise; a journal that does not say which features it is for, or whose lines lead elsewhere,
// is left alone.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/RollbackJournal.h"

TEST(RollbackJournal, ARunSettlesTheJournalOfAKilledUpdate)
{
    const std::string named = "*\tFeature/Main\t1.0\tD1\r\n";
    const std::string movedA = "0-a.txt\t\\App\\a.txt\r\n";
    const std::string movedB = "1-b.txt\t\\App\\sub\\b.txt\r\n";
    struct Case {
        const char* name;
        const char16_t* loggedVersion;  // of Feature/Main in the installed log
        std::string journal;
        bool settled;
        const char* a;  // what "\App\a.txt" holds afterwards, "" for nothing
        const char* b;  // "\App\sub\b.txt"
        bool halfWrittenGoes;  // the new b that the kill cut short
    } cases[] = {
            {"the update did not complete", u"1.0", named + movedA + movedB, true, "old a", "old b", true},
            {"the update completed", u"2.0", named + movedA + movedB, true, "new a", "", false},
            {"an empty journal: the kill came before its first line", u"1.0", "", true, "new a", "", false},
            {"a journal that names no feature", u"1.0", movedA + movedB, false, "new a", "", false},
            // The line the kill cut short names a move that never began.
            {"a line cut short", u"1.0", named + movedA + "1-b.txt\t\\App\\su", true, "old a", "", false},
            {"lines that lead elsewhere", u"1.0",
             named + "..\t\\App\\x.txt\r\n0-a.txt\tC:\\x.txt\r\n0-a.txt\t\\App\\..\\..\\x.txt\r\n"
                     "sub\\..\\..\\0-a.txt\t\\App\\x.txt\r\n0-a.txt\tApp\\x.txt\r\n",
             false, "new a", "", false},
            // The installer holds no package of the deleted feature: the journal stays for one that
            // does, and the moved files are back meanwhile.
            {"a deleted feature this installer cannot bring back", u"1.0",
             named + movedA + "-\tFeature/Main\t1.0\tD1\r\n-\tFeature/Main\t1.0\tD1\r\n", false, "old a", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveDevice device;
        InstallerController controller {device.hal, device.hal};
        const std::string target = relativeHostPath(controller.getTargetInstallFolder());
        const std::string rollback = target + "/Rollback";
        auto main = Feature::create(u"Feature/Main");  // as the installed log names it
        main->setVersion(c.loggedVersion);
        main->setDigest(c.loggedVersion == std::u16string(u"1.0") ? u"D1" : u"D2");
        InstalledLog log;
        log.setTargetDir(u"\\App");
        log.addFeature(main);
        device.mkdir(target);
        ASSERT_TRUE(writeInstalledLogFile(log, controller.getTargetInstallFolder() + u"\\InstalledLog.xml"));
        device.write(rollback + "/moved.lst", c.journal);
        if (!c.journal.empty())
            device.write(rollback + "/0-a.txt", "old a");
        if (c.journal.find(movedB) != std::string::npos)
            device.write(rollback + "/1-b.txt", "old b");
        device.write("App/a.txt", "new a");  // the update's own file stands where the old one was
        device.write("App/sub/b.txt.installing", "half");

        EXPECT_EQ(finishInterruptedUpdate(controller), c.settled);
        EXPECT_EQ(device.exists("App/a.txt") ? device.read("App/a.txt") : "", c.a);
        EXPECT_EQ(device.exists("App/sub/b.txt") ? device.read("App/sub/b.txt") : "", c.b);
        EXPECT_EQ(device.exists(rollback), !c.settled) << "a settled journal goes with its folder";
        EXPECT_EQ(!device.exists("App/sub/b.txt.installing"), c.halfWrittenGoes);
        EXPECT_FALSE(device.exists("App/x.txt"));
        EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "x.txt"));
    }
}
