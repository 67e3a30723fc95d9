// The KX_ functions that act on the run, driven from a project script (a UTF-16 file, as projects
// ship them) against an emulated device: what each call returns, and what it leaves in the run, the
// project and on the device (programs started, shell requests). The run is a stand-in that offers
// only what the functions read and set of it.
// The fixture is UTF-16LE with a byte-order mark, written from UTF-8 text with
// { printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE script_api.utf8.lua; } > script_api.lua
#include <map>
#include <set>

#include "common/PeerProgram.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/StubServices.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/lua/ScriptApplication.h"
#include "source/kx/instlogic/lua/ScriptFunctions.h"
#include "source/kx/instlogic/lua/ScriptProductTable.h"

namespace {

using Strings = std::vector<std::string>;

const char* kApiFixture = KX_TEST_DATA_DIR "/kxinstlogic/lua/script_api.lua";

// Answers every box with "yes" (6) and remembers what it was asked.
class RecordingApplication : public ScriptApplication {
public:
    RecordingApplication() { setScriptApplication(this); }
    ~RecordingApplication() override { setScriptApplication(nullptr); }
    int showMessageBox(const CString& text, const CString& caption, UINT style) override
    {
        boxes.push_back(scriptNarrow(text) + "|" + scriptNarrow(caption) + "|" + std::to_string(style));
        return 6;
    }
    HWND getMainWindow() override { return nullptr; }

    Strings boxes;
};

// Two products: "Other" with a log that allows product actions, "Bare" without a log.
class FakeProducts : public ScriptProductTable {
public:
    int load(const CString& name) override
    {
        const auto found = handles_.find(name);
        if (found != handles_.end())
            return found->second;
        const int handle = static_cast<int>(handles_.size()) + 1;
        handles_[name] = handle;
        if (name == CString(u"Other")) {
            auto log = std::make_shared<InstalledLog>();
            log->addFeature(Feature::create(u"Main"));
            logs_[handle] = log;
        }
        return handle;
    }
    std::shared_ptr<InstalledLog> getLog(int handle) override
    {
        const auto found = logs_.find(handle);
        return found == logs_.end() ? nullptr : found->second;
    }
    void addAction(int handle, int code, const CString& text) override
    {
        actions.push_back(std::to_string(handle) + ":" + std::to_string(code) + ":" + scriptNarrow(text));
    }

    Strings actions;

private:
    std::map<CString, int> handles_;
    std::map<int, std::shared_ptr<InstalledLog>> logs_;
};

// What the KX_ functions see of the run: one device access for both sides, the project with its
// selection, the installation folder for the tokens, the language, the state scripts set, and the
// work folder where the files they write anew are named first.
class ScriptRun : public StubServices {
public:
    const CString& getWorkFolder() const override { return workFolder; }
    std::shared_ptr<HalInterface> getHalIn() const override { return hal; }
    std::shared_ptr<HalInterface> getHalInAdmin() const override { return hal; }
    std::shared_ptr<HalInterface> getHalOut() const override { return hal; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { return hal; }

    bool expandTokens(const CString& text, HalInterface& device, CString& out) const override
    {
        return expandTokensForDevice(text, *project, true, device, installFolder, out);
    }
    CString solveHalFolder(bool, const CString& text) const override
    {
        CString out;
        if (!expandTokens(text, *hal, out))
            out.Empty();
        return out;
    }

    const std::shared_ptr<InstallData>& getInstallData() const override { return project; }
    bool isFeatureSelected(const std::shared_ptr<Feature>& feature) const override
    {
        return selected.count(feature) != 0;
    }

    std::int32_t getRedistLastError() const override { return redistLastError; }
    void setRedistLastError(std::int32_t code) override { redistLastError = code; }
    bool hasMadeChanges() const override { return false; }
    void setFeaturePageCanGoNext(bool value) override { featurePageCanGoNext = value; }
    void setLaunchProgramOverride(const CString& first, const CString& program) override
    {
        launchFirst = first;
        launchProgram = program;
    }
    ScriptProductTable* getScriptProducts() override { return products.get(); }

    std::uint16_t getLanguageId() const override { return 1031; }
    void getCustomLanguageFileName(CString& name) const override { name = u"Deutsch"; }

    std::shared_ptr<HalInterface> hal;
    std::shared_ptr<InstallData> project = ProjectInstallData::create();
    std::set<std::shared_ptr<Feature>> selected;
    CString installFolder;
    CString workFolder = u"\\Temp\\Work";
    std::int32_t redistLastError = 0;
    bool featurePageCanGoNext = true;
    CString launchFirst;
    CString launchProgram;
    std::shared_ptr<ScriptProductTable> products;
};

class ControllerScriptDevice : public TempDeviceRoot {
public:
    ControllerScriptDevice() : TempDeviceRoot("kxapi")
    {
        write("Src/a.txt", "hello");
        mkdir("Dst");
        write("Scripts/script_api.lua", readHost(kApiFixture));
        // A desktop target: its system folder holds the desktop installer.
        profile("[DeviceTools]\nMsiexecExitCode=3\nRegAsmExitCode=0\n[SpecialFolders]\n37=\\Windows\\System32\n");
        const auto features = run.project->getFeatureRoot();
        features->addSubFeature(main);
        features->addSubFeature(help);
        run.hal = hal;
        run.selected.insert(main);
        run.installFolder = u"\\Program Files\\App";
        run.products = products;
        setCustomActionExecFolder(u"\\Temp\\Action");
    }
    ~ControllerScriptDevice() override { setCustomActionExecFolder(CString()); }

    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    ScriptRun run;
    std::shared_ptr<Feature> main = Feature::create(u"Main");
    std::shared_ptr<Feature> help = Feature::create(u"Help");
    std::shared_ptr<FakeProducts> products = std::make_shared<FakeProducts>();
};

TEST(ControllerFunctions, FixtureIsValidLua)
{
    const PeerResult result = runPeer({"luac5.3", "-p", "-"}, utf16FixtureAsUtf8(kApiFixture));
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST(ControllerFunctions, EachFunctionFromAScript)
{
    ControllerScriptDevice device;
    RecordingApplication application;
    LogCapture log;
    InstallerScript script(device.run);
    ASSERT_TRUE(script.loadScriptFile(device.hal, u"\\Scripts\\script_api.lua")) << scriptNarrow(script.getErrorText());
    struct Case {
        const char16_t* function;
        Strings results;
    } cases[] = {
            {u"Folders", {"\\Windows\\a.txt", "\\Program Files\\App\\b", "", "true", "\\Program Files\\App", ""}},
            {u"Variables", {"1", "blue", "-1", "Deutsch", "1031", "de-DE", "", ""}},
            // 4294967301 cut to 32 bits is 5; a call with a text for the flag changes nothing.
            {u"RunState", {"1234", "5", "5", "false"}},
            {u"Features", {"true", "false", "false", "false"}},
            {u"Files", {"1", "0", "-1"}},
            // msiexec exits with the profile's 3; RegAsm with 0; a float bitness is refused.
            {u"Tools", {"3", "true", "3", "true", "-1", "false", "true", "false", "true", "false"}},
            {u"Shell", {"1", "0", "-1"}},
            {u"Messages", {"6", "-1", "6", "6"}},
            {u"Products", {"1", "true", "false", "true", "true", "false", "false", "-1"}},
            {u"Fixed", {"false", "-1", "0", "false", "\\Temp\\Action"}},
            {u"Forged", {"", "-1", "0", "-1", "-1", "false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(scriptNarrow(c.function));
        std::vector<CString> results(16, CString(u"<none>"));
        ASSERT_TRUE(script.callFunction(c.function, 0, nullptr, 16, results.data()))
                << scriptNarrow(script.getErrorText());
        Strings got;
        for (const CString& result : results)
            if (result != CString(u"<none>"))
                got.push_back(scriptNarrow(result));
        EXPECT_EQ(got, c.results);
    }

    // The run and the project.
    EXPECT_EQ(device.run.redistLastError, 5);
    EXPECT_FALSE(device.run.featurePageCanGoNext);
    EXPECT_EQ(scriptNarrow(device.run.launchFirst), "First");
    EXPECT_EQ(scriptNarrow(device.run.launchProgram), "\\Program Files\\App\\app.exe");
    EXPECT_EQ(device.run.project->findNode(u"Feature/Help"), nullptr);
    EXPECT_NE(device.run.project->findNode(u"Feature/Main"), nullptr);
    const auto colour = device.run.project->findVariable(u"COLOUR");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(scriptNarrow(colour->getValue(PLATFORM_ALL, false)), "blue");
    EXPECT_EQ(device.products->actions, Strings({"1:1:now"}));

    // What reached the device and the application.
    EXPECT_EQ(device.read("Dst/a.txt"), "hello");
    EXPECT_EQ(device.read(".device/processes.log"),
              "\\Windows\\System32\\msiexec.exe\t/i \"\\Temp\\Action\\pkg.msi\"\n"
              "\\Windows\\System32\\msiexec.exe\t/x \"\\Temp\\Action\\sub\\pkg.msi\" /q\n"
              "\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\RegAsm.exe\t\"\\Program Files\\App\\a.dll\" /tlb "
              "/codebase /silent\n"
              "\\Windows\\Microsoft.NET\\Framework64\\v2.0.50727\\RegAsm.exe\t\"b.dll\" /x\n");
    EXPECT_EQ(device.read(".device/shell.log"), "open\t\\Src\\a.txt\t\t\t5\n");
    EXPECT_EQ(application.boxes,
              Strings({"Go on?|TARVEN Installer|36", "Plain|TARVEN Installer|0", "\xC3\x84|TARVEN Installer|37"}));
    EXPECT_TRUE(log.has("REGASM: \\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\RegAsm.exe"));
}

}  // namespace
