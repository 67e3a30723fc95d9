// The sample installed through the live wizard: the real installer with its live view on a virtual
// X server, tapped by xdotool at the places its page templates give (scripts/live-wizard.sh). What
// it leaves on the device equals a silent install's.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "common/VirtualDisplay.h"
#include "kxinstaller/SampleFixture.h"

namespace {

// The programs the live run needs that the host may lack; empty when all are there.
std::string missingTools()
{
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        const std::string line = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0)
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

TEST(LiveWizard, AnInstallTappedOnTheLiveViewEqualsTheSilentInstall)
{
    const std::string missing = missingTools();
    if (!missing.empty()) {
        // CI installs them (scripts/install-deps.sh): there their absence is a failure.
        ASSERT_EQ(std::getenv("CI"), nullptr) << missing << " missing; scripts/install-deps.sh installs them";
        GTEST_SKIP() << missing << " missing: the live wizard is not tried (scripts/install-deps.sh installs them)";
    }
    const TempDeviceRoot server("kxlive-x");  // the X server's own files, away from the devices
    const VirtualDisplay display(server.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not answer: " << display.messages();

    SampleDevice silent;
    silent.install();
    SampleDevice live;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    PeerResult result;
    {
        const DeviceRootScope scope(live.root());
        result = runPeer({KX_LIVE_WIZARD_SCRIPT, "--positions", KX_LIVE_WIZARD_POSITIONS,
                          live.host(sample::kInstaller).string()});
    }
    ::unsetenv("DISPLAY");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err << sample::installerLogs(live);
    // The driver went the whole way by what the log showed: the language, the licence and Finish.
    for (const char* step : {"page prerequisites: language d", "page licence: accept", "page end: finish"})
        EXPECT_NE(result.out.find(step), std::string::npos) << step << "\n" << result.out;
    // A finished wizard records no code: its log's last code line says so, not a bare "Exit code 0".
    EXPECT_NE(sample::installerLogs(live).find("Exit code 0 (0x00000000): the run records no code, the process "
                                               "status is 0"),
              std::string::npos);
    // The installed log names the language as the run chose it: the language feature's own name
    // from the wizard's list, the culture table's English name in a silent run.
    const std::string log = live.installedLog();
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log, silent.installedLog());
    std::string liveLog = live.read(log);
    const std::string chosen = "<Name>Dansk</Name>";
    const size_t name = liveLog.find(chosen);
    ASSERT_NE(name, std::string::npos) << liveLog;
    EXPECT_EQ(liveLog.replace(name, chosen.size(), "<Name>Danish</Name>"), silent.read(log));
    std::u16string logPath = u"\\";
    for (const char c : log)
        logPath.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    EXPECT_EQ(contentDifferences(silent.snapshot({logPath}), live.snapshot({logPath})), std::vector<std::string>())
            << result.out;
}

// The demo takes its options anywhere among its folders and never takes a word beginning with "-"
// for a folder: --help prints the usage, an unknown option is refused with it, and neither makes
// a folder or starts a build.
TEST(DemoScript, TakesOptionsAnywhereAndRefusesUnknownOnes)
{
    const std::string demo = (std::filesystem::path(KX_LIVE_WIZARD_SCRIPT).parent_path() / "demo.sh").string();
    const TempDeviceRoot scratch("kxdemo");
    const std::string device = scratch.host("dev").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
            {{"--help"}, 0, ""},
            {{device, "--help"}, 0, ""},
            {{device, "--wizardry"}, 2, "demo: unknown option --wizardry\n"},
            {{"-x", device}, 2, "demo: unknown option -x\n"},
            {{device, scratch.host("build").string(), "more"}, 2, "demo: at most two folders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> command {demo};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const PeerResult result = runPeer(command);
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
        const std::string& usage = c.status == 0 ? result.out : result.err;
        EXPECT_NE(usage.find("usage: " + demo + " [--wizard] [DEVICE_FOLDER [BUILD_FOLDER]]"), std::string::npos)
                << usage;
        EXPECT_FALSE(std::filesystem::exists(device));
        EXPECT_FALSE(std::filesystem::exists(scratch.host("build")));
    }
}

}  // namespace
