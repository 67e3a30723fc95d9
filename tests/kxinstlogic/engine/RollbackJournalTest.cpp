// A run that starts with the journal of a killed update: the files come back when the installed
// log still lists the update's features as they were, and are discarded when it lists them
// otherwise; a journal that does not say which features it is for, or whose lines lead anywhere but
// to the files the installed log lists for them, is refused whole and set aside.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/RollbackJournal.h"

namespace {

const std::string kNamed = "*\tFeature/Main\t1.0\tD1\r\n";
const std::string kMovedA = "0-a.txt\t\\App\\a.txt\r\n";
const std::string kMovedB = "1-b.txt\t\\App\\sub\\b.txt\r\n";

// An installed product in "\App" whose update was killed: the installed log lists Feature/Main
// (a.txt, sub\b.txt) and Feature/Tools (tool.txt); the update's new a.txt stands, its new b.txt
// was cut short, the old ones are in "Rollback" as the journal names them; "\Windows\victim.txt"
// is no file of the product.
class KilledUpdate {
public:
    explicit KilledUpdate(const std::string& journal, const char16_t* mainVersion = u"1.0", bool logWritten = true)
    {
        device.mkdir(target);
        if (logWritten)
            writeLog(mainVersion);
        device.write(rollback + "/moved.lst", journal);
        placeMovedFiles(journal);
        device.write("App/a.txt", "new a");
        device.write("App/sub/b.txt.installing", "half");
        device.write("Windows/victim.txt", "the user's own");
    }

    std::string fileOrNothing(const std::string& path) const { return device.exists(path) ? device.read(path) : ""; }

    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    const std::string target = relativeHostPath(controller.getTargetInstallFolder());
    const std::string rollback = target + "/Rollback";
    std::vector<std::string> placed;  // in "Rollback"

private:
    // The files in "Rollback" that the journal's whole lines name: the old a and b, or a forged file.
    void placeMovedFiles(const std::string& journal)
    {
        std::istringstream lines(journal);
        for (std::string line; std::getline(lines, line);) {
            std::string name = line.substr(0, line.find('\t'));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (line.find('\t') == std::string::npos || line.back() != '\r' || name == "*" || name == "-" ||
                name == "moved.lst" || name.find_first_of("\\/") != std::string::npos)
                continue;
            device.write(rollback + "/" + name, name == "0-a.txt" ? "old a" : name == "1-b.txt" ? "old b" : "forged");
            placed.push_back(name);
        }
    }

    void writeLog(const char16_t* mainVersion)
    {
        InstalledLog log;
        log.setTargetDir(u"\\App");
        auto main = Feature::create(u"Feature/Main");
        main->setVersion(mainVersion);
        main->setDigest(mainVersion == std::u16string(u"1.0") ? u"D1" : u"D2");
        const auto mainFolder = targetFolderOf(*main);
        mainFolder->addChild(FileComponent::create(u"a.txt"));
        auto sub = FileList::create(u"sub");
        sub->addChild(FileComponent::create(u"b.txt"));
        mainFolder->addChild(sub);
        log.addFeature(main);
        auto tools = Feature::create(u"Feature/Tools");
        tools->setVersion(u"1.0");
        tools->setDigest(u"T1");
        targetFolderOf(*tools)->addChild(FileComponent::create(u"tool.txt"));
        log.addFeature(tools);
        ASSERT_TRUE(writeInstalledLogFile(log, controller.getTargetInstallFolder() + u"\\InstalledLog.xml"));
    }
};

}  // namespace

TEST(RollbackJournal, ARunSettlesTheJournalOfAKilledUpdate)
{
    struct Case {
        const char* name;
        const char16_t* loggedVersion;  // of Feature/Main in the installed log, nullptr for no log
        std::string journal;
        bool settled;
        const char* a;            // what "\App\a.txt" holds afterwards, "" for nothing
        const char* b;            // "\App\sub\b.txt"
        bool halfWrittenGoes;     // the new b that the kill cut short
        const char* journalLeft;  // in "Rollback" afterwards, nullptr for none
    } cases[] = {
            {"the update did not complete", u"1.0", kNamed + kMovedA + kMovedB, true, "old a", "old b", true, nullptr},
            {"the update completed", u"2.0", kNamed + kMovedA + kMovedB, true, "new a", "", false, nullptr},
            // The update removed a feature: the installed log it wrote lists it no more.
            {"the update completed and removed a feature", u"1.0",
             kNamed + kMovedA + "*\tFeature/Gone\t1.0\tG1\r\n1-victim.txt\t\\Windows\\victim.txt\r\n", true, "new a",
             "", false, nullptr},
            {"an empty journal: the kill came before its first line", u"1.0", "", true, "new a", "", false, nullptr},
            // The line the kill cut short names a move that never began.
            {"a line cut short", u"1.0", kNamed + kMovedA + "1-b.txt\t\\App\\su", true, "old a", "", false, nullptr},
            // As the device tells paths apart; the file comes back under the name the log gives it.
            {"paths in another case and with other separators", u"1.0",
             kNamed + "0-A.TXT\t/app//A.TXT\r\n1-b.txt\t\\APP\\Sub/b.txt\r\n", true, "old a", "old b", true, nullptr},
            // The installer holds no package of the deleted feature: the journal stays for one that
            // does, and the moved files are back meanwhile.
            {"a deleted feature this installer cannot bring back", u"1.0",
             kNamed + kMovedA + "-\tFeature/Main\t1.0\tD1\r\n-\tFeature/Main\t1.0\tD1\r\n", false, "old a", "", false,
             "moved.lst"},
            // Nothing says which files are the features' own: the journal waits for a readable log.
            {"no readable installed log", nullptr, kNamed + kMovedA, false, "new a", "", false, "moved.lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KilledUpdate update(c.journal, c.loggedVersion ? c.loggedVersion : u"1.0", c.loggedVersion != nullptr);
        const ArchiveDevice& device = update.device;

        EXPECT_EQ(finishInterruptedUpdate(update.controller), c.settled);
        EXPECT_EQ(update.fileOrNothing("App/a.txt"), c.a);
        EXPECT_EQ(update.fileOrNothing("App/sub/b.txt"), c.b);
        EXPECT_EQ(device.exists(update.rollback), !c.settled) << "a settled journal goes with its folder";
        EXPECT_EQ(!device.exists("App/sub/b.txt.installing"), c.halfWrittenGoes);
        for (const char* journal : {"moved.lst", "moved.lst.refused"})
            EXPECT_EQ(device.exists(update.rollback + "/" + journal),
                      c.journalLeft != nullptr && c.journalLeft == std::string(journal))
                    << journal;
        EXPECT_EQ(device.read("Windows/victim.txt"), "the user's own");
    }
}

// A run killed after it made "Rollback" and before its journal leaves the folder empty: the next
// run's start takes it away, and leaves a folder that holds anything.
TEST(RollbackJournal, AFolderWithoutAJournalGoesOnlyWhenEmpty)
{
    for (const bool holdsAFile : {false, true}) {
        SCOPED_TRACE(holdsAFile ? "a file in it" : "empty");
        ArchiveDevice device;
        InstallerController controller {device.hal, device.hal};
        const std::string rollback = relativeHostPath(controller.getTargetInstallFolder()) + "/Rollback";
        device.mkdir(rollback);
        if (holdsAFile)
            device.write(rollback + "/0-a.txt", "old a");

        EXPECT_TRUE(finishInterruptedUpdate(controller));
        EXPECT_EQ(device.exists(rollback), holdsAFile);
    }
}

// Every line names what a run wrote, or nothing of the journal is acted on: no file goes back, not
// even those of its lines that would have been sound, and no file in "Rollback" is discarded.
TEST(RollbackJournal, AJournalWithALineNoRunWritesIsRefusedWholeAndSetAside)
{
    struct Case {
        const char* name;
        std::string journal;
        const char* refusal;  // the log line's end: the line's number and why
    } cases[] = {
            {"a file outside the feature", kNamed + kMovedA + "1-victim.txt\t\\Windows\\victim.txt\r\n",
             "its line 3 \"1-victim.txt\t\\Windows\\victim.txt\" names no file that the installed log lists for "
             "Feature/Main"},
            {"a file of a feature the journal does not name", kNamed + kMovedA + "1-tool.txt\t\\App\\tool.txt\r\n",
             "its line 3 \"1-tool.txt\t\\App\\tool.txt\" names no file that the installed log lists for Feature/Main"},
            {"a file of a named feature, under another one",
             kNamed + kMovedA + "*\tFeature/Tools\t1.0\tT1\r\n" + kMovedB,
             "its line 4 \"1-b.txt\t\\App\\sub\\b.txt\" names no file that the installed log lists for "
             "Feature/Tools"},
            {"a step up", kNamed + kMovedA + "1-victim.txt\t\\App\\..\\Windows\\victim.txt\r\n",
             "steps out of its folder"},
            {"a drive", kNamed + kMovedA + "1-x.txt\tC:\\x.txt\r\n", "names no whole device path"},
            {"a drive below the root", kNamed + kMovedA + "1-x.txt\t\\C:\\x.txt\r\n", "names another root"},
            {"a relative path", kNamed + kMovedA + "1-b.txt\tApp\\sub\\b.txt\r\n", "names no whole device path"},
            {"the program's host folder", kNamed + kMovedA + "1-a.txt\t\\host\\a.txt\r\n",
             "leads out of the device's folders"},
            {"the device's own state", kNamed + kMovedA + "1-registry.reg\t\\.device\\registry.reg\r\n",
             "leads out of the device's folders"},
            {"a moved name that is not the file's own", kNamed + kMovedA + "moved.lst\t\\App\\sub\\b.txt\r\n",
             "sets the file aside under a name not its own"},
            {"a moved name out of the folder", kNamed + kMovedA + "..\\1-b.txt\t\\App\\sub\\b.txt\r\n",
             "sets the file aside under a name not its own"},
            {"a moved name named twice", kNamed + kMovedA + "0-a.txt\t\\App\\sub\\a.txt\r\n",
             "names a file set aside before"},
            {"a file before any feature", kMovedA + kNamed + kMovedB,
             "its line 1 \"0-a.txt\t\\App\\a.txt\" names a file before any feature"},
            {"a line of no kind", kNamed + kMovedA + "+\tFeature/Main\t1.0\r\n", "names nothing this installer writes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KilledUpdate update(c.journal);
        const ArchiveDevice& device = update.device;
        LogCapture logged;

        EXPECT_FALSE(finishInterruptedUpdate(update.controller));
        EXPECT_EQ(device.read("Windows/victim.txt"), "the user's own");
        EXPECT_EQ(device.read("App/a.txt"), "new a") << "not even the sound lines are acted on";
        EXPECT_FALSE(device.exists("App/sub/b.txt"));
        for (const std::string& moved : update.placed)
            EXPECT_TRUE(device.exists(update.rollback + "/" + moved)) << moved << " stays for the user";
        EXPECT_TRUE(logged.has(c.refusal)) << "the log names the line and why";
        EXPECT_TRUE(logged.has("Rollback journal refused: "));
        EXPECT_FALSE(device.exists(update.rollback + "/moved.lst")) << "no later run reads it again";
        EXPECT_EQ(device.read(update.rollback + "/moved.lst.refused"), c.journal);
        EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "x.txt"));
    }
}
