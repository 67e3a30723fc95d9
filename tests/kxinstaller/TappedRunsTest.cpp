// The sample installed, updated and removed through its wizard by taps, in this process with the
// boxes shown, each beside the silent run of the same kind on another device served by the same
// loopback update location: both devices end alike apart from times. Only the defaults in which a
// silent run differs from the wizard (README) are bridged: the install by taps picks Danish; a
// wizard that reaches the update location installs the bulletin's newer main feature, which a
// silent install (offline) leaves to the silent feature update, so the install by taps ends as both
// of them; and the installed log names the language as each run chose it. An install
// cancelled by taps while its download goes on leaves the device as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <set>

#include <string>
#include <vector>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"
#include "platform/base/Utf8.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "tools/gallery/wizard/TappedRun.h"
#include "zellibs/zelutils/text/XlateLookup.h"

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The device path of the product's installed log.
std::u16string installedLogPath()
{
    std::u16string path = u"\\";
    for (char c : std::string(sample::kRecordsFolder) + "/InstalledLog.xml")
        path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return path;
}

bool hasStep(const std::vector<std::string>& steps, const std::string& step)
{
    for (const std::string& line : steps) {
        if (line == step)
            return true;
    }
    return false;
}

struct TappedCase {
    const char* what;
    tapped::RunKind kind;
    bool installedBefore;  // both devices hold the silent install first
    std::vector<std::string> taps;  // among the driver's steps
};

TEST(TappedRuns, EachRunByTapsEndsAsTheSilentRunOfItsKind)
{
    const TestHttpServer server(sample::updateFolder().string());
    const std::string bulletin = server.url("/files/bulletin.xml");
    const TappedCase cases[] = {
            {"install",
             tapped::RunKind::Install,
             false,
             // Keep is tapped unless an earlier run in the process left it chosen (the page starts
             // from the process's last choice); the device then shows the version was kept.
             {"language 1030", "page newversion: next", "page licence: accept", "page features: next",
              "page end: finish"}},
            {"update", tapped::RunKind::Update, true, {"page welcome: next", "page end: finish"}},
            {"uninstall", tapped::RunKind::Uninstall, true, {"page end: finish"}},
    };
    for (const TappedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleDevice silent;
        if (c.installedBefore)
            silent.install();
        const PeerResult silentRun = silent.run(tapped::silentWords(c.kind, bulletin));
        ASSERT_EQ(silentRun.exitCode, 0) << silentRun.err;
        if (c.kind == tapped::RunKind::Install) {
            const PeerResult silentUpdate = silent.run(tapped::silentWords(tapped::RunKind::Update, bulletin));
            ASSERT_EQ(silentUpdate.exitCode, 0) << silentUpdate.err;
        }

        const SampleDevice device;  // the current device of this process from here on
        if (c.installedBefore)
            device.install();
        const std::uint64_t offThread = platform::ui::offThreadWindowCalls();
        const tapped::TappedRunResult run = tapped::runTapped(tapped::tappedRun(c.kind, u"\\Installers\\SurveyPad", bulletin));
        EXPECT_EQ(run.failure, "") << joined(run.steps);
        for (const std::string& tap : c.taps)
            EXPECT_TRUE(hasStep(run.steps, tap)) << tap << "\n" << joined(run.steps);
        // The workers of the run report to the pages without waiting for their windows.
        EXPECT_EQ(platform::ui::offThreadWindowCalls(), offThread);
        // The installed log names the language as the run chose it: the language feature's own
        // name from the wizard's list, the culture table's English name in a silent run.
        const std::string log = device.installedLog();
        EXPECT_EQ(log, silent.installedLog());
        if (!log.empty()) {
            std::string tappedLog = device.read(log);
            const size_t name = tappedLog.find("<Name>Dansk</Name>");
            if (name != std::string::npos)
                tappedLog.replace(name, 18, "<Name>Danish</Name>");
            EXPECT_EQ(tappedLog, silent.read(log));
        }
        const std::vector<std::u16string> ignored = {u"\\logs", installedLogPath()};
        EXPECT_EQ(contentDifferences(silent.snapshot(ignored), device.snapshot(ignored)), std::vector<std::string>());
    }
}

// The device path "\\a\\b" (or "/a/b") as a path below the device root, "a/b".
std::string belowRoot(const std::string& devicePath)
{
    std::string path = devicePath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    const size_t start = path.find_first_not_of('/');
    return start == std::string::npos ? std::string() : path.substr(start);
}

// The runs that do what the user chose beyond the defaults: a change that ticks English installs
// the language's file and lists the feature in the installed log, and an update by taps after it
// keeps both, having nothing newer for English; "Download and install the new
// version" saves the installer the bulletin offers on the device, and Finish starts that file (the
// device's record of started programs names it).
TEST(TappedRuns, AChangeAndADownloadDoWhatWasTapped)
{
    const TestHttpServer server(sample::updateFolder().string());
    const std::string bulletin = server.url("/files/bulletin.xml");
    struct Case {
        const char* what;
        tapped::RunKind kind;
        bool installedBefore;
        std::vector<std::string> taps;
        std::function<void(const SampleDevice&, const tapped::TappedRunResult&)> expect;
    };
    const Case cases[] = {
            {"change",
             tapped::RunKind::Change,
             true,
             {"page welcome: next", "page features: tick English", "page end: finish"},
             [&bulletin](const SampleDevice& device, const tapped::TappedRunResult&) {
                 const std::string file = std::string(sample::kProgramFolder) + "/Lang/SurveyPad_1033.lng";
                 std::set<std::string> expected = silentFeatures();
                 expected.insert("Feature/Languages/English");
                 const auto expectEnglish = [&] {
                     ASSERT_TRUE(device.exists(file));
                     EXPECT_EQ(device.read(file), sampleBytes("files/lang-en/SurveyPad_1033.lng"));
                     // English beside what the install had.
                     const std::vector<std::string> logged = device.loggedFeatures();
                     const std::set<std::string> features(logged.begin(), logged.end());
                     EXPECT_TRUE(std::includes(features.begin(), features.end(), expected.begin(), expected.end()))
                             << joined(logged);
                 };
                 expectEnglish();
                 const tapped::TappedRunResult update = tapped::runTapped(
                         tapped::tappedRun(tapped::RunKind::Update, u"\\Installers\\SurveyPad", bulletin));
                 EXPECT_EQ(update.failure, "") << joined(update.steps);
                 SCOPED_TRACE("after the update");
                 expectEnglish();
             }},
            {"download",
             tapped::RunKind::Download,
             false,
             {"page newversion: download the new version", "page newversion: next", "page end: finish"},
             [](const SampleDevice& device, const tapped::TappedRunResult& run) {
                 const std::vector<std::string>& started = run.started;
                 ASSERT_EQ(started.size(), 1u) << "the new installer and nothing else was started\n" << joined(started);
                 const size_t tab = started[0].find('\t');
                 ASSERT_NE(tab, std::string::npos) << started[0];
                 EXPECT_EQ(started[0].substr(tab + 1), "dont_check_unique_instance");
                 const std::string saved = belowRoot(started[0].substr(0, tab));
                 ASSERT_TRUE(device.exists(saved)) << saved;
                 EXPECT_TRUE(device.read(saved) == TempDeviceRoot::readHost(sample::updateFolder() / "SurveyPad-1.2.0"))
                         << "the saved installer is the one the bulletin offers";
                 EXPECT_EQ(device.installedLog(), "") << "the download installs nothing of the product";
                 // The started installer runs from the saved file: without a display here, it says
                 // it needs one and ends with -4.
                 const std::string log = tapped::waitForEndedRun(started[0].substr(0, tab), 60000);
                 EXPECT_NE(log.find("The wizard needs a display"), std::string::npos) << log;
                 EXPECT_NE(log.find("Exit code -4"), std::string::npos) << log;
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleDevice device;
        if (c.installedBefore)
            device.install();
        const tapped::TappedRunResult run =
                tapped::runTapped(tapped::tappedRun(c.kind, u"\\Installers\\SurveyPad", bulletin));
        EXPECT_EQ(run.failure, "") << joined(run.steps);
        EXPECT_EQ(run.code, 0) << joined(run.steps);
        for (const std::string& tap : c.taps)
            EXPECT_TRUE(hasStep(run.steps, tap)) << tap << "\n" << joined(run.steps);
        c.expect(device, run);
    }
}

// The destination page is seen, and its picture taken, with the space its storage scan found. The
// scan's report races the first look at the page, so a few runs are made.
TEST(TappedRuns, TheDestinationIsSeenWithTheSpaceItsScanFound)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        const SampleDevice device;
        tapped::TappedRun run = tapped::tappedRun(tapped::RunKind::Install, u"\\Installers\\SurveyPad", "");
        std::optional<std::string> space;
        run.onShown = [&](const std::string& name) {
            if (name.size() < 12 || name.compare(name.size() - 12, 12, "_destination") != 0)
                return;
            const auto found = [](HWND child, LPARAM found) -> BOOL {
                if (GetDlgCtrlID(child) != static_cast<int>(CPageDeviceDestination::kSpaceId))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            };
            HWND control = nullptr;
            EnumChildWindows(DialogStack::top(), found, reinterpret_cast<LPARAM>(&control));
            std::u16string text(64, u'\0');
            text.resize(control ? static_cast<size_t>(GetWindowTextW(control, text.data(), 64)) : 0);
            space = control ? platform::utf16ToUtf8Lossy(text) : std::string("(no space control)");
        };
        const tapped::TappedRunResult result = tapped::runTapped(run);
        EXPECT_EQ(result.failure, "") << joined(result.steps);
        ASSERT_TRUE(space) << "no destination page\n" << joined(result.steps);
        ASSERT_TRUE(std::regex_search(*space, std::regex("^[0-9][0-9.,]* [KMG]?B$")))
                << "space shown: \"" << *space << "\"";
    }
}

// A run in Danish shows the installer's texts in Danish: every text that its pages, boxes and
// menus look up has its translation in the sample's Danish table. The update and the removal of
// the Danish install speak Danish, and the update's language list shows the installed language.
TEST(TappedRuns, TheDanishRunsLookUpNoTextWithoutItsTranslation)
{
    const TestHttpServer server(sample::updateFolder().string());
    const std::string bulletin = server.url("/files/bulletin.xml");
    std::mutex lock;
    std::set<std::string> untranslated;
    int translatedLookups = 0;
    setXlateLookupListener([&](const CString& source, bool translated) {
        std::lock_guard<std::mutex> guard(lock);
        translatedLookups += translated ? 1 : 0;
        // "Static" holds the place of a text that its page writes before it is shown.
        if (!translated && source != u"Static")
            untranslated.insert(platform::utf16ToUtf8Lossy(source.str()));
    });
    const SampleDevice device;
    for (const tapped::RunKind kind : {tapped::RunKind::Install, tapped::RunKind::Update, tapped::RunKind::Uninstall}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const tapped::TappedRunResult run = tapped::runTapped(tapped::tappedRun(kind, u"\\Installers\\SurveyPad", bulletin));
        EXPECT_EQ(run.failure, "") << joined(run.steps);
        if (kind == tapped::RunKind::Update) {
            EXPECT_TRUE(hasStep(run.steps, "language shown Dansk (Dansk)")) << joined(run.steps);
        }
    }
    setXlateLookupListener({});
    EXPECT_GT(translatedLookups, 100) << "the runs spoke Danish";
    EXPECT_EQ(untranslated, std::set<std::string>());
}

// The lines of the device's logs that hold the text.
std::vector<std::string> loggedLinesWith(const SampleDevice& device, const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& file : device.filesBelow("logs")) {
        const std::string log = device.read("logs/" + file.substr(0, file.rfind(' ')));
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            const size_t start = log.rfind('\n', at) + 1;
            lines.push_back(log.substr(start, log.find_first_of("\r\n", at) - start));
        }
    }
    return lines;
}

// Pixels of the welcome page's left side, below its heading and above its buttons, that are amber
// (red well above blue): the sample's welcome band shows a dusk, the pages' background is a cool
// near-black.
int warmPixelsDownTheLeftSide()
{
    int width = 0;
    while (platform::ui::screenPixel(width, 0) != CLR_INVALID)
        ++width;
    int height = 0;
    while (platform::ui::screenPixel(0, height) != CLR_INVALID)
        ++height;
    int warm = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = 0; x < width / 3; ++x) {
            const COLORREF c = platform::ui::screenPixel(x, y);
            warm += GetRValue(c) > GetBValue(c) + 40;
        }
    }
    return warm;
}

}  // namespace

// The sample carries the wizard's pictures: its install, update and removal by taps find every
// background, welcome band and installation banner they look for, and the welcome page shows its
// band. The maintenance copy the install leaves holds the bands of the device's screens.
TEST(TappedRuns, TheSampleRunsShowTheirPictures)
{
    const TestHttpServer server(sample::updateFolder().string());
    const std::string bulletin = server.url("/files/bulletin.xml");
    const SampleDevice device;
    std::vector<std::string> welcomes;
    for (const tapped::RunKind kind : {tapped::RunKind::Install, tapped::RunKind::Update, tapped::RunKind::Uninstall}) {
        SCOPED_TRACE(static_cast<int>(kind));
        tapped::TappedRun run = tapped::tappedRun(kind, u"\\Installers\\SurveyPad", bulletin);
        run.onShown = [&](const std::string& name) {
            if (name.find("welcome") != std::string::npos)
                welcomes.push_back(name + " " + std::to_string(warmPixelsDownTheLeftSide() > 500));
        };
        const tapped::TappedRunResult result = tapped::runTapped(run);
        EXPECT_EQ(result.failure, "") << joined(result.steps);
    }
    EXPECT_EQ(welcomes, (std::vector<std::string> {"03_welcome 1", "02_welcome 1"}));
    for (const char* missing : {"No background picture", "not found!", "cannot be opened", "holds no entry Welcome",
                                "holds no entry Theme", "holds no entry Banners"})
        EXPECT_EQ(loggedLinesWith(device, missing), std::vector<std::string>()) << missing;
    EXPECT_NE(loggedLinesWith(device, "Extracted banner at").size(), 0u);
}

// A box that comes up is answered by its first button, its text kept: here the start-up error of
// a configuration that is missing, after which the run ends without a wizard.
TEST(TappedRuns, ABoxIsAnsweredAndNamedInTheSteps)
{
    const SampleDevice device;
    tapped::TappedRun run = tapped::tappedRun(tapped::RunKind::Install, u"\\Installers\\SurveyPad", "");
    run.commandLine = u"use_config \\Temp\\missing.xml " + run.commandLine;
    std::vector<std::string> shown;
    run.onShown = [&](const std::string& name) { shown.push_back(name); };
    const tapped::TappedRunResult result = tapped::runTapped(run);
    EXPECT_EQ(result.code, 205);
    EXPECT_EQ(result.failure, "the run made no wizard");
    EXPECT_EQ(result.steps,
              std::vector<std::string> {"box: Cannot find or open the specified administrative log file.: Close"});
    EXPECT_EQ(shown, std::vector<std::string> {"01_box"});
}

// The user closes the wizard while the newer main feature downloads, after the payload's features
// were copied, and keeps the question open while the download ends: nothing more is installed
// meanwhile, and Yes leaves the device as it was, but for the runtime the run installed (a product
// of its own) and the logs.
TEST(TappedRuns, ACancelDuringTheDownloadLeavesTheDeviceAsItWas)
{
    const TestHttpServer server(sample::updateFolder().string());
    const SampleDevice device;
    const std::vector<std::u16string> ignored = {u"\\logs", u"\\Windows\\SurveyRuntime"};
    const DeviceSnapshot before = device.snapshot(ignored);
    tapped::TappedRun run = tapped::tappedRun(tapped::RunKind::Install, u"\\Installers\\SurveyPad",
                                              server.url("/heldfiles/bulletin.xml"));
    const std::string program = sample::kProgramFolder;
    // The size of the download's file in the work folder while it is written.
    const auto downloading = [&]() -> std::optional<std::string> {
        for (const std::string& file : device.filesBelow("Temp"))
            if (const size_t at = file.find(".part "); at != std::string::npos)
                return file.substr(at + 6);
        return std::nullopt;
    };
    // The server holds the package half sent until the question is open. The close waits for the
    // first half as well: on a busy machine the payload's features may be copied before the
    // download has begun.
    run.closeWhen = [&] {
        const std::optional<std::string> size = downloading();
        return device.exists(program + "/Help/SurveyPad.htm") && size && *size != "0";
    };
    std::vector<std::string> whenAsked;
    std::vector<std::string> whenAnswered;
    bool released = false;
    std::optional<std::chrono::steady_clock::time_point> downloaded;
    run.answerWhen = [&](const std::string& text) {
        if (text != "Er du sikker på, at du vil afbryde installationen?")  // the run speaks Danish
            return true;
        if (!released) {
            // The first half has come (the close waited for it): the server holds the rest.
            whenAsked = device.filesBelow(program);
            server.release();
            released = true;
        }
        // The download ends with the question open; a run that went on would install the package
        // within a moment of its arrival.
        if (!downloaded) {
            if (downloading())
                return false;
            downloaded = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - *downloaded < std::chrono::seconds(1))
            return false;
        whenAnswered = device.filesBelow(program);
        return true;
    };
    const tapped::TappedRunResult result = tapped::runTapped(run);
    EXPECT_EQ(result.failure, "") << joined(result.steps);
    EXPECT_TRUE(hasStep(result.steps, "page installation: close")) << joined(result.steps);
    EXPECT_TRUE(hasStep(result.steps, "box: Er du sikker på, at du vil afbryde installationen?: Ja"))
            << joined(result.steps);
    EXPECT_FALSE(whenAsked.empty()) << "the payload's features were copied before the question";
    EXPECT_EQ(whenAnswered, whenAsked) << "nothing was installed while the question was open";
    EXPECT_EQ(contentDifferences(before, device.snapshot(ignored)), std::vector<std::string>());
    EXPECT_TRUE(device.exists("Windows/SurveyRuntime/srtlib.dll"));
}
