// Removal of earlier CAB installations through the device's own tools: "unload.exe" with a
// ".unload" file made by iconv, and "wceload.exe" installing an uninstaller CAB made by gcab that
// deletes the earlier files and then the done marker. The uninstaller's waits follow the virtual
// clock; each poll gives the tool a few real milliseconds to work.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kxinstlogic/maintenance/MaintenanceTestSupport.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/maintenance/AppsCabUninstaller.h"
#include "source/kx/instlogic/maintenance/EarlierCabInstallation.h"
#include "source/kx/instlogic/maintenance/WceloadCabUninstaller.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Runs both kinds of uninstaller against a device root that the tests fill, and checks what is
// left afterwards. The fixture's controller carries the target platform and two pairs of names,
// the current CAB's and the earlier one's; together they decide which mechanism is looked for and
// under which names. A TestProgress passed to run() is the way into the watch: its onPoll callback
// can look at the device or change it between polls. StalledRemoval reuses the fixture for
// removals that do not finish.
constexpr char kUnloadText[] =
        "[Files]\n0\n \\Program Files\\Field App\n fieldapp.exe\n0\n \\Program Files\\Field App\n maps.dat\n"
        "0\n \\Windows\n fieldapp.dll\n";

// The uninstaller CAB's provisioning document: deletes each file, then the done marker.
std::string uninstallerDocument(const std::vector<std::pair<std::string, std::string>>& deletions)
{
    std::string xml = "<wap-provisioningdoc><characteristic type=\"FileOperation\">";
    // Every pair gets a folder element of its own, in the order given, and the marker goes in only
    // when the caller lists it. Names are inserted unescaped, so they must hold no XML markup
    // characters.
    for (const auto& [folder, file] : deletions)
        xml += "<characteristic type=\"" + folder + "\" translation=\"install\"><characteristic type=\"" + file +
               "\" translation=\"install\"><characteristic type=\"Delete\"/></characteristic></characteristic>";
    return xml + "</characteristic></wap-provisioningdoc>";
}

class CabRemoval : public ::testing::Test {
protected:
    CabRemoval()
    {
        // On this platform the earlier installation is removed through unload.exe; tests of the
        // wceload way switch to PLATFORM_WM6 first.
        controller.setTargetPlatform(PLATFORM_HA1JW1);
        setProperty(controller, ProjectProperty::CabProvider, u"Tarven");
        setProperty(controller, ProjectProperty::CabProgramName, u"Field App");
        // Provider, blank and program name give "Old Maker Field App 1", the name used for the
        // registry key, the ".unload" file and the AppMgr folder. The pair must differ from the
        // current one, or nothing earlier is found.
        setProperty(controller, ProjectProperty::OldMobileCabProvider, u"Old Maker");
        setProperty(controller, ProjectProperty::OldMobileCabProgramName, u"Field App 1");
    }

    // The earlier installation's files, its registry key and its ".unload" file.
    void installEarlier()
    {
        device.write("Program Files/Field App/fieldapp.exe", "program");
        device.write("Program Files/Field App/maps.dat", "maps");
        // Not listed in kUnloadText, so the removal has to leave it alone.
        device.write("Program Files/Field App/settings.ini", "the user's");
        device.write("Windows/fieldapp.dll", "library");
        HalRegKey key = 0;
        ASSERT_TRUE(device.hal->regCreateKey(HAL_HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Old Maker Field App 1", 0, key));
        // The text "1" with its terminating null in UTF-16LE, four bytes, stored below as type 1,
        // REG_SZ.
        const BYTE data[] = {'1', 0, 0, 0};
        ASSERT_TRUE(device.hal->regSetValue(key, u"Instl", 1, data, sizeof data));
        device.hal->regCloseKey(key);
        device.writeConverted("Windows/Old Maker Field App 1.unload", kUnloadText, "UTF-16LE");
    }
    bool earlierKeyExists()
    {
        HalRegKey key = 0;
        const bool found =
                device.hal->regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Old Maker Field App 1", 0, 0, key);
        if (found)
            device.hal->regCloseKey(key);
        return found;
    }
    // A payload holding the CAB made by gcab from the document under the entry name.
    void payloadWithUninstaller(const char16_t* entry, const std::string& document)
    {
        const std::filesystem::path staging = device.host(".staging");
        std::filesystem::create_directories(staging);
        // The temporary stream closes at the end of the statement, so gcab finds the whole
        // document on disk. With -n the CAB stores the bare name _setup.xml, without the path of
        // the staging folder.
        std::ofstream(staging / "_setup.xml", std::ios::binary) << document;
        const PeerResult made =
                runPeer({"gcab", "-c", "-n", (staging / "u.cab").string(), (staging / "_setup.xml").string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string cab = TempDeviceRoot::readHost(staging / "u.cab");
        std::filesystem::remove_all(staging);
        device.writeArchive("Storage Card/setup.kxres", {{entry, ARCHIVE_METHOD_STORED, cab}});
        auto archive = std::make_shared<PayloadArchive>(device.hal);
        int error = -1;
        ASSERT_TRUE(archive->open(u"\\Storage Card\\setup.kxres", error)) << error;
        controller.setPayloadArchive(archive);
    }
    std::shared_ptr<MaintenanceOperation> findEarlier()
    {
        // The stale operation checks that the list is replaced. If it were kept, a search without
        // a result would leave one element and a successful one two, and both would fail the size
        // check below.
        std::vector<std::shared_ptr<MaintenanceOperation>> operations {std::make_shared<AppsCabUninstaller>(
                device.hal, u"stale", u"entry", u"\\x.unload", std::vector<CString>())};
        const bool found = findEarlierCabInstallation(device.hal, controller, controller, true, operations);
        EXPECT_EQ(found, operations.size() == 1);
        return found ? operations.front() : nullptr;
    }

    MaintenanceDevice device;
    InstallerController controller {device.hal, device.hal};
    VirtualClockOn clock;
};

TEST_F(CabRemoval, UnloadRemovesTheEarlierInstallationNamedWithBlanks)
{
    installEarlier();
    const auto operation = std::dynamic_pointer_cast<AppsCabUninstaller>(findEarlier());
    ASSERT_TRUE(operation);
    CString description;
    operation->getDescription(description);
    EXPECT_EQ(toUtf8(description), "\\Program Files\\Field App/");  // names joined by "/"
    EXPECT_EQ(operation->getFiles().size(), 3u);

    TestProgress progress;
    // Virtual time moves 100 ms per poll, so six minutes without progress are over after 3600
    // polls. With no real pause they could run out before unload.exe has done its work; 2 ms per
    // poll stretch them to about 7 real seconds.
    progress.realPauseMs = 2;
    EXPECT_EQ(operation->run(controller, &progress), MaintenanceOperation::kDone);

    EXPECT_EQ(device.startedPrograms(), std::vector<std::string> {"unload.exe\tOld Maker Field App 1"});
    EXPECT_FALSE(device.exists("Program Files/Field App/fieldapp.exe"));
    EXPECT_FALSE(device.exists("Program Files/Field App/maps.dat"));
    EXPECT_FALSE(device.exists("Windows/fieldapp.dll"));
    EXPECT_FALSE(device.exists("Windows/Old Maker Field App 1.unload"));
    EXPECT_FALSE(earlierKeyExists());
    EXPECT_EQ(device.read("Program Files/Field App/settings.ini"), "the user's");
}

TEST_F(CabRemoval, WceloadRunsTheUninstallerCabThatDeletesTheFilesThenTheDoneMarker)
{
    controller.setTargetPlatform(PLATFORM_WM6);
    device.write("Program Files/Field App/fieldapp.exe", "program");
    device.write("Program Files/Field App/maps.dat", "maps");
    device.writeConverted("Windows/AppMgr/Old Maker Field App 1/Old Maker Field App 1.xml",
                          "<wap-provisioningdoc><characteristic type=\"FileOperation\">"
                          "<characteristic type=\"\\Program Files\\Field App\\fieldapp.exe\" translation=\"install\"/>"
                          "<characteristic type=\"\\Program Files\\Field App\\maps.dat\" translation=\"install\"/>"
                          "</characteristic></wap-provisioningdoc>",
                          "UTF-16LE");
    // A library beside the documents is not read, even when it looks like one.
    device.write("Windows/AppMgr/Old Maker Field App 1/setup.DLL",
                 "<a><characteristic type=\"FileOperation\"><characteristic type=\"\\Windows\\coredll.dll\" "
                 "translation=\"install\"/></characteristic></a>");
    // The uninstaller names the marker first: it still goes only once every file is gone. Many
    // files make the time between the first and the last deletion long enough to be seen.
    std::vector<std::pair<std::string, std::string>> deletions {{"\\Temp", "kx_uninst_done.txt"}};
    for (int i = 0; i < 100; ++i) {
        device.write("Program Files/Field App/Data/f" + std::to_string(i), "x");
        deletions.push_back({"\\Program Files\\Field App\\Data", "f" + std::to_string(i)});
    }
    // These two come last, so fieldapp.exe is the last of the 102 files in the list, and while it
    // exists the deletions are not finished.
    deletions.push_back({"\\Program Files\\Field App", "maps.dat"});
    deletions.push_back({"\\Program Files\\Field App", "fieldapp.exe"});
    payloadWithUninstaller(u"SignedCabUninstallerLegacy", uninstallerDocument(deletions));

    const auto operation = std::dynamic_pointer_cast<WceloadCabUninstaller>(findEarlier());
    ASSERT_TRUE(operation);
    // Only the two names in the XML document count: coredll.dll from setup.DLL would make it
    // three, and the Data files are deleted by the CAB without being listed there.
    EXPECT_EQ(operation->getFiles().size(), 2u);
    TestProgress progress;
    progress.realPauseMs = 1;
    bool markerWentFirst = false;
    progress.onPoll = [&](int) {
        // The marker has to be tested first. The other way round, the tool could delete
        // fieldapp.exe and then the marker between the two tests, and a correct order would look
        // wrong. Once set, the flag stays set, so one bad poll is enough to fail the test.
        markerWentFirst = markerWentFirst || (!device.exists("Temp/kx_uninst_done.txt") &&
                                              device.exists("Program Files/Field App/fieldapp.exe"));
    };
    EXPECT_EQ(operation->run(controller, &progress), MaintenanceOperation::kDone);

    EXPECT_EQ(device.startedPrograms(),
              std::vector<std::string> {"wceload.exe\t/noui \"\\Temp\\TarvenInstaller.cab\""});
    EXPECT_FALSE(markerWentFirst);
    EXPECT_FALSE(device.exists("Program Files/Field App/fieldapp.exe"));
    EXPECT_FALSE(device.exists("Program Files/Field App/maps.dat"));
    EXPECT_FALSE(device.exists("Program Files/Field App/Data/f99"));
    EXPECT_FALSE(device.exists("Temp/kx_uninst_done.txt"));
    EXPECT_TRUE(device.exists("Temp/TarvenInstaller.cab"));  // left as it is
}

TEST_F(CabRemoval, FindsTheEarlierInstallationByThePlatformsMechanism)
{
    // Traces for both mechanisms are there at once, the ".unload" file and the AppMgr folder made
    // below, so with the same names the platform alone decides the kind found.
    installEarlier();
    device.makeFolder(u"\\Windows\\AppMgr\\Old Maker Field App 1");
    struct Case {
        const char* name;
        PlatformId platform;
        const char16_t* oldProgramName;
        const char* kind;  // "apps", "wceload" or nothing
    } cases[] = {
            {"unload platform", PLATFORM_MX71, u"Field App 1", "apps"},
            {"application manager platform", PLATFORM_WM6, u"Field App 1", "wceload"},
            {"desktop", PLATFORM_WIN32, u"Field App 1", nullptr},
            {"names are the current ones", PLATFORM_MX71, u"Field App", nullptr},
            {"no such installation", PLATFORM_MX71, u"Field App 2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setTargetPlatform(c.platform);
        // That row needs both old names equal to the current ones. The provider is put back at the
        // end of each turn, so the next row searches for Old Maker again.
        if (c.oldProgramName == CString(u"Field App"))
            setProperty(controller, ProjectProperty::OldMobileCabProvider, u"Tarven");
        setProperty(controller, ProjectProperty::OldMobileCabProgramName, c.oldProgramName);
        const auto operation = findEarlier();
        if (!c.kind)
            EXPECT_FALSE(operation);
        else if (std::string(c.kind) == "apps")
            EXPECT_TRUE(std::dynamic_pointer_cast<AppsCabUninstaller>(operation));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<WceloadCabUninstaller>(operation));
        setProperty(controller, ProjectProperty::OldMobileCabProvider, u"Old Maker");
    }
    // A folder where the ".unload" file would be is no installation.
    std::filesystem::remove(device.host("Windows/Old Maker Field App 1.unload"));
    device.makeFolder(u"\\Windows\\Old Maker Field App 1.unload");
    controller.setTargetPlatform(PLATFORM_MX71);
    // The last row left "Field App 2" behind, with which nothing would be found anyway. The
    // registry key from installEarlier() still exists here, so it does not count as an
    // installation by itself.
    setProperty(controller, ProjectProperty::OldMobileCabProgramName, u"Field App 1");
    EXPECT_FALSE(findEarlier());
}

TEST_F(CabRemoval, OwnUninstallerUsesTheProjectsCabNamesOnDevicePlatformsOnly)
{
    std::shared_ptr<CabUninstaller> own;
    controller.setTargetPlatform(PLATFORM_QLWC);
    ASSERT_TRUE(makeOwnCabUninstaller(device.hal, controller, controller, own));
    const auto apps = std::dynamic_pointer_cast<AppsCabUninstaller>(own);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->getUnloadPath(), u"\\Windows\\Tarven Field App.unload");
    EXPECT_TRUE(apps->getFiles().empty());

    controller.setTargetPlatform(PLATFORM_WM6);
    ASSERT_TRUE(makeOwnCabUninstaller(device.hal, controller, controller, own));
    EXPECT_TRUE(std::dynamic_pointer_cast<WceloadCabUninstaller>(own));
    EXPECT_EQ(own->getProvider(), u"Tarven");

    controller.setTargetPlatform(PLATFORM_WIN64);
    EXPECT_FALSE(makeOwnCabUninstaller(device.hal, controller, controller, own));
    // The pointer still held the wceload uninstaller from the step before, so the failing call has
    // to clear it.
    EXPECT_FALSE(own);
}

TEST_F(CabRemoval, UninstallerCabEntryFollowsPlatformAndNames)
{
    // PLATFORM_WM6 asks for a signed entry, PLATFORM_K7WINCE for a plain one. The ending is New
    // only when provider and program both match the current names: the second row differs in the
    // program alone, the fourth in the provider alone, and both get Legacy.
    struct Case {
        PlatformId platform;
        const char16_t* provider;
        const char16_t* program;
        const char16_t* entry;
    } cases[] = {
            {PLATFORM_WM6, u"Tarven", u"Field App", u"SignedCabUninstallerNew"},
            {PLATFORM_WM6, u"Tarven", u"Field App 1", u"SignedCabUninstallerLegacy"},
            {PLATFORM_K7WINCE, u"Tarven", u"Field App", u"CabUninstallerNew"},
            {PLATFORM_K7WINCE, u"Old Maker", u"Field App", u"CabUninstallerLegacy"},
    };
    for (const Case& c : cases) {
        controller.setTargetPlatform(c.platform);
        EXPECT_EQ(WceloadCabUninstaller::uninstallerEntryName(controller, controller, c.provider, c.program), c.entry);
    }
}

TEST_F(CabRemoval, WceloadFailsAtOnceWithoutItsUninstallerCab)
{
    controller.setTargetPlatform(PLATFORM_WM6);
    payloadWithUninstaller(u"CabUninstallerLegacy", uninstallerDocument({}));  // not the signed one
    WceloadCabUninstaller operation(device.hal, u"Old Maker", u"Field App 1", {});
    EXPECT_EQ(operation.run(controller, nullptr), MaintenanceOperation::kFailed);
    EXPECT_TRUE(device.startedPrograms().empty());
    // The test never writes the marker itself: run() puts it on the device even when it fails for
    // want of the CAB.
    EXPECT_TRUE(device.exists("Temp/kx_uninst_done.txt"));
}

// A removal that never finishes: "unload.exe" finds no ".unload" under the names, so the watched
// file stays. Files sampled at chosen moments disappear as if a slow removal took them.
class StalledRemoval : public CabRemoval {
protected:
    StalledRemoval()
    {
        for (int i = 0; i < 4; ++i)
            device.write("Program Files/Slow/f" + std::to_string(i), "x");
        // This file names only f0. The operations below get all four names from files() and watch
        // this path, while unload.exe is started for other names.
        device.writeConverted("Windows/Slow.unload", "0\n \\Program Files\\Slow\n f0\n", "UTF-16LE");
    }
    // The order counts: the progress reports checked below name the first of these files that is
    // still there.
    std::vector<CString> files() const
    {
        return {u"\\Program Files\\Slow\\f0", u"\\Program Files\\Slow\\f1", u"\\Program Files\\Slow\\f2",
                u"\\Program Files\\Slow\\f3"};
    }
    ULONGLONG elapsed(const std::function<void()>& run) const
    {
        const ULONGLONG start = platform::VirtualClock::now();
        run();
        return platform::VirtualClock::now() - start;
    }
};

TEST_F(StalledRemoval, FailsAfterSixMinutesWithoutProgressAndCanThenBeForced)
{
    AppsCabUninstaller operation(device.hal, u"Nobody", u"Here", u"\\Windows\\Slow.unload", files());
    TestProgress progress;
    ULONGLONG took = elapsed([&] { EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kFailed); });
    // Six minutes are 6 * 60 * 1000 = 360000 ms; the upper bound allows less than ten seconds on
    // top.
    EXPECT_GE(took, 360000u);
    EXPECT_LT(took, 370000u);
    EXPECT_EQ(operation.getProgress(), 0u);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().text, u"\\Program Files\\Slow\\f0");
    EXPECT_EQ(progress.reports.back().percent, 0u);

    // Forcing deletes all four files handed to the operation, not just the f0 named in the
    // ".unload" file, and that file as well. It also works without a progress object.
    EXPECT_EQ(operation.force(controller, nullptr), MaintenanceOperation::kForced);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(device.exists("Program Files/Slow/f" + std::to_string(i)));
    EXPECT_FALSE(device.exists("Windows/Slow.unload"));
}

TEST_F(StalledRemoval, EachSampledFileThatDisappearsRestartsTheSixMinutes)
{
    AppsCabUninstaller operation(device.hal, u"Nobody", u"Here", u"\\Windows\\Slow.unload", files());
    TestProgress progress;
    // Two files go after five minutes: the removal then has six more minutes from the next test.
    progress.onPoll = [&](int poll) {
        // 3000 polls of 100 ms are 300000 ms, five minutes, so one minute of the first allowance
        // is left when the files go.
        if (poll == 3000) {
            std::filesystem::remove(device.host("Program Files/Slow/f0"));
            std::filesystem::remove(device.host("Program Files/Slow/f1"));
        }
    };
    ULONGLONG took = elapsed([&] { EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kFailed); });
    // Without the restart the run would end at about 360000 ms. The upper bound leaves 20 seconds,
    // since the new six minutes start only when the loss of the files is next noticed.
    EXPECT_GE(took, 300000u + 360000u);
    EXPECT_LT(took, 300000u + 380000u);
    EXPECT_EQ(operation.getProgress(), 2u);  // so no force is offered
    EXPECT_EQ(progress.reports.back().text, u"\\Program Files\\Slow\\f2");
    // With f0 and f1 gone, 2 of 4 files make 50 percent, and f2 is the first one left.
    EXPECT_EQ(progress.reports.back().percent, 50u);
}

TEST_F(StalledRemoval, CancelStopsTheWatchWithinOnePoll)
{
    AppsCabUninstaller operation(device.hal, u"Nobody", u"Here", u"\\Windows\\Slow.unload", files());
    TestProgress progress;
    progress.cancelFromPoll = 45;
    ULONGLONG took = elapsed([&] { EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kStopped); });
    // The match is exact: 45 polls of 100 ms make 4500 ms, and one further wait would give 4600.
    EXPECT_EQ(took, 45u * 100u);
}

// A device access whose device is gone until it reconnects.
class UnplugHal : public LocalHal {
public:
    bool needsReconnect(OperationProgress*) override { return unplugged; }
    DetectionResult getDeviceType(DeviceCode& code, bool refresh) override
    {
        return unplugged ? DetectionResult::DeviceNotFound : LocalHal::getDeviceType(code, refresh);
    }
    bool reconnect() override
    {
        // Every try counts, whether it succeeds or not: with reconnectsNeeded = 3 the first two
        // return false and the third true. The unplugged flag is left as it is, so
        // needsReconnect() goes on returning true after a success until the test changes it.
        ++reconnects;
        return reconnects >= reconnectsNeeded;
    }
    std::atomic<bool> unplugged {false};
    int reconnects = 0;
    int reconnectsNeeded = 1000;
};

TEST_F(StalledRemoval, ALostDeviceIsWaitedForWhileTheUserWantsTo)
{
    auto hal = std::make_shared<UnplugHal>();
    // One operation runs three times here, and the started programs add up over the blocks: none
    // in the first, one in the second, one in the third.
    AppsCabUninstaller operation(hal, u"Nobody", u"Here", u"\\Windows\\Slow.unload", files());
    {
        SCOPED_TRACE("unplugged before the start, user declines");
        hal->unplugged = true;
        TestProgress progress;
        EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kStopped);
        EXPECT_EQ(progress.resumeQuestions, 1);
        EXPECT_TRUE(device.startedPrograms().empty());
    }
    {
        SCOPED_TRACE("unplugged while watching, user declines");
        hal->unplugged = false;
        TestProgress progress;
        // The device is gone from poll 11 on. Declining now gives kFailed, while declining before
        // the start gave kStopped. The run ends at poll 30, so the loss is not acted on at the
        // very next poll.
        progress.onPoll = [&](int poll) { hal->unplugged = poll > 10; };
        EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kFailed);
        EXPECT_EQ(progress.resumeQuestions, 1);
        EXPECT_EQ(progress.polls, 30);
    }
    {
        SCOPED_TRACE("unplugged before the start, reconnected on the third try");
        hal->unplugged = true;
        hal->reconnects = 0;
        hal->reconnectsNeeded = 3;
        TestProgress progress;
        progress.resumeAnswer = true;
        // Once reconnected, the run goes on to start unload.exe, and this cancel ends its watch at
        // the first poll.
        progress.cancelFromPoll = 1;
        EXPECT_EQ(operation.run(controller, &progress), MaintenanceOperation::kStopped);  // the cancel, later
        EXPECT_EQ(progress.resumeQuestions, 3);
        EXPECT_EQ(device.startedPrograms().size(), 2u);
    }
}

}  // namespace
