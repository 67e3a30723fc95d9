// The bundled sample product as its own script builds it: the payload loads into the project the
// sample describes, and an installation of what a silent Danish run chooses writes the sample's
// files byte for byte onto a handheld, with its registry values, its shortcut and file
// association, its runtime through the device's CAB installer, its custom action's note and an
// installed log that xmllint reads.
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/registration/RegistrationTestSupport.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/BulletinXmlHandler.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/text/XlateTable.h"

namespace {

const std::filesystem::path kSource = KX_SAMPLE_SOURCE;
const std::filesystem::path kPayload = std::filesystem::path(KX_SAMPLE_OUTPUT) / "payload" / "setup.kxres";
const char16_t kTargetDir[] = u"\\Program Files\\Survey Pad";

// The files a Danish installation of the default selection places below the program folder, with
// the sample file each one must equal.
const std::map<std::string, std::string> kInstalledFiles = {
        {"SurveyPad.exe", "files/main/SurveyPad.exe"},
        {"SurveyPad.ini", "files/main/SurveyPad.ini"},
        {"Data/demo.spj", "files/main/Data/demo.spj"},
        {"Data/geoid.bin", "files/main/Data/geoid.bin"},
        {"Templates/line.tpl", "files/main/Templates/line.tpl"},
        {"Templates/point.tpl", "files/main/Templates/point.tpl"},
        {"Tools/GridCheck.exe", "files/tool/GridCheck.exe"},
        {"Tools/grids.csv", "files/tool/grids.csv"},
        {"Lang/SurveyPad_1030.lng", "files/lang-da/SurveyPad_1030.lng"},
        {"Help/GridCheck.htm", "files/help/GridCheck.htm"},
        {"Help/SurveyPad.htm", "files/help/SurveyPad.htm"},
};

// Cancels the run it hears of as the copy begins.
class CancellingListener : public InstallationTestListener {
public:
    void copyStarted() override
    {
        InstallationTestListener::copyStarted();
        if (process)
            process->cancel();
    }
    InstallationProcess* process = nullptr;
};

class SampleProduct : public ::testing::Test {
protected:
    SampleProduct()
    {
        device.mkdir("payload");
        std::filesystem::copy_file(kPayload, device.host("payload/setup.kxres"));
        device.mkdir("Windows/Start Menu/Programs");  // every handheld has its start menu
    }

    // The project loaded and initialised from the payload, the runtime's description read.
    void load()
    {
        int code = -1;
        ASSERT_TRUE(controller().loadProject(u"\\payload\\setup.kxres", code)) << code;
        ASSERT_TRUE(controller().initialize(code)) << code;
        controller().getRedistributableInstaller().registerArchivePackages();
        controller().getPathContext().setBaseFolder(kTargetDir);
    }
    std::shared_ptr<Feature> node(const char16_t* path) { return controller().getInstallData()->findNode(path); }
    // The Danish installation of the sample's default features.
    void selectDanishDefaults()
    {
        controller().setLanguage(1030, u"Dansk");
        controller().setTargetPlatform(PLATFORM_WM6);
        controller().setWizardMode(WIZARD_MODE_NEW_INSTALL);
        // The language's feature may already be in through the language.
        for (const char16_t* path :
             {u"Feature/Main", u"Feature/GridTool", u"Feature/Languages", u"Feature/Languages/Dansk", u"Feature/Help"}) {
            controller().selectFeature(node(path));
            ASSERT_TRUE(controller().isFeatureSelected(node(path))) << narrow(path);
        }
        controller().getRedistributableInstaller().checkAll();
        controller().getRedistributableInstaller().collectRequired();
    }
    // Runs an installation of the controller's choices, which ends in `state`; cancelled as its
    // copy begins when asked to.
    void installAndExpect(InstallationProcess::State state, bool cancelAtCopy = false)
    {
        LogCapture capture;
        InstallationSteps steps;
        steps.setServices(&controller());
        CancellingListener listener;
        InstallationProcess process(controller(), controller().getPayloadArchive(), &listener, steps);
        if (cancelAtCopy)
            listener.process = &process;
        process.start();
        process.join();
        std::string reports;
        for (const std::string& line : listener.lines())
            reports += line + "\n";
        for (const std::string& line : capture.lines())
            reports += line + "\n";
        ASSERT_EQ(process.getState(), state) << reports;
    }

    InstallerController& controller() { return device.controller; }
    HalInterface& hal() { return *device.fixed; }
    static std::string sampleFile(const std::string& relative) { return TempDeviceRoot::readHost(kSource / relative); }

    RegistrationDevice device;
};

}  // namespace

TEST_F(SampleProduct, LoadsWithItsFeaturesLanguagesLicencesAndRuntime)
{
    load();
    const auto& properties = controller().getInstallData()->getProperties();
    EXPECT_EQ(properties.getProgramName(), CString(u"Survey Pad"));
    EXPECT_EQ(properties.getProgramVersionText(), CString(u"1.0.0"));
    EXPECT_EQ(controller().getCaption(false), CString(u"Survey Pad Installer"));

    // Every feature and licence has its package in the payload.
    for (const char16_t* path :
         {u"Feature/Main", u"Feature/GridTool", u"Feature/Languages/English", u"Feature/Languages/Dansk",
          u"Feature/Help", u"ExtraData/EULA/English", u"ExtraData/EULA/Dansk"}) {
        SCOPED_TRACE(narrow(path));
        const auto feature = node(path);
        ASSERT_TRUE(feature);
        EXPECT_GE(controller().getPayloadArchive().findEntry(feature->getEntryPath()), 0);
        EXPECT_TRUE(controller().getItemMap().contains(*feature));
    }
    EXPECT_EQ(node(u"Feature/Languages/Dansk")->getLocaleId(), 1030);
    EXPECT_EQ(node(u"ExtraData/EULA/Dansk")->getLocaleId(), 1030);
    controller().setLanguage(1030, u"Dansk");
    ASSERT_TRUE(controller().findEula());
    EXPECT_EQ(controller().findEula()->getName(), CString(u"Dansk"));

    // The main program needs the runtime, which a fresh device lacks.
    RedistributableInstaller& runtime = controller().getRedistributableInstaller();
    runtime.checkAll();
    controller().getSelectedFeatures().insert(node(u"Feature/Main"));
    runtime.collectRequired();
    EXPECT_TRUE(runtime.hasAnyToInstall());
    CString name;
    RequiredRedistIterator required(runtime);
    ASSERT_TRUE(required.next(name));
    EXPECT_EQ(name, CString(u"SurveyRuntime"));
    EXPECT_FALSE(required.next(name));
}

TEST_F(SampleProduct, InstallsTheSampleFilesRegistryRuntimeAndLog)
{
    load();
    ASSERT_NO_FATAL_FAILURE(selectDanishDefaults());
    ASSERT_NO_FATAL_FAILURE(installAndExpect(InstallationProcess::Done));

    // The program folder holds the sample's files, byte for byte, and what the run recorded.
    const std::filesystem::path folder = device.host("Program Files/Survey Pad");
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            found.insert(entry.path().lexically_relative(folder).generic_string());
    }
    for (const auto& [installed, source] : kInstalledFiles) {
        SCOPED_TRACE(installed);
        EXPECT_TRUE(found.erase(installed) == 1);
        EXPECT_EQ(TempDeviceRoot::readHost(folder / installed), sampleFile(source));
    }
    EXPECT_TRUE(found.erase("Data/first-run.txt") == 1) << "the custom action's note";
    EXPECT_EQ(TempDeviceRoot::readHost(folder / "Data/first-run.txt"), "Survey Pad 1.0.0 installed in language 1030\n");
    for (const char* record : {"_config.xml", "_install.xml"})
        found.erase(record);
    EXPECT_TRUE(found.empty()) << "unexpected: " << *found.begin();

    // The registry values, the shortcut and the file association.
    const CString exe = u"\\Program Files\\Survey Pad\\SurveyPad.exe";
    const struct {
        HalRegKey root;
        const char16_t* path;
        const char16_t* name;
        StoredValue expected;
    } registered[] = {
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Northfield\\Survey Pad", u"InstallFolder", textValue(kTargetDir)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Northfield\\Survey Pad", u"Version", textValue(u"1.0.0")},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Northfield\\Survey Pad", u"AutoSaveMinutes", dwordValue(5)},
            {HAL_HKEY_LOCAL_MACHINE, u"Security\\Shell\\StartInfo\\Start\\Survey Pad.lnk", u"Icon", textValue(exe)},
            {HAL_HKEY_CLASSES_ROOT, u".spj", u"", textValue(u"SurveyPad.Project.spj")},
            {HAL_HKEY_CLASSES_ROOT, u"SurveyPad.Project.spj", u"", textValue(u"Survey Pad project")},
            {HAL_HKEY_CLASSES_ROOT, u"SurveyPad.Project.spj\\shell\\open\\command", u"",
             textValue(u"\"\\Program Files\\Survey Pad/SurveyPad.exe\" \"%1\"")},
    };
    for (const auto& c : registered) {
        SCOPED_TRACE(narrow(std::u16string(c.path) + u" " + c.name));
        EXPECT_EQ(storedValue(hal(), c.root, c.path, c.name), c.expected);
    }

    // The runtime's CAB went through the device's CAB installer, whose end the setup script awaits.
    EXPECT_EQ(device.read("Windows/SurveyRuntime/srtlib.dll"), sampleFile("redist/cab/SRTLIB.001"));
    EXPECT_EQ(device.read("Windows/Start Menu/Programs/Survey Pad.lnk"),
              "41#\"\\Program Files\\Survey Pad/SurveyPad.exe\"");

    // The installed log: well-formed for xmllint, and read back it names the product, the language
    // and the installed features.
    const CString logPath = joinPath(controller().getTargetInstallFolder(), u"InstalledLog.xml");
    const std::string logText = device.read(logPath.GetString());
    const std::filesystem::path logCopy = device.host("InstalledLog-copy.xml");
    writeHostFile(logCopy, logText);
    const PeerResult lint = runPeer({"xmllint", "--noout", logCopy.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    InstalledLog log;
    ASSERT_TRUE(log.parse(bytesOf(logText)));
    EXPECT_EQ(log.getProgramName(), CString(u"Survey Pad"));
    EXPECT_EQ(log.getLanguageId(), 1030);
    EXPECT_EQ(log.getTargetDir(), CString(kTargetDir));
    for (const char16_t* path : {u"Feature/Main", u"Feature/GridTool", u"Feature/Languages/Dansk", u"Feature/Help"})
        EXPECT_TRUE(log.findFeature(path)) << narrow(path);
    EXPECT_FALSE(log.findFeature(u"Feature/Languages/English"));

    // The end page's launch starts the main program.
    EXPECT_EQ(narrow(controller().getLaunchApplication().str()), "\\Program Files\\Survey Pad/SurveyPad.exe");
}

// The custom action's first-run note comes with a run that installed the program, never with one
// that failed or was cancelled and left the program as it was.
TEST_F(SampleProduct, OnlyARunThatInstalledWritesTheFirstRunNote)
{
    load();
    ASSERT_NO_FATAL_FAILURE(selectDanishDefaults());
    ASSERT_NO_FATAL_FAILURE(installAndExpect(InstallationProcess::Done));
    const std::string note = "Program Files/Survey Pad/Data/first-run.txt";
    ASSERT_TRUE(device.exists(note));
    std::filesystem::remove(device.host(note));

    controller().setWizardMode(WIZARD_MODE_REPAIR);
    {
        SCOPED_TRACE("a repair that ends well");
        ASSERT_NO_FATAL_FAILURE(installAndExpect(InstallationProcess::Done));
        EXPECT_EQ(device.read(note), "Survey Pad 1.0.0 installed in language 1030\n");
        std::filesystem::remove(device.host(note));
    }
    {
        SCOPED_TRACE("a repair without the package of a feature");
        controller().getItemMap().removeAll(*node(u"Feature/Help"));
        ASSERT_NO_FATAL_FAILURE(installAndExpect(InstallationProcess::Failed));
        EXPECT_TRUE(device.exists("Program Files/Survey Pad/SurveyPad.exe"));
        EXPECT_FALSE(device.exists(note));
        controller().buildItemMap();
    }
    {
        // The last: the cancel stays with the controller.
        SCOPED_TRACE("a repair cancelled as its copy begins");
        ASSERT_NO_FATAL_FAILURE(installAndExpect(InstallationProcess::Cancelled, true));
        EXPECT_EQ(device.read("Program Files/Survey Pad/SurveyPad.exe"), sampleFile("files/main/SurveyPad.exe"));
        EXPECT_FALSE(device.exists(note));
    }
}

// The installer's Danish texts travel in the payload under the digest its translation map gives
// them (sha1sum judges), and read as a translation table.
TEST_F(SampleProduct, CarriesTheInstallersDanishTextsUnderTheirDigest)
{
    PayloadArchive archive(device.fixed);
    int error = 0;
    ASSERT_TRUE(archive.open(u"\\payload\\setup.kxres", error)) << error;
    std::vector<std::uint8_t> mapBytes;
    ASSERT_TRUE(archive.extractToBuffer(u"TranslationMap", mapBytes));
    std::vector<TranslationMapEntry> map;
    ASSERT_TRUE(readTranslationMap(mapBytes, map));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].languageId, 1030);

    std::vector<std::uint8_t> stored;
    std::uint64_t size = 0;
    std::uint32_t method = 0;
    ASSERT_TRUE(archive.copyEntryRawToBuffer(u"Translation_1030", stored, size, method));
    EXPECT_EQ(method, ARCHIVE_METHOD_LZMA);
    const std::filesystem::path storedCopy = device.host("Translation_1030.lzma");
    writeHostFile(storedCopy, std::string(stored.begin(), stored.end()));
    const PeerResult sha1 = runPeer({"sha1sum", storedCopy.string()});
    std::string digest = sha1.out.substr(0, 40);
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(narrow(map[0].digest.str()), digest);

    std::vector<std::uint8_t> table;
    ASSERT_TRUE(archive.extractToBuffer(u"Translation_1030", table));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0], 0xFF) << "a byte-order mark first";
    EXPECT_EQ(table[1], 0xFE);
    device.write("Temp/da.lng", std::string(table.begin(), table.end()));
    const XlateTable danish(u"\\Temp\\da.lng");
    EXPECT_EQ(danish.translate(u"Next"), CString(u"Næste"));
    EXPECT_EQ(danish.translate(u"Select Language"), CString(u"Vælg sprog"));
    EXPECT_EQ(danish.translate(u"Maintenance failed"), CString(u"Vedligeholdelsen mislykkedes"));
    EXPECT_EQ(danish.translate(u"Installation failed.\nClick 'Finish' to exit the wizard."),
              CString(u"Installationen mislykkedes.\nKlik på 'Afslut' for at lukke guiden."));
}

TEST(SampleBulletin, OffersVersionOneOneWithTheChangedMainFeatureAndWithoutTheTool)
{
    const std::filesystem::path update = std::filesystem::path(KX_SAMPLE_OUTPUT) / "update";
    UpdateBulletin bulletin;
    ASSERT_TRUE(parseBulletinXml(bulletin, bytesOf(TempDeviceRoot::readHost(update / "bulletin.xml")),
                                 u"http://updates.invalid/survey-pad/bulletin.xml", true, false));
    const auto newest = bulletin.getFirstVersion();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->getVersion(), VersionNumber(u"1.1.0"));
    std::map<std::string, std::shared_ptr<Feature>> features;
    for (int i = 0; i < newest->getFeatureCount(); ++i)
        features[narrow(newest->getFeature(i)->getName().str())] = newest->getFeature(i);
    EXPECT_FALSE(features.count("Feature/GridTool")) << "the tool is gone in 1.1.0";
    ASSERT_TRUE(features.count("Feature/Main"));
    const auto& main = *features["Feature/Main"];
    EXPECT_EQ(main.getVersion(), CString(u"1.1.0"));
    EXPECT_EQ(main.getUrl(), CString(u"http://updates.invalid/survey-pad/Feature_Main_1.1.0.kxf"));
    // The package it names is there, of the size and digest the bulletin gives.
    const std::filesystem::path package = update / "Feature_Main_1.1.0.kxf";
    EXPECT_EQ(main.getCompressedSize(), std::filesystem::file_size(package));
    const PeerResult sha1 = runPeer({"sha1sum", package.string()});
    std::string digest = sha1.out.substr(0, 40);
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(narrow(main.getDigest().str()), digest);
}
