// A whole installation run on an emulated handheld: what the installed feature registers lands in
// the registry store, the installed log and "data.xml" read back into the same model, the files
// of a new installation are written and the installer's CAB goes through the device's CAB
// installer; a lost installed log fails the run.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/registration/RegistrationTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/registration/InstallerConfigFile.h"
#include "source/kx/instlogic/registration/PostInstallation.h"

namespace {

// The expected values further down derive from this text. The root feature "Program" does not
// appear in lookup paths, so "Main" is found as "Feature/Main". The separators after TARGETDIR are
// mixed on purpose for the checks: the association's "/acme.exe" keeps its slash in the registry.
// No program name, version or UUID is given here, so the fixture sets them on the model.
constexpr const char kProject[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<data>
 <Version>3</Version>
 <Features>
  <Feature Name="Program" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="" Desc="">
   <SubFeatures>
  <Feature Name="Main" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="1.0" Desc="">
   <SubFeatures/>
   <Content>
    <Folder Name="TARGETDIR" Flags="0">
     <File Name="acme.exe" Flags="0" OrigPath="build\acme.exe"/>
    </Folder>
   </Content>
   <Shortcuts>
    <Shortcut Name="Acme" LinkPos="menuprograms" LinkedTo="&lt;TARGETDIR&gt;\acme.exe" IconPath="&lt;TARGETDIR&gt;/acme.exe"/>
   </Shortcuts>
   <FileAssociations>
    <FileAssociation ProgId="Acme.Doc" Description="Acme document" IconPath="&lt;TARGETDIR&gt;/acme.exe" IconIndex="1">
     <FileExtensions>
      <FileExtension Name="acd" Command="&lt;TARGETDIR&gt;/acme.exe">
       <FileActions>
        <FileAction Type="open" Arguments="&quot;%1&quot;"/>
       </FileActions>
      </FileExtension>
     </FileExtensions>
    </FileAssociation>
   </FileAssociations>
   <Registry>
    <HKEY_LOCAL_MACHINE>
     <Key Name="Software" Flag="Persistent">
      <Key Name="Acme" Flag="Automatic">
       <Value Name="Folder" Format="String" Data="&lt;TARGETDIR&gt;"/>
       <Value Name="Runs" Format="Dword" Data="3"/>
       <Value Name="Search" Format="Expand" Data="%PATH%"/>
      </Key>
     </Key>
    </HKEY_LOCAL_MACHINE>
   </Registry>
  </Feature>
   </SubFeatures>
  </Feature>
 </Features>
</data>
)xml";

// Packed as RUN.001 and compared with the file the device's CAB installer extracts, so it proves
// that the CAB's contents arrived and not just a file of that name.
const std::string kCabMember = "the device's runtime\r\n";

// Each test gets its own fixture, hence a fresh device, payload and controller. The constructor
// leaves everything ready for a new installation of "Feature/Main"; a test only prepares its
// special conditions and then calls runInstallation().
class RegistrationRun : public ::testing::Test {
protected:
    // Setup uses EXPECT throughout because the ASSERT macros return from the function, which a
    // constructor does not allow; a failure is recorded and the setup goes on.
    RegistrationRun()
    {
        writeHostFile(product / "build/acme.exe", "acme program");
        writeHostFile(product / "data.xml", kProject);
        // The builder reads system.cab through payload.txt, so the CAB must exist before
        // runBuilder().
        makeCab();
        // A decoy with different bytes: the handheld must receive the signed CAB, and the
        // comparison with system.cab at the end of the first test would fail if this one were
        // chosen.
        writeHostFile(product / "plain.cab", "not the one for this device");
        writeHostFile(product / "payload.txt", "project data.xml\n"
                                               "package Feature/Main lzma\n"
                                               "  feature Feature/Main\n"
                                               "file SignedCabInstallationFile system.cab stored\n"
                                               "file CabInstallationFile plain.cab stored\n");
        std::string printed;
        // The builder is a host program and writes to the host path of the device's root folder;
        // the archive then opens the same file by its device path "\setup.kxres".
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}, &printed), 0)
                << printed;
        int error = 0;
        EXPECT_TRUE(archive.open(u"\\setup.kxres", error));

        const std::string text = kProject;
        // The model is parsed from the same text that was packed as data.xml, so its feature paths
        // agree with the packages in the payload.
        EXPECT_TRUE(LoadInstallDataXml(*project, std::vector<BYTE>(text.begin(), text.end()), nullptr));
        EXPECT_TRUE(project->getProperties().setProgramName(u"Acme"));
        EXPECT_TRUE(project->getProperties().setProgramVersion(u"2.3.4"));
        EXPECT_TRUE(project->getProperties().setProgramUuid(u"{0C1D2E3F-4A5B-6C7D-8E9F-0A1B2C3D4E5F}"));
        main = project->findNode(u"Feature/Main");
        EXPECT_TRUE(main);
        if (main)
            controller().getSelectedFeatures().insert(main);
        controller().setInstallData(project);
        // Ties the feature to the archive entry that payload.txt names "Feature/Main". A selected
        // feature without such an item has no package to install from, and the run would fail.
        controller().getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        controller().setWizardMode(WIZARD_MODE_NEW_INSTALL);
        // The language id 1031 is expected again in both the installed log and _config.xml.
        controller().setLanguage(1031, u"Deutsch");
    }

    // A CAB for the device whose setup document places one file.
    void makeCab()
    {
        const std::filesystem::path staging = device.host("staging");
        // The nested characteristics spell the target path: folder "\Windows\Acme", then file
        // "runtime.dll", whose contents come from the member RUN.001. The Source value must match
        // the member's name in the CAB.
        writeHostFile(staging / "_setup.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wap-provisioningdoc>\n"
                      " <characteristic type=\"FileOperation\">\n"
                      "  <characteristic type=\"\\Windows\\Acme\" translation=\"install\">\n"
                      "   <characteristic type=\"MakeDir\"/>\n"
                      "   <characteristic type=\"runtime.dll\" translation=\"install\">\n"
                      "    <characteristic type=\"Extract\"><parm name=\"Source\" value=\"RUN.001\"/>"
                      "</characteristic>\n"
                      "   </characteristic>\n"
                      "  </characteristic>\n"
                      " </characteristic>\n</wap-provisioningdoc>\n");
        writeHostFile(staging / "RUN.001", kCabMember);
        // The -n option stores the members without their folders, so they are named plainly
        // "_setup.xml" and "RUN.001" although full host paths are passed.
        const PeerResult made = runPeer({"gcab", "-c", "-n", (product / "system.cab").string(),
                                         (staging / "_setup.xml").string(), (staging / "RUN.001").string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        std::filesystem::remove_all(staging);
    }

    InstallerController& controller() { return device.controller; }
    HalInterface& hal() { return *device.fixed; }
    CString installFolder() { return controller().getTargetInstallFolder(); }

    // Runs the installation to its end and returns the final state. The process works on its own
    // thread, so the state is read only after join(); steps is declared before process and
    // therefore outlives it.
    int runInstallation()
    {
        InstallationSteps steps;
        InstallationProcess process(controller(), archive, &listener, steps);
        process.start();
        process.join();
        return process.getState();
    }

    // Must stay the first member: product and archive are initialised from it, and members are
    // built in order of declaration.
    RegistrationDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.fixed};
    // Shared with the controller, so the name, version and UUID set in the constructor are what
    // the run sees.
    std::shared_ptr<InstallData> project = ProjectInstallData::create();
    std::shared_ptr<Feature> main;
    InstallationTestListener listener;
};

}  // namespace

TEST_F(RegistrationRun, LeavesItsRegistryValuesRecordsAndTheDevicesCab)
{
    // Taken before the run, so that only the writes of the run itself count in the comparison
    // below.
    const std::uint64_t writes = device.registryWrites();
    // Everything after this reads what a finished run leaves behind, so a failed run ends the test
    // here.
    ASSERT_EQ(runInstallation(), InstallationProcess::Done);
    EXPECT_EQ(listener.lines().back(), "installSucceeded");
    EXPECT_EQ(device.read(u"\\Program Files\\App\\acme.exe"), "acme program");
    EXPECT_EQ(device.registryWrites(), writes + 1) << "the registration writes the store once";

    const CString exe = u"\\Program Files\\App/acme.exe";  // folder token and path joined as given
    // Traced from kProject: ProgId "Acme.Doc" and extension "acd" give the key "Acme.Doc.acd", to
    // which ".acd" points. IconIndex 1 is appended as ",1", and the open command is the quoted
    // program followed by the action's arguments. "%PATH%" stays unexpanded, with only its type
    // marking it as expandable.
    const struct {
        HalRegKey root;
        const char16_t* path;
        const char16_t* name;
        StoredValue expected;
    } registered[] = {
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Folder", textValue(u"\\Program Files\\App")},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Runs", dwordValue(3)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Search", textValue(u"%PATH%", REG_EXPAND_SZ)},
            {HAL_HKEY_LOCAL_MACHINE, u"Security\\Shell\\StartInfo\\Start\\Acme.lnk", u"Icon",
             textValue(u"\\Program Files\\App\\acme.exe")},
            {HAL_HKEY_CLASSES_ROOT, u"Acme.Doc.acd", u"", textValue(u"Acme document")},
            {HAL_HKEY_CLASSES_ROOT, u"Acme.Doc.acd\\DefaultIcon", u"", textValue(exe + u",1")},
            {HAL_HKEY_CLASSES_ROOT, u"Acme.Doc.acd\\shell\\open\\command", u"", textValue(u"\"" + exe + u"\" \"%1\"")},
            {HAL_HKEY_CLASSES_ROOT, u".acd", u"", textValue(u"Acme.Doc.acd")},
    };
    for (const auto& c : registered) {
        SCOPED_TRACE(narrow(std::u16string(c.path) + u" " + c.name));
        // A missing value reads as type 0 without bytes, so it fails here like a wrong one. Type
        // and bytes both count: the number 3 is REG_DWORD with 03 00 00 00, and texts include
        // their two-byte terminator.
        EXPECT_EQ(storedValue(hal(), c.root, c.path, c.name), c.expected);
    }

    // The installed log read back holds what the feature registered.
    const std::string logText = device.read(joinPath(installFolder(), u"InstalledLog.xml").GetString());
    InstalledLog log;
    ASSERT_TRUE(log.parse(bytesOf(logText)));
    EXPECT_EQ(log.getLanguageId(), 1031);
    EXPECT_EQ(log.getProgramName(), u"Acme");
    EXPECT_EQ(log.getTargetDir(), u"\\Program Files\\App");
    const auto recorded = log.findFeature(u"Feature/Main");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->getShortcutCount(), 1);
    EXPECT_EQ(recorded->getFileAssociationCount(), 1);
    // The last part of the path, "Runs", is a value and not a key; the lookup reaches both.
    EXPECT_TRUE(recorded->getRegistry()->findKeyByPath(REGISTRY_HIVE_LOCAL_MACHINE, u"Software\\Acme\\Runs"));
    std::vector<BYTE> again;
    log.writeXml(again);
    EXPECT_EQ(std::string(again.begin(), again.end()), logText) << "the model read back writes the same bytes";

    // "data.xml" read back is the project that was installed.
    const std::string dataText = device.read(joinPath(installFolder(), u"data.xml").GetString());
    auto readBack = ProjectInstallData::create();
    ASSERT_TRUE(LoadInstallDataXml(*readBack, bytesOf(dataText), nullptr));
    std::vector<BYTE> projectBytes;
    WriteInstallDataXml(*readBack, projectBytes, true);
    // Compared with the file on the device and not with kProject, which lacks the properties set
    // in the constructor.
    EXPECT_EQ(projectBytes, bytesOf(dataText));
    EXPECT_TRUE(readBack->findNode(u"Feature/Main"));

    // The files of a new installation in the destination folder.
    InstallerConfigFile config;
    ASSERT_TRUE(config.read(bytesOf(device.read(u"\\Program Files\\App\\_config.xml"))));
    EXPECT_EQ(config.getLanguage(), 1031);
    std::vector<BYTE> installXml;
    // The expected bytes come from the installer's own builder, so this checks that the file is
    // written with the right folder, not its format.
    buildInstallPathXml(installFolder(), installXml);
    EXPECT_EQ(bytesOf(device.read(u"\\Program Files\\App\\_install.xml")), installXml);

    // The handheld's signed CAB, placed and installed by the device's CAB installer.
    EXPECT_EQ(device.read(joinPath(installFolder(), u"TarvenInstaller.cab").GetString()),
              TempDeviceRoot::readHost(product / "system.cab"));
    // The run can be done before the CAB installer has extracted the file, so the test polls for
    // up to ten seconds. On a timeout the loop simply ends and the comparison below reports the
    // failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!device.exists(u"\\Windows\\Acme\\runtime.dll") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(device.read(u"\\Windows\\Acme\\runtime.dll"), kCabMember);
    // The emulated device logs the processes it starts; "/noui" there shows that the CAB was
    // installed without a user interface.
    EXPECT_NE(TempDeviceRoot::readHost(device.host(std::string(".device/processes.log"))).find("/noui"),
              std::string::npos);
}

TEST_F(RegistrationRun, ALostInstalledLogFailsTheRun)
{
    // A folder where the installed log must be: the installation folder, the installer's copies and
    // "data.xml" are written, only the log cannot be.
    device.makeFolder(joinPath(installFolder(), u"InstalledLog.xml").GetString());
    // Must exist before the run starts, to catch the lines the run logs.
    LogCapture log;
    EXPECT_EQ(runInstallation(), InstallationProcess::Failed);
    EXPECT_EQ(controller().getInstallResult(), InstallerController::kResultFailed);
    EXPECT_EQ(listener.lines().back(), "installFailed");
    EXPECT_TRUE(log.has("********** InstalledLog.xml was not written **********"));
    EXPECT_TRUE(device.exists(joinPath(installFolder(), u"data.xml").GetString())) << "the log alone was lost";
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\_install.xml")) << "a failed run does not finish the device";
}

TEST_F(RegistrationRun, RegistrationsThatCannotBeWrittenStayDue)
{
    // A record of registrations still to write, and a registry store that cannot be replaced: the
    // step's changes are lost when it ends, so the run fails and the record stays for the next run,
    // naming the features of this run as well.
    std::string folder = narrow(installFolder().GetString()).substr(1);
    // device.write() takes a path relative to the device's root with forward slashes: "\A\B" has
    // lost its leading backslash above and becomes "A/B" here.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    device.write(folder + "/Registration.due", "Feature/Other\n");
    // A folder takes the name of the store's temporary file, so that file cannot be created; the
    // entry inside keeps the folder from being removed as an empty one.
    std::filesystem::create_directories(device.host(std::string(".device/registry.reg.tmp/blocked")));
    LogCapture log;
    EXPECT_EQ(runInstallation(), InstallationProcess::Failed);
    EXPECT_TRUE(log.has("The registrations of the installation were not written to the registry: the registry store "
                        "cannot be written (error 1013)"));
    // An empty StoredValue stands for a missing value: nothing of the failed step reached the
    // store.
    EXPECT_EQ(storedValue(hal(), HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Runs"), StoredValue {});
    // The run adds its feature after the earlier line and does not overwrite the record, so
    // neither registration is forgotten.
    EXPECT_EQ(device.read(joinPath(installFolder(), u"Registration.due").GetString()), "Feature/Other\nFeature/Main\n");
}
