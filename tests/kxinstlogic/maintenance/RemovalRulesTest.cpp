// What the removal steps take and what they leave: folders and their owners, programs still
// running in the destination, empty folders above the destination, and the closing of programs
// that hold files.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/AppClosingContext.h"
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"
#include "source/kx/instlogic/maintenance/FeatureRemovalServices.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "zellibs/zelutils/fs/PlatformFile.h"

namespace {

// These tests run the removal classes on an emulated device and compare what is gone, what is left
// and what was asked. `FeatureRemoval` takes features by the owners that the installed log gives
// their folders; `ProgramRemoval` looks for running programs, clears empty parent folders and
// wipes the destination; `AppClosingContext` drives a closing session on the device access. Most
// tests go through a table of cases that share one device and controller, so each case sets up its
// own files and options again. Listeners stand in for the user and count the questions.
class RetryListener : public InstallationTestListener {
public:
    bool askRetryUninstall() override
    {
        ++retryAsked;
        // The step runs before the answer is given, so a file it releases is already free when a
        // "yes" makes the check run again.
        if (onRetry)
            onRetry();
        // Each "yes" uses up one answer and the count stops at 0: with 2 the answers are yes, yes,
        // no, which makes three questions.
        return retryAnswers > 0 && retryAnswers-- > 0;
    }
    int retryAnswers = 0;
    int retryAsked = 0;
    std::function<void()> onRetry;
};

// A feature as the installed log records it: its files by device path.
std::shared_ptr<Feature> recordedFeature(const CString& name, std::initializer_list<const char16_t*> files)
{
    auto feature = Feature::create(name);
    // The tree is emptied so that it holds the given paths and nothing else.
    feature->getContentTree()->clear();
    for (const char16_t* file : files) {
        std::shared_ptr<FileEntryBase> node = feature->getContentTree();
        // Skips the leading backslash, which each path therefore must have. For
        // "\App\shared\a.txt" the loop then makes the folders "App" and "shared", and the rest,
        // "a.txt", becomes the file.
        CString rest = file + 1;
        for (int slash = rest.Find(u'\\'); slash >= 0; slash = rest.Find(u'\\')) {
            const CString part = rest.Left(slash);
            // A folder already in the tree is used again, so two files below "\App" hang under one
            // "App" node and not under two of the same name.
            const int index = node->findChild(part);
            if (index >= 0) {
                node = node->getChild(index);
            } else {
                auto folder = FileList::create(part);
                node->addChild(folder);
                node = folder;
            }
            rest = rest.Mid(slash + 1);
        }
        node->addChild(FileComponent::create(rest));
    }
    return feature;
}

class RemovalRules : public ::testing::Test {
protected:
    // This is the destination in all these tests; the running check and the wipe below work on
    // files placed under it.
    RemovalRules() { controller.getPathContext().setBaseFolder(u"\\Program Files\\App"); }

    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    // One services object is handed to all the removals of a test.
    FeatureRemovalServices services;
    RetryListener listener;
};

}  // namespace

TEST_F(RemovalRules, AFolderGoesWithItsLastOwnerAndCountsNeverWrap)
{
    // A and B share "\App\shared"; C, a feature this run installed, is not in the installed log.
    auto a = recordedFeature(u"A", {u"\\App\\shared\\a.txt", u"\\App\\onlyA\\a2.txt"});
    auto b = recordedFeature(u"B", {u"\\App\\shared\\b.txt"});
    auto c = recordedFeature(u"C", {u"\\App\\shared\\c.txt", u"\\App\\fresh\\c2.txt"});
    for (const char16_t* file : {u"\\App\\shared\\a.txt", u"\\App\\onlyA\\a2.txt", u"\\App\\shared\\b.txt",
                                 u"\\App\\shared\\c.txt", u"\\App\\fresh\\c2.txt"})
        device.write(file, "x");
    // Only A and B are logged, so by the log "shared" has two owners, "onlyA" has one, and "fresh"
    // is unknown.
    controller.getInstalledLog()->addFeature(a);
    controller.getInstalledLog()->addFeature(b);
    const auto never = [] { return false; };

    FeatureRemoval first(controller, nullptr, never, services);
    // With false as the second argument the feature also leaves the installed log, and the owners
    // of "shared" go from two to one.
    EXPECT_TRUE(first.run({a}, false));
    EXPECT_FALSE(device.exists(u"\\App\\onlyA"));
    EXPECT_FALSE(device.exists(u"\\App\\shared\\a.txt"));
    EXPECT_TRUE(device.exists(u"\\App\\shared\\b.txt")) << "B still owns the folder";
    EXPECT_FALSE(controller.getInstalledLog()->findFeature(u"A"));

    // B and C go in one run: B's removal takes the last count of "shared"; C finds it at zero,
    // which still means the last owner, never a count wrapped around.
    FeatureRemoval second(controller, &listener, never, services);
    // With true the files and folders go but the log entries stay, as the check for B below shows.
    EXPECT_TRUE(second.run({b, c}, true));
    EXPECT_FALSE(device.exists(u"\\App\\shared"));
    EXPECT_FALSE(device.exists(u"\\App\\fresh")) << "a folder the log does not know has no other owner";
    EXPECT_TRUE(device.exists(u"\\App")) << "the top-level folder stays";
    EXPECT_TRUE(controller.getInstalledLog()->findFeature(u"B")) << "kept in the log";

    FeatureRemoval none(controller, nullptr, never, services);
    // A run with no features reports false, not an empty success.
    EXPECT_FALSE(none.run({}, false));
}

TEST_F(RemovalRules, AProgramFileThatCannotBeOpenedForWritingCountsAsRunning)
{
    // `asked` counts the questions, one more than the "yes" answers when the file stays held: two
    // retries give 3. When the first retry releases the file, the second check finds it free and
    // the count stays at 1.
    struct Case {
        const char* name;
        const char16_t* held;  // held open without write sharing, or null
        bool updateSilently;
        int retryAnswers;
        bool releaseOnRetry;
        bool running;
        int asked;
    } cases[] = {
            {"nothing held", nullptr, false, 0, false, false, 0},
            {"a held program in capitals, deep down", u"\\Program Files\\App\\bin\\deep\\TOOL.EXE", false, 0, false,
             true, 1},
            {"a held data file", u"\\Program Files\\App\\bin\\data.txt", false, 0, false, false, 0},
            {"retried until released", u"\\Program Files\\App\\app.exe", false, 2, true, false, 1},
            {"retried while still held", u"\\Program Files\\App\\app.exe", false, 2, false, true, 3},
            {"update_silently never checks", u"\\Program Files\\App\\app.exe", true, 0, false, false, 0},
    };
    for (const char16_t* file : {u"\\Program Files\\App\\app.exe", u"\\Program Files\\App\\bin\\data.txt",
                                 u"\\Program Files\\App\\bin\\deep\\TOOL.EXE"})
        device.write(file, "MZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HalFileHandle held = HAL_NO_FILE;
        if (c.held != nullptr) {
            // The handle only reads but denies writing to others, so opening the file for writing
            // fails while it is held, which is what the check takes for a running program.
            held = device.hal->openFileWithFlags(c.held, PF_OPEN_EXISTING | PF_READ | PF_DENY_WRITE, nullptr);
            ASSERT_NE(held, HAL_NO_FILE);
        }
        RetryListener asked;
        asked.retryAnswers = c.retryAnswers;
        if (c.releaseOnRetry)
            asked.onRetry = [&] {
                // Clearing `held` after closing keeps the end of the case from closing the same
                // handle twice; the lambda works on the variable by reference for this reason.
                device.hal->closeFile(held);
                held = HAL_NO_FILE;
            };
        // Options start from their defaults in each case, so a silent update set by one case does
        // not carry over.
        InstallerOptions options;
        options.updateSilently = c.updateSilently;
        controller.setStartOptions(options);
        ProgramRemoval removal(controller, &asked, [] { return false; });
        EXPECT_EQ(removal.isProgramRunning(), c.running);
        EXPECT_EQ(asked.retryAsked, c.asked);
        // Cases that never released the file do it here, since the next case may expect it to be
        // free.
        if (held != HAL_NO_FILE)
            device.hal->closeFile(held);
    }
}

TEST_F(RemovalRules, EmptyFoldersGoUpwardUntilARemovalFails)
{
    // The cases cover the forms a start path can have, with doubled or mixed separators, and the
    // two places where the climb can end: at a parent that holds a file, or at the start itself.
    struct Case {
        const char* name;
        const char16_t* start;
        const char16_t* keeper;  // a file that keeps its folder, or null
        std::vector<const char16_t*> gone;
        std::vector<const char16_t*> kept;
    } cases[] = {
            {"all empty, trailing separators", u"\\a\\b\\c\\\\", nullptr, {u"\\a\\b\\c", u"\\a\\b", u"\\a"}, {}},
            {"stops at the first folder that stays",
             u"\\a\\b\\c",
             u"\\a\\keep.txt",
             {u"\\a\\b\\c", u"\\a\\b"},
             {u"\\a"}},
            // The start itself stays: nothing above it is tried, empty or not.
            {"the start stays", u"\\a/b", u"\\a\\b\\keep.txt", {}, {u"\\a\\b", u"\\a"}},
            {"slashes as separators", u"/a/b/c/", nullptr, {u"\\a\\b\\c", u"\\a\\b", u"\\a"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole chain is made again for each case, because the case before removed some or all
        // of it.
        device.makeFolder(u"\\a\\b\\c");
        if (c.keeper != nullptr)
            device.write(c.keeper, "k");
        // Needs no `ProgramRemoval` object, only the device access and the start folder.
        ProgramRemoval::removeEmptyFoldersUpward(*device.hal, c.start);
        for (size_t i = 0; i < c.gone.size(); ++i)
            EXPECT_FALSE(device.exists(c.gone[i])) << "gone #" << i;
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_TRUE(device.exists(c.kept[i])) << "kept #" << i;
        // Clears the kept folders and the keeper file, which would otherwise stop the climb in the
        // next case.
        std::filesystem::remove_all(device.host("a"));
    }
}

namespace {

// A device access that can close programs, recording what it is asked.
class ClosingHal : public LocalHal {
public:
    bool beginAppClosing(DWORD& closing) override
    {
        calls += "begin ";
        // A fixed session number, repeated in the "add" entries, shows that the context passes on
        // the number it was given here.
        closing = 42;
        return canClose;
    }
    bool addAppToClosing(DWORD closing, DWORD count, const LockingProcess& process) override
    {
        calls += "add" + std::to_string(closing) + "," + std::to_string(count) + " ";
        // The text "refuse" is this test's own mark for a program that the device does not accept.
        return process.text != u"refuse";
    }
    bool closeApps(DWORD) override
    {
        calls += "close ";
        return closeResult;
    }
    bool finishAppClosing(DWORD) override
    {
        calls += "finish ";
        return true;
    }
    bool endAppClosing(DWORD) override
    {
        calls += "end ";
        return true;
    }
    std::string calls;
    bool canClose = true;
    bool closeResult = true;
};

// Builds an entry of the list of programs holding files; the text matters only to the fake above.
LockingProcess holder(const char16_t* file, const char16_t* text = u"")
{
    LockingProcess process;
    process.fileName = file;
    process.text = text;
    return process;
}

}  // namespace

TEST_F(RemovalRules, ProgramsHoldingFilesAreClosedWhereTheDeviceCan)
{
    // The result is true only if every listed program was added and closed. With "a.exe" and
    // "b.dll" the first is closed, but the library was skipped, so the result is false. A refused
    // program ends the request before "close". "B.EXE" shows that capitals in the extension make
    // no difference.
    struct Case {
        const char* name;
        bool canClose;
        bool closeResult;
        std::vector<LockingProcess> list;
        bool result;
        const char* calls;
    } cases[] = {
            {"no closing on this device", false, true, {holder(u"app.exe")}, false, "begin "},
            {"an empty list", true, true, {}, true, "begin "},
            {"programs closed", true, true, {holder(u"a.exe"), holder(u"B.EXE")}, true, "begin add42,1 add42,1 close "},
            {"closing failed", true, false, {holder(u"a.exe")}, false, "begin add42,1 close "},
            {"a library is not added", true, true, {holder(u"a.exe"), holder(u"b.dll")}, false, "begin add42,1 close "},
            {"nothing added", true, true, {holder(u"b.dll")}, false, "begin "},
            {"a refused program", true, true, {holder(u"a.exe", u"refuse")}, false, "begin add42,1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hal = std::make_shared<ClosingHal>();
        hal->canClose = c.canClose;
        hal->closeResult = c.closeResult;
        AppClosingContext context(hal);
        EXPECT_EQ(context.closeLockingApps(c.list), c.result);
        // The context still exists at this point, so the expected calls hold no "finish" or "end".
        EXPECT_EQ(hal->calls, c.calls);
        EXPECT_EQ(context.getState(), c.canClose ? AppClosingContext::Active : AppClosingContext::Unavailable);
    }

    // A session stays open across requests until it is ended; a device that cannot close is not
    // asked again.
    auto hal = std::make_shared<ClosingHal>();
    {
        AppClosingContext context(hal);
        context.closeLockingApps({holder(u"a.exe")});
        // The session begun by the first request is used again, so there is no second "begin".
        context.closeLockingApps({holder(u"b.exe")});
        context.end();
        // Ending a session that is already over makes no calls on the device.
        context.end();
        EXPECT_EQ(context.getState(), AppClosingContext::NotBegun);
        // After the end a new request begins a new session, even with an empty list. It is left
        // open on purpose: the last "finish end" comes from the context's destructor.
        context.closeLockingApps({});
    }
    EXPECT_EQ(hal->calls, "begin add42,1 close add42,1 close finish end begin finish end ");
    AppClosingContext local(device.hal);
    // An empty list succeeds where closing is available, so false here comes from the device
    // alone.
    EXPECT_FALSE(local.closeLockingApps({}));
    EXPECT_FALSE(local.closeLockingApps({}));
    EXPECT_EQ(local.getState(), AppClosingContext::Unavailable);
}

TEST_F(RemovalRules, TheWipeEmptiesTheDestinationAndExtraFoldersWhenChosenAndAllowed)
{
    struct Case {
        const char* name;
        bool chosen;
        const char16_t* allowed;
        bool wiped;
    } cases[] = {
            {"not chosen", false, u"Yes", false},
            {"not allowed", true, u"No", false},
            {"chosen and allowed", true, u"Yes", true},
    };
    auto& properties = controller.getInstallData()->getProperties();
    // The entries differ from the real folders in case and separators, and must still match
    // "\Data" and the destination. The last one names an unknown token, which must not keep the
    // others from being wiped.
    ASSERT_TRUE(properties.setValue(ProjectProperty::WipeExtraFolders, u"\\DATA\\;/program files/app;<NoSuchToken>"));
    // The pattern has no folder part and also protects "b.job" one level down, in "sub".
    ASSERT_TRUE(properties.setValue(ProjectProperty::WipeExceptions, u"*.job"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char16_t* file :
             {u"\\Program Files\\App\\a.txt", u"\\Program Files\\App\\sub\\b.job", u"\\Data\\c.txt", u"\\Other\\d.txt"})
            device.write(file, "x");
        // The wipe needs both the project's permission and the user's choice; the first two cases
        // each lack one of them.
        ASSERT_TRUE(properties.setValue(ProjectProperty::AllowWipe, c.allowed));
        controller.setDestinationChoice(c.chosen);
        InstallationTestListener seen;
        ProgramRemoval(controller, &seen, [] { return false; }).wipeDestination();
        // The start is reported only when the wipe really takes place.
        EXPECT_EQ(seen.saw("wipeStarted"), c.wiped);
        // The file has to exist exactly when nothing was wiped, hence the test for unequal values.
        EXPECT_NE(device.exists(u"\\Program Files\\App\\a.txt"), c.wiped);
        EXPECT_NE(device.exists(u"\\Data\\c.txt"), c.wiped);
        EXPECT_TRUE(device.exists(u"\\Program Files\\App\\sub\\b.job")) << "an exception stays";
        EXPECT_TRUE(device.exists(u"\\Other\\d.txt"));
        EXPECT_TRUE(device.exists(u"\\Data")) << "the folders themselves stay";
    }
}
