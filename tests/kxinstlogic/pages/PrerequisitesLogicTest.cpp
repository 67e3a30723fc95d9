// The prerequisites page logic driven as its page drives it, through its observer, against an
// emulated target and the loopback HTTP server: the integrity check, the device check, the
// connection check, the bulletin and a newer installer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PrerequisitesTestSupport.h"
#include "httpserver/TestHttpServer.h"
#include "kxinstlogic/LogCapture.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "zellibs/zelutils/digest/Sha1.h"

// Named, so that no other source of a unity batch meets these names.
namespace prerequisites_test {

// Builds a small bulletin for the given installer version. The extra text goes in between the
// Installer and Version elements as it is, so a caller passes complete elements with their own
// line end.
std::string bulletinXml(const std::string& installerVersion, const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Bulletin>\n <Installer InstallerVersion=\"" +
           installerVersion + "\"/>\n" + extra + " <Version Ver=\"2.1\" RevNum=\"5\"></Version>\n</Bulletin>\n";
}

// The hex form is what the digest attribute of an EmptyInstaller entry carries; the trailer of a
// packed bulletin uses the raw form below.
std::string sha1Hex(const std::string& bytes)
{
    Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    return toUtf8(sha.hexDigest(Sha1::kDigestSize));
}

std::string sha1Raw(const std::string& bytes)
{
    Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    BYTE digest[Sha1::kDigestSize];
    sha.final(Sha1::kDigestSize, digest);
    // Built with an explicit length, since a digest may contain zero bytes and would be cut short
    // as a C string.
    return std::string(reinterpret_cast<const char*>(digest), Sha1::kDigestSize);
}

// LZMA-alone data followed by the SHA-1 of that data, as a packed bulletin is published.
std::string packBulletin(const std::filesystem::path& scratch, const std::string& xml)
{
    const std::string packed = xzLzma(scratch, xml);
    // The digest covers the compressed bytes, not the XML, so damage can be found without
    // unpacking anything.
    return packed + sha1Raw(packed);
}

// The page's part: start the checks, go on once the integrity check reported, fetch a newer
// installer when one is offered, and wait for the end.
void drivePage(PagePrerequisitesLogic& logic, RecordingObserver& observer)
{
    // Set before the checks start, or the first report, "restarted", would be lost.
    logic.setObserver(&observer);
    logic.restartChecks(0);
    // Waits for a pass ("integrity 1 3") or a failure ("integrity 0 4"), so that a failed check is
    // seen as such and does not run into the time-out.
    ASSERT_TRUE(observer.waitFor({"integrity 1 3", "integrity 0 4"}));
    // The device check and what follows it start with this call, not by themselves when the
    // integrity check ends; the page decides when to go on.
    logic.onIntegrityChecked();
    // The checks can stop at three points: finished, waiting for the page to fetch a newer
    // installer, or with an installer already started from a cached copy. Only the second needs
    // something more from the page.
    ASSERT_TRUE(observer.waitFor({"completed", "update installer", "launched"}));
    const auto events = observer.getEvents();
    // Looks at the last report alone: an offer is open only while nothing has followed it.
    if (events.back() == "update installer") {
        logic.startInstallerDownload();
        ASSERT_TRUE(observer.waitFor({"completed", "launched"}));
    }
}

}  // namespace prerequisites_test

// Runs the page's whole sequence against one bulletin location per row and compares the complete
// list of reports, then the controller's state. In these rows a run is offline exactly when it got
// no usable bulletin, yet the checks complete and Next stays possible in either case.
TEST(PrerequisitesLogic, ChecksTheTargetAndTheBulletinOnlineAndOffline)
{
    // Both spellings of the proxy variable are taken out for this test, so that a proxy set on the
    // host does not get between the checks and the loopback server.
    ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr);
    PrerequisitesDevice device;
    const std::filesystem::path served = device.host("served");
    std::filesystem::create_directories(served);
    TestHttpServer server(served.string());
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort());

    const std::string good = prerequisites_test::bulletinXml("5.1");
    std::string badDigest = prerequisites_test::packBulletin(device.host("scratch"), good);
    // Changes one bit in the last byte, which belongs to the SHA-1 trailer. The compressed data
    // stays intact, so the refusal can come from nothing but the digest.
    badDigest.back() ^= 1;
    struct Case {
        const char* name;
        std::string file;  // served under /files/, empty for none
        std::string content;
        std::string url;                  // the live-update location
        // The number after "finished" tells the outcomes apart: 0 for an applied bulletin, 2 for a
        // request the server refused, 3 for bytes that arrived but were not accepted. With the
        // server unreachable the connection check answers "online 0", no download is tried and no
        // "finished" follows.
        std::vector<std::string> online;  // the reports after the device check
        bool offline;
        bool bulletin;
    } cases[] = {
            {"plain bulletin",
             "b.xml",
             good,
             server.url("/files/b.xml"),
             {"internet?", "online 1", "finished 0", "completed"},
             false,
             true},
            {"packed bulletin",
             "b.kxb",
             prerequisites_test::packBulletin(device.host("scratch"), good),
             server.url("/files/b.kxb"),
             {"internet?", "online 1", "finished 0", "completed"},
             false,
             true},
            {"packed bulletin with a wrong digest",
             "b.kxb",
             badDigest,
             server.url("/files/b.kxb"),
             {"internet?", "online 1", "finished 3", "completed"},
             true,
             false},
            {"packed bulletin shorter than its trailer",
             "b.kxb",
             "0123456789",
             server.url("/files/b.kxb"),
             {"internet?", "online 1", "finished 3", "completed"},
             true,
             false},
            {"bulletin of another installer version",
             "b.xml",
             prerequisites_test::bulletinXml("4.2"),
             server.url("/files/b.xml"),
             {"internet?", "online 1", "finished 3", "completed"},
             true,
             false},
            {"bulletin missing on the server",
             "",
             "",
             server.url("/status/404"),
             {"internet?", "online 1", "finished 2", "completed"},
             true,
             false},
            {"server unreachable",
             "",
             "",
             closed + "/files/b.xml",
             {"internet?", "online 0", "completed"},
             true,
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty())
            writeHostFile(served / c.file, c.content);
        auto controller = device.makeController(c.url);
        RecordingObserver observer;
        {
            PagePrerequisitesLogic logic(*controller, controller->getDownloader());
            // Making the logic already moves the page sequence into the prerequisites mode; no
            // check has to run for that.
            EXPECT_EQ(controller->getPageSequence().getWizardMode(), WIZARD_MODE_PREREQUISITES);
            // A silent run goes on with the controller once it hears the downloads' end: the
            // checks are settled by then.
            std::atomic<int> settledAtTheEnd {-1};
            observer.onFinished = [&](int) {
                settledAtTheEnd = logic.areChecksCompleted() && controller->isOffline() == c.offline ? 1 : 0;
            };
            prerequisites_test::drivePage(logic, observer);
            // The unreachable server gives no "finished" report, so the callback never runs and
            // the value stays at -1. Such rows are left out of the next check.
            const bool finishes = std::any_of(c.online.begin(), c.online.end(),
                                              [](const std::string& e) { return e.rfind("finished", 0) == 0; });
            if (finishes) {
                EXPECT_EQ(settledAtTheEnd.load(), 1);
            }
            // These four reports are the same in all rows, since the integrity and device checks
            // do not depend on the bulletin. Comparing complete lists also catches a report that
            // comes twice or out of order.
            std::vector<std::string> expected = {"restarted", "integrity 1 3", "device?", "device 1"};
            expected.insert(expected.end(), c.online.begin(), c.online.end());
            EXPECT_EQ(observer.getEvents(), expected);
            EXPECT_TRUE(logic.areChecksCompleted());
            EXPECT_TRUE(logic.canGoNext());
            EXPECT_EQ(controller->isOffline(), c.offline);
            EXPECT_EQ(controller->hasUpdateBulletin(), c.bulletin);
            EXPECT_EQ(controller->getBulletinBytes().empty(), !c.bulletin);
            logic.setObserver(nullptr);
        }
        if (c.bulletin) {  // what was applied is the decoded document
            // Read after the logic is gone: the bytes belong to the controller. For the packed row
            // they must equal the XML before packing, without compression and trailer.
            EXPECT_EQ(std::string(controller->getBulletinBytes().begin(), controller->getBulletinBytes().end()), good);
        }
        // Rows share the names b.xml and b.kxb, so the folder is emptied to keep a row from being
        // served the file of the one before. The server goes on running and finds the folder made
        // anew.
        std::filesystem::remove_all(served);
        std::filesystem::create_directories(served);
    }
}

TEST(PrerequisitesLogic, StartsANewerInstallerOnlyWhenItIsTheAnnouncedFile)
{
    ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr);
    PrerequisitesDevice device;
    const std::filesystem::path served = device.host("served");
    TestHttpServer server(served.string());
    std::filesystem::path helper;
    // A real program, because the installer is actually started once its bytes match the
    // announcement.
    ASSERT_TRUE(findTestHelper("kxinstlogic_installed_setup", helper));
    std::filesystem::create_directories(served);
    const std::string program = TempDeviceRoot::readHost(helper);
    // One above the running installer's own revision, the smallest step that makes the announced
    // one newer.
    const int revision = getInstallerRevisionNumber() + 1;
    CString temp;
    ASSERT_TRUE(device.target->getTempPath(temp));
    // Each case has a file of its own name, so that nothing the previous case started (its
    // launched installer, its download) reaches this case's cached copy.
    const auto prepareCase = [&](int index, std::string& cached) {
        const std::string file = "new" + std::to_string(index) + ".exe";
        std::filesystem::copy_file(helper, served / file, std::filesystem::copy_options::overwrite_existing);
        // The bulletin announces the helper's true size and SHA-1. These are what a cached or
        // fetched file must match before it is started.
        const std::string entry = " <EmptyInstaller revision=\"" + std::to_string(revision) +
                                  "\" platform=\"Win32\" size=\"" + std::to_string(program.size()) + "\" digest=\"" +
                                  prerequisites_test::sha1Hex(program) + "\" timestamp=\"0\" url=\"" +
                                  server.url("/files/" + file) + "\" updateMask=\"1\"/>\n";
        writeHostFile(served / "b.xml", prerequisites_test::bulletinXml("5.1", entry));
        // The cached name joins the served file's name without its ending and the revision. With
        // revision 8, for example, new1.exe would be kept as new1_8.exe in the kx_empty_inst
        // folder below the device's temporary path.
        cached =
                toUtf8(temp) + "\\kx_empty_inst\\new" + std::to_string(index) + "_" + std::to_string(revision) + ".exe";
    };

    struct Case {
        const char* name;
        const char* cachedCopy;  // null: none
        std::vector<std::string> online;
    } cases[] = {
            {"nothing cached: fetched, then started",
             nullptr,
             {"internet?", "online 1", "update installer", "launched"}},
            {"a cached copy of other bytes is fetched again",
             "not the installer",
             {"internet?", "online 1", "update installer", "launched"}},
            {"the announced copy is started at once", "", {"internet?", "online 1", "launched"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cached;
        prepareCase(++index, cached);
        // The logic keeps some results for the life of the process, such as a passed integrity
        // check. Without the reset a row would start from what earlier rows and tests left behind.
        PagePrerequisitesLogic::resetProcessStateForTests();
        // Emptied so that a start found in this log at the end of the row was made by this row.
        device.write(".device/processes.log", "");
        // Without a text no cached copy is written. A text with characters is stored as it is and
        // cannot match the digest; one without characters stands for the real program's bytes,
        // which do match and need no download.
        if (c.cachedCopy)
            device.write(CString(cached.c_str()).GetString(), *c.cachedCopy ? c.cachedCopy : program);
        auto controller = device.makeController(server.url("/files/b.xml"));
        RecordingObserver observer;
        {
            PagePrerequisitesLogic logic(*controller, controller->getDownloader());
            prerequisites_test::drivePage(logic, observer);
            logic.setObserver(nullptr);
        }
        std::vector<std::string> expected = {"restarted", "integrity 1 3", "device?", "device 1"};
        expected.insert(expected.end(), c.online.begin(), c.online.end());
        EXPECT_EQ(observer.getEvents(), expected);
        // Holds for every row: the cached copy was fetched, fetched again over the wrong bytes, or
        // left as it was because it already matched.
        EXPECT_EQ(device.read(CString(cached.c_str()).GetString()), program);
        // The report "launched" alone would not show that a process was started, so the device's
        // own process log is asked as well.
        EXPECT_NE(device.read(".device/processes.log").find("empty_installer"), std::string::npos);
    }
}

TEST(PrerequisitesLogic, IntegrityCheckReportsDamageAndPassesEmptyEntries)
{
    PrerequisitesDevice device;
    // One controller serves all parts of this test, and their order matters: the damaged payload
    // comes first because a passed check is remembered for the process, after which a new logic
    // would not read the payload any more.
    auto controller = device.makeController("");
    {
        // A damaged first entry fails the check, also when it is started again.
        device.usePayload(*controller, {{u"First", ARCHIVE_METHOD_STORED, "first entry"}, {u"Second", 0, "second"}},
                          true);
        RecordingObserver observer;
        PagePrerequisitesLogic logic(*controller, controller->getDownloader());
        logic.setObserver(&observer);
        logic.startIntegrityCheck();
        ASSERT_TRUE(observer.waitForCount("integrity 0 4", 1));
        logic.restartChecks(0);
        // Waits for a second failure by count, as the first one is already in the list and would
        // satisfy a plain wait. A failed check is not remembered, so the restart reads the payload
        // again.
        ASSERT_TRUE(observer.waitForCount("integrity 0 4", 2));
        logic.stopIntegrityCheck();
        // Stopping a check that has already ended leaves its result alone, and the failure keeps
        // Next closed.
        EXPECT_EQ(logic.getIntegrityState(), PagePrerequisitesLogic::kIntegrityFailed);
        EXPECT_FALSE(logic.canGoNext());
        logic.setObserver(nullptr);
    }
    {
        // Entries without bytes: whole at once, no division by their total.
        std::filesystem::remove(device.host("payload.kxres"));
        device.usePayload(*controller, {{u"Empty", ARCHIVE_METHOD_STORED, ""}, {u"Void", 0, ""}});
        RecordingObserver observer;
        PagePrerequisitesLogic logic(*controller, controller->getDownloader());
        logic.setObserver(&observer);
        logic.startIntegrityCheck();
        ASSERT_TRUE(observer.waitFor({"integrity 1 3"}));
        logic.stopIntegrityCheck();
        // One report for each entry even with nothing to read, and both say 100, as a total of
        // zero bytes counts as complete.
        EXPECT_EQ(observer.getPercents(), (std::vector<int> {100, 100}));
        logic.setObserver(nullptr);
    }
    // A passed check holds for the rest of the process.
    RecordingObserver observer;
    PagePrerequisitesLogic later(*controller, controller->getDownloader());
    EXPECT_EQ(later.getIntegrityState(), PagePrerequisitesLogic::kIntegrityPassedEarlier);
    later.setObserver(&observer);
    later.restartChecks(0);
    // Compared without a wait: the remembered pass is reported during restartChecks() itself, with
    // no thread involved.
    EXPECT_EQ(observer.getEvents(), (std::vector<std::string> {"restarted", "integrity 1 3"}));
    later.setObserver(nullptr);
}

TEST(PrerequisitesLogic, PausedCheckWaitsResumesAndStopsWhenTheLogicGoes)
{
    PrerequisitesDevice device;
    auto controller = device.makeController("");
    std::vector<TestEntry> entries;
    // The letters A to T make 20 entries of 1000 characters, so each entry moves the progress by 5
    // percent.
    for (char16_t letter = u'A'; letter <= u'T'; ++letter)
        entries.push_back({std::u16string(u"Entry") + letter, ARCHIVE_METHOD_STORED, sampleText(1000, letter)});
    device.usePayload(*controller, entries);
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "destroyed while paused");
        // The first round ends with a passed check, which would be remembered; without the reset
        // the second round would have nothing to pause.
        PagePrerequisitesLogic::resetProcessStateForTests();
        RecordingObserver observer;
        // Held by pointer so that the test can destroy the logic at a chosen moment, in the second
        // round while the check is paused.
        auto logic = std::make_unique<PagePrerequisitesLogic>(*controller, controller->getDownloader());
        observer.onProgress = [&](int percent) {
            // The first entry reports 5 and pauses the check. The second reports 10, so after the
            // resumption the check is not paused again.
            if (percent < 10)  // after the first entry
                logic->pauseIntegrityCheck();
        };
        logic->setObserver(&observer);
        logic->startIntegrityCheck();
        // The pause makes no report, so the state is polled, up to 500 times with 2 ms between,
        // which is about a second.
        for (int i = 0; i < 500 && logic->getIntegrityState() != PagePrerequisitesLogic::kIntegrityPaused; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(logic->getIntegrityState(), PagePrerequisitesLogic::kIntegrityPaused);
        // Gives a thread that did not really stop the time to report a second entry; the count
        // below must still be one.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(observer.getPercents().size(), 1u);
        if (resume) {
            logic->resumeIntegrityCheck();
            ASSERT_TRUE(observer.waitFor({"integrity 1 3"}));
            // Twenty reports in total mean that the check went on after the first entry, and
            // neither began anew nor left an entry out.
            EXPECT_EQ(observer.getPercents().size(), entries.size());
            EXPECT_EQ(observer.getPercents().back(), 100);
        }
        logic.reset();  // joins the thread; a paused check ends without a report
        // The resumed round has its "integrity 1 3". The round destroyed while paused must have
        // reported nothing, neither a pass nor a failure.
        EXPECT_EQ(observer.getEvents().empty(), !resume);
    }
}

TEST(PrerequisitesLogic, SkipsTheIntegrityCheckWhereTheRunDoesNotNeedIt)
{
    PrerequisitesDevice device;
    InstallerOptions options;
    options.configMode = CONFIG_MODE_MAKE;
    auto controller = device.makeController("", options);
    // The payload is damaged on purpose: had the check read it, the result would be a failure. The
    // pass therefore shows that the reading was skipped.
    device.usePayload(*controller, {{u"First", ARCHIVE_METHOD_STORED, "first entry"}}, true);
    RecordingObserver observer;
    PagePrerequisitesLogic logic(*controller, controller->getDownloader());
    logic.setObserver(&observer);
    logic.startIntegrityCheck();
    // Read directly after the call, so the skipped check settles its state at once.
    EXPECT_EQ(logic.getIntegrityState(), PagePrerequisitesLogic::kIntegrityPassed);
    EXPECT_EQ(observer.getEvents(), (std::vector<std::string> {"integrity 1 3"}));
    logic.setObserver(nullptr);
}

TEST(PrerequisitesLogic, DeviceCheckAnswersByPlatformAndConfiguration)
{
    struct Case {
        const char* name;
        DeviceCode device;
        // The rows use bit 0x10 for the win32 build and 0x20 for the win64 build; -1 sets every
        // bit, so the unknown device is refused for itself and not for a missing build.
        PlatformMask mask;
        // Turns the refusal of a 64-bit device with a win32 build into a pass, and the platform
        // reported is then the 32-bit one, whose files are to be installed.
        bool allow32On64;
        bool useHalWin;
        // As the rows show, 1 lets the device pass, 7 is a 64-bit system without a build for it, 8
        // a 32-bit system where just a 64-bit build exists, and 4 a device that cannot be served
        // at all.
        int code;
        PlatformId platform;
    } cases[] = {
            {"win32 for win32", DeviceCode::Win32, 0x10, false, false, 1, PLATFORM_WIN32},
            {"win64 where only win32 is built", DeviceCode::Win64, 0x10, false, false, 7, PLATFORM_WIN64},
            {"win64 running the win32 build", DeviceCode::Win64, 0x10, true, false, 1, PLATFORM_WIN32},
            {"win32 where only win64 is built", DeviceCode::Win32, 0x20, false, false, 8, PLATFORM_WIN32},
            {"controller for a desktop build", DeviceCode::Dv31, 0x10, false, false, 4, PLATFORM_WM6},
            {"unknown device", DeviceCode::InvalidDevice, -1, false, false, 4, PLATFORM_UNKNOWN},
            {"desktop through the emulation", DeviceCode::Win64, 0x01, false, true, 1, PLATFORM_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrerequisitesDevice device(c.device);
        InstallerOptions options;
        options.useHalWin = c.useHalWin;
        auto controller = device.makeController("", options, c.mask);
        controller->getInstallData()->getProperties().setValue(ProjectProperty::Allow32bitsOn64Os,
                                                               c.allow32On64 ? u"Yes" : u"No");
        PagePrerequisitesLogic logic(*controller, controller->getDownloader());
        CString message;
        DeviceCode found = DeviceCode::None;
        PlatformId platform = -1;
        EXPECT_EQ(logic.checkDevice(message, found, platform), c.code);
        EXPECT_EQ(platform, c.platform);
        // When run through the emulation the check names the emulated device and not the one
        // underneath.
        EXPECT_EQ(found, c.useHalWin ? DeviceCode::Emulated : c.device);
    }
}

TEST(PrerequisitesLogic, ConnectionCheckAddressComesFromTheLiveUpdateLocation)
{
    // Taken from the method itself, so the rows below can compare with the fallback address
    // without repeating it here.
    const CString fallback = PagePrerequisitesLogic::getConnectionCheckUrl(u"");
    EXPECT_FALSE(fallback.IsEmpty());
    struct Case {
        const char16_t* location;
        CString address;
    } cases[] = {
            {u"http://updates.example.org/field/bulletin.xml", u"http://updates.example.org"},
            {u"http://127.0.0.1:8080/b", u"http://127.0.0.1:8080"},
            {u"http://host.example.org", fallback},            // no path after the host
            {u"https://updates.example.org/b.xml", fallback},  // "//" not where a plain address has it
            {u"ftp://x/", fallback},                           // too short to name a host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.location));
        EXPECT_EQ(PagePrerequisitesLogic::getConnectionCheckUrl(c.location), c.address);
    }
}

// The update location named on the command line is where every check of the run goes. Next
// decides the wizard mode again from the project's own properties; the checks after it, of the
// page made again (Back, then the page's start) and of a Retry, still find the bulletin there,
// where the project's own location does not answer.
TEST(PrerequisitesLogic, EveryCheckGoesToTheUpdateLocationOfTheCommandLine)
{
    ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr);
    PrerequisitesDevice device(DeviceCode::GenericWinMobile6);
    device.mkdir("payload");
    std::filesystem::copy_file(std::filesystem::path(KX_SAMPLE_OUTPUT) / "payload" / "setup.kxres",
                               device.host("payload/setup.kxres"));
    const TestHttpServer server((std::filesystem::path(KX_SAMPLE_OUTPUT) / "update").string());
    InstallerOptions options;
    // Differs from the location written in the sample project, so finding the bulletin shows which
    // of the two was asked.
    options.liveUpdateUrl = CString(server.url("/files/bulletin.xml").c_str());
    InstallerController controller(options, device.target, device.target);
    controller.setQuestions(std::make_shared<SilentInstallerQuestions>(nullptr));
    int code = -1;
    ASSERT_TRUE(controller.loadProject(u"\\payload\\setup.kxres", code)) << code;
    ASSERT_TRUE(controller.initialize(code)) << code;
    // The reports after the device check of one run of the checks.
    const auto check = [&](PagePrerequisitesLogic& logic) {
        // A new observer for each run, so the reports start from nothing. It is local to this
        // lambda while the logic lives on, so it must be taken off the logic before returning.
        RecordingObserver observer;
        prerequisites_test::drivePage(logic, observer);
        logic.setObserver(nullptr);
        std::vector<std::string> events = observer.getEvents();
        const auto device = std::find(events.begin(), events.end(), "device 1");
        // Cuts off everything up to the device check. If that report is missing, the complete list
        // is returned, so that the failure message shows how far the run came.
        return device == events.end() ? events : std::vector<std::string>(device + 1, events.end());
    };
    const std::vector<std::string> found = {"internet?", "online 1", "finished 0", "completed"};
    {
        PagePrerequisitesLogic logic(controller, controller.getDownloader());
        EXPECT_EQ(check(logic), found);
        // Next is pressed here because it decides the wizard mode again, the step that could put
        // the project's own location back. The block then ends, as the page does when the user
        // leaves it.
        ASSERT_TRUE(logic.onNext());
    }
    EXPECT_EQ(controller.getInstallData()->getProperties().getLiveUpdateUrl(), options.liveUpdateUrl);
    PagePrerequisitesLogic logic(controller, controller.getDownloader());
    EXPECT_EQ(check(logic), found) << "the page made again";
    // The same logic runs its checks a second time, unlike the line above, where a new logic ran
    // them.
    EXPECT_EQ(check(logic), found) << "Retry";
}

TEST(PrerequisitesLogic, VerifiesPackedBulletins)
{
    TestDevice device;
    const std::string xml = prerequisites_test::bulletinXml("5.1");
    const std::string packed = prerequisites_test::packBulletin(device.host("scratch"), xml);
    std::string flippedData = packed;
    // Byte 5 lies in the compressed part, so the trailer no longer fits the data; the next copy
    // changes the trailer instead.
    flippedData[5] ^= 1;
    std::string flippedTrailer = packed;
    flippedTrailer.back() ^= 1;
    const std::string notLzma = "not an lzma stream";
    // A few kilobytes that unpack past what a bulletin may hold (16 MiB).
    const std::string bomb =
            prerequisites_test::packBulletin(device.host("scratch"), xml + std::string((16u << 20) + 1 - xml.size(), ' '));
    // verifyBulletin replaces the bytes by the XML when it accepts a packed bulletin and leaves
    // them as received when it refuses. The ending .XML is recognised in capitals too and skips
    // the verification. The last row unpacks to (16 << 20) + 1 = 16777217 bytes, one more than
    // allowed, although its digest is right.
    struct Case {
        const char* name;
        const char16_t* location;
        std::string received;
        bool accepted;
        std::string result;
    } cases[] = {
            {"xml location taken as it is", u"http://h/x/b.XML", "anything", true, "anything"},
            {"packed", u"http://h/x/b.kxb", packed, true, xml},
            {"data changed", u"http://h/x/b.kxb", flippedData, false, flippedData},
            {"trailer changed", u"http://h/x/b.kxb", flippedTrailer, false, flippedTrailer},
            {"trailer alone", u"http://h/x/b.kxb", prerequisites_test::sha1Raw(""), false,
             prerequisites_test::sha1Raw("")},
            {"shorter than a trailer", u"http://h/x/b", "short", false, "short"},
            {"digest right, data no stream", u"http://h/x/b", notLzma + prerequisites_test::sha1Raw(notLzma), false,
             notLzma + prerequisites_test::sha1Raw(notLzma)},
            {"unpacks past its bound", u"http://h/x/b.kxb", bomb, false, bomb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the method works on the vector in place.
        std::vector<std::uint8_t> bytes(c.received.begin(), c.received.end());
        EXPECT_EQ(PagePrerequisitesLogic::verifyBulletin(c.location, bytes), c.accepted);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.result);
    }
}

namespace prerequisites_test {

// Answers the two questions of the installed-state check as told and records what was asked or
// shown.
class ScriptedQuestions : public SilentInstallerQuestions {
public:
    explicit ScriptedQuestions(bool agree) : SilentInstallerQuestions(nullptr), agree_(agree) { }
    bool askDowngrade(const CString& version) override
    {
        asked.push_back("downgrade " + toUtf8(version));
        return agree_;
    }
    bool askRemoveInstalled(const CString& program) override
    {
        asked.push_back("remove " + toUtf8(program));
        return agree_;
    }
    // Records the text and does not pass it on to the base class. Messages share one list with the
    // questions, so the test sees their order and also notices one too many.
    void showMessage(const CString& text, int, bool) override { asked.push_back("shown " + toUtf8(text)); }

    std::vector<std::string> asked;

private:
    bool agree_;
};

}  // namespace prerequisites_test

TEST(PrerequisitesLogic, InstalledStateBlocksOrAsksBeforeTheRunGoesOn)
{
    struct Case {
        const char* name;
        bool foreign;  // another program's installation at the target
        // Decides how another program's installation is handled: on a device the user is merely
        // told to remove it, and the run is blocked; on a desktop the user is asked and the
        // removal can happen at once.
        PlatformId target;
        int wizardMode;
        // Compares the installed program with the one to install: 1 when the installed one is
        // newer, which leads to the downgrade question, and -1 when it is older, which asks
        // nothing.
        int versionOrder;
        bool agree;
        std::vector<std::string> asked;
        bool block;
        bool removed;
    } cases[] = {
            {"nothing installed", false, PLATFORM_WIN32, WIZARD_MODE_NEW_INSTALL, 0, true, {}, false, false},
            {"newer program installed, downgrade refused",
             false,
             PLATFORM_WIN32,
             WIZARD_MODE_CHANGE,
             1,
             false,
             {"downgrade 3.0"},
             true,
             false},
            {"newer program installed, downgrade accepted",
             false,
             PLATFORM_WIN32,
             WIZARD_MODE_CHANGE_DEVICE_INSTALL,
             1,
             true,
             {"downgrade 3.0"},
             false,
             false},
            {"older program installed", false, PLATFORM_WIN32, WIZARD_MODE_CHANGE, -1, true, {}, false, false},
            {"other program on a device target",
             true,
             PLATFORM_WM6,
             WIZARD_MODE_NEW_INSTALL,
             0,
             true,
             {"shown You must uninstall Other Maps before continuing."},
             true,
             false},
            {"other program on a desktop, removal refused",
             true,
             PLATFORM_WIN32,
             WIZARD_MODE_NEW_INSTALL,
             0,
             false,
             {"remove Other Maps"},
             true,
             false},
            {"other program on a desktop, removed",
             true,
             PLATFORM_WIN32,
             WIZARD_MODE_NEW_INSTALL,
             0,
             true,
             {"remove Other Maps"},
             false,
             true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrerequisitesDevice device;
        auto controller = device.makeController("");
        auto questions = std::make_shared<prerequisites_test::ScriptedQuestions>(c.agree);
        controller->setQuestions(questions);
        controller->setTargetPlatform(c.target);
        // The version that has to turn up in the question, as in "downgrade 3.0".
        controller->getInstalledLog()->setProgramVersion(VersionNumber(CString(u"3.0")));
        if (c.foreign) {
            auto other = std::make_shared<InstalledLog>();
            other->setProgramName(u"Other Maps");
            controller->setForeignLog(other);
        }
        PagePrerequisitesLogic logic(*controller, controller->getDownloader());
        // Set after the logic is made, because its construction puts the sequence into the
        // prerequisites mode and would overwrite an earlier value.
        controller->getPageSequence().setWizardMode(c.wizardMode);
        controller->setInstalledVersionOrder(c.versionOrder);
        // Both start as the opposite of what is expected, so the row fails if the method leaves
        // either of them unwritten.
        bool block = !c.block, removed = !c.removed;
        logic.checkInstalledState(block, removed);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(questions->asked, c.asked);
        // The foreign log stays with the controller until the program is really removed. After a
        // refusal or a mere message it is still there, and the next check would find it again.
        EXPECT_EQ(controller->getForeignLog() == nullptr, !c.foreign || c.removed);
    }
}

// Requirement scripts run from the wizard: one that does not end stops at the wizard's time
// budget (made short here) and the requirement counts as not met.
TEST(PrerequisitesLogic, AnEndlessRequirementScriptStopsAtTheWizardsBudget)
{
    constexpr auto kBudget = std::chrono::milliseconds(200);
    setWizardScriptBudgetForTests(kBudget);
    // The budget is one setting for the whole process. A destructor restores it, so that it also
    // happens when an ASSERT leaves the test early; otherwise later tests would run scripts with
    // 200 ms.
    struct Restore {
        ~Restore() { setWizardScriptBudgetForTests(kWizardScriptBudget); }
    } restore;
    PrerequisitesDevice device(DeviceCode::Win32);
    const auto product = device.host("product");
    writeHostFile(product / "req/Loop/check.lua",
                  asUtf16("function check(level) while true do end end"));
    writeHostFile(product / "req/Loop/loop.xml", "<Requirement FullName=\"Loops\"><Parameter>1</Parameter></Requirement>");
    // Describes the payload to the builder: a package ExtraData/ReqInfo with a folder Loop, which
    // takes its files from req/Loop beside this description.
    writeHostFile(product / "payload.txt", "package ExtraData/ReqInfo\n  folder Loop req/Loop\n");
    ASSERT_EQ(runBuilder({(product / "payload.txt").string(), device.host("payload.kxres").string()}), 0);
    auto controller = device.makeController("");
    auto archive = std::make_shared<PayloadArchive>(device.target);
    int error = -1;
    ASSERT_TRUE(archive->open(u"\\payload.kxres", error)) << error;
    controller->setPayloadArchive(archive);
    // Reads the requirements out of the payload archive, so the archive must have been set before.
    controller->loadRequirements();
    ASSERT_EQ(controller->getRequirements().count(u"Loop"), 1u);
    // Attaches the requirement to the platform that the device check will find for this Win32
    // device. The value "1" comes back in the log as "Loop(1)".
    controller->getInstallData()->getOrCreatePlatform(PLATFORM_WIN32)->setRequirement(u"Loop", u"1");

    PagePrerequisitesLogic logic(*controller, controller->getDownloader());
    LogCapture log;
    CString message;
    DeviceCode found = DeviceCode::None;
    PlatformId platform = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(logic.checkDevice(message, found, platform), PrerequisiteObserver::kDeviceRequirementFailed);
    // The upper limit is 1200 ms, the budget and a second of slack for slow machines. The steady
    // clock is used since it does not jump when the system time is set.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBudget + std::chrono::seconds(1));
    // A script that failed at once would give the same code and keep the time limit too. This
    // message shows that the script really ran and was ended by its budget.
    EXPECT_TRUE(log.has("A script ran past its time budget of 200 ms and was stopped"));
    EXPECT_TRUE(log.has("Requirement Loop(1) is not met"));
}
