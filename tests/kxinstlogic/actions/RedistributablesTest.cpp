// Redistributables on an emulated device: the description package read into records, the set
// the features need on this target in dependency order, the check scripts, and the setup scripts
// installing a CAB through the device's CAB installer and an MSI through the desktop installer's
// stand-in, with the command lines they ran and the exit codes the device profile gives them.
#include <filesystem>

#include "common/PeerProgram.h"
#include "httpserver/TestHttpServer.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/actions/ActionTestSupport.h"
#include "kxinstlogic/actions/RedistTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

namespace {

using Strings = std::vector<std::string>;

// Records with this list count on whatever platform the emulated device has. To have a record left
// out, a test passes another platform, as Desk does with "Win32".
const char* kDevices = kRedistDevices;

// Turns each callback into one string in order of arrival, so a test compares the whole sequence
// and also sees callbacks that should not have come. The list grows from one installAll to the
// next, so a test that compares after a later run clears it first.
class RedistListener : public InstallationTestListener {
public:
    void redistributablesStarted(int count) override { calls.push_back("started " + std::to_string(count)); }
    void redistributableStarted(const CString& name) override { calls.push_back("setup " + scriptNarrow(name)); }
    void redistributableSucceeded() override { calls.push_back("ok"); }
    void redistributablesFinished() override { calls.push_back("finished"); }
    // Carries the FullName of the description, as in "error MsiFails runtime", while
    // redistributableStarted carries the record's plain name, as in "setup MsiFails".
    void installError(const CString& name) override { calls.push_back("error " + scriptNarrow(name)); }

    Strings calls;
};

// An emulated device whose project has one selected feature, Main. The usual order of calls is
// openPayload, which makes records and packages known, then required(), which collects the set
// from the selected features, then checkAll, which runs the check scripts, and last installAll,
// which sets up what is still wanted.
class Redistributables : public ::testing::Test {
protected:
    // A feature's requirements count while it is selected, so Main goes into the project's tree
    // and also into the controller's selected set. The wizard mode matters too: under
    // WIZARD_MODE_NEWER_INSTALLER the same features require nothing.
    Redistributables()
    {
        device.controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        device.project()->getFeatureRoot()->addSubFeature(main);
        device.controller.getSelectedFeatures().insert(main);
    }

    // The CAB made by gcab places "\Program Files\Rt\rt.dll".
    std::string makeCab()
    {
        // The staging folder lies under the device's host folder and is removed at the end, so
        // that the rt.dll found later can only come from an installation.
        const std::filesystem::path staging = device.host("staging");
        std::filesystem::create_directories(staging);
        // The instructions map the cabinet's member RT.001 to the installed name rt.dll: MakeDir
        // creates the folder and Extract names the member. The Source value has to equal the name
        // of the file written below.
        writeHostFile(staging / "_setup.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wap-provisioningdoc>\n"
                      " <characteristic type=\"Install\"><parm name=\"AppName\" value=\"Rt\"/></characteristic>\n"
                      " <characteristic type=\"FileOperation\">\n"
                      "  <characteristic type=\"\\Program Files\\Rt\" translation=\"install\">\n"
                      "   <characteristic type=\"MakeDir\"/>\n"
                      "   <characteristic type=\"rt.dll\" translation=\"install\">\n"
                      "    <characteristic type=\"Extract\"><parm name=\"Source\" value=\"RT.001\"/>"
                      "</characteristic>\n"
                      "   </characteristic>\n"
                      "  </characteristic>\n"
                      " </characteristic>\n</wap-provisioningdoc>\n");
        writeHostFile(staging / "RT.001", "runtime library bytes");
        // Runs gcab on the host, so it has to be installed there. With -n the members are stored
        // without their folders, which keeps the name RT.001 as the instructions expect it.
        const PeerResult made = runPeer({"gcab", "-c", "-n", (staging / "rt.cab").string(),
                                         (staging / "_setup.xml").string(), (staging / "RT.001").string()});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const std::string cab = TempDeviceRoot::readHost(staging / "rt.cab");
        std::filesystem::remove_all(staging);
        return cab;
    }

    // The payload: the description package, one setup package per name given, and other entries.
    void openPayload(const std::vector<RedistSpec>& specs,
                     const std::vector<std::pair<std::u16string, std::string>>& setupPackages,
                     const std::vector<TestEntry>& more = {})
    {
        // The descriptions are an entry with slashes in its name, while a setup package has
        // underscores: the one for CabRt is "ExtraData_Redist_CabRt". A record whose name is not
        // among setupPackages has no package in the payload.
        std::vector<TestEntry> entries {{u"ExtraData/Redist/RedistInfo", ARCHIVE_METHOD_STORED, infoPackage(specs)}};
        entries.insert(entries.end(), more.begin(), more.end());
        for (const auto& [name, package] : setupPackages)
            entries.push_back({u"ExtraData_Redist_" + name, ARCHIVE_METHOD_STORED, package});
        device.openPayload(entries);
        // Has to follow the opening of the payload it reads from. Once it is done the records can
        // be looked up through getInfos, before anything is collected or checked.
        installer.registerArchivePackages();
    }

    // Collects anew from the features selected and the wizard mode set at the moment of the call,
    // then empties the installer's iterator into plain names. The names come in the order of
    // installation, so tests compare lists. Call it again after a change of the selection and
    // before installAll, which works on the set collected last.
    Strings required()
    {
        installer.collectRequired();
        Strings names;
        CString name;
        RequiredRedistIterator it(installer);
        while (it.next(name))
            names.push_back(scriptNarrow(name));
        return names;
    }

    // Stands before installer, which is a reference into this device's controller: members are
    // built in the order of their declaration.
    ActionDevice device;
    std::shared_ptr<Feature> main = Feature::create(u"Main");
    // Belongs to the controller, so it sees the selected features and the wizard mode that a test
    // sets there, and it keeps its state through the whole test.
    RedistributableInstaller& installer = device.controller.getRedistributableInstaller();
    RedistListener listener;
};

// Runs the CAB installer on the rt.cab in the folder it is given. executeProcess returns the exit
// code and whether the program started; a start with exit code 0 gives 0 and anything else gives
// 2. Backslashes are escaped twice: four in C++ are two in the Lua text and one in the path.
const char* kCabSetup = "function setup(folder)"
                        "  local code, ok = HalIn.executeProcess('\\\\Windows\\\\wceload.exe',"
                        "                                        '/noui \"' .. folder .. '\\\\rt.cab\"')"
                        "  if ok and code == 0 then return 0 end return 2 end";
// Answers in two forms, the strings '0' and '1' and the numbers 2 and 7, and installAll has to
// understand both. An exit code of 1 becomes '1', which ends as kRestartNeeded; an exit code of 5
// becomes 7, which ends as kFailed; a program that does not start gives 2.
const char* kMsiSetup = "function setup(folder)"
                        "  local code, ok = HalIn.executeProcess('\\\\Windows\\\\msiexec.exe',"
                        "                                        '/i \"' .. folder .. '\\\\app.msi\" /q')"
                        "  if not ok then return 2 end"
                        "  if code == 0 then return '0' elseif code == 1 then return '1' end return 7 end";

// Main asks for Old, MsiRt, Done and Desk. CabRt is not asked for and comes in through the
// Dependency of MsiRt alone.
TEST_F(Redistributables, InstallsWhatTheFeaturesNeedInDependencyOrder)
{
    device.profile("[DeviceTools]\nMsiexecExitCode=1\n");
    // A check result of 0 means that the record is to be installed and 1 that it is already there.
    // MsiRt answers with the string '0', which counts like the number.
    openPayload({{u"CabRt", redistDescription("CabRt", kDevices), checkReturning("0")},
                 {u"MsiRt",
                  redistDescription("MsiRt", kDevices, "<Dependency>CabRt</Dependency><Supersede>Old</Supersede>"),
                  checkReturning("'0'")},
                 {u"Old", redistDescription("Old", kDevices), checkReturning("0")},
                 {u"Done", redistDescription("Done", kDevices), checkReturning("1")},
                 {u"Desk", redistDescription("Desk", "Win32"), checkReturning("0")}},
                {{u"CabRt", packageOf({{u"setup.lua", utf16Bytes(kCabSetup)}, {u"rt.cab", makeCab()}})},
                 {u"MsiRt", packageOf({{u"setup.lua", utf16Bytes(kMsiSetup)}, {u"app.msi", "msi bytes"}})},
                 {u"Old", packageOf({{u"setup.lua", utf16Bytes("function setup() return 2 end")}})}});
    for (const char16_t* name : {u"Old", u"MsiRt", u"Done", u"Desk"})
        main->addRequiredRedist(name);
    // Desk is among the five: the platform is weighed when the set is collected, not when the
    // descriptions are read.
    ASSERT_EQ(installer.getInfos().size(), 5u);
    EXPECT_EQ(scriptNarrow(installer.getInfos().at(u"MsiRt")->getPrompt()), "MsiRt runtime");

    // The order of the requests is kept, with CabRt put in just before MsiRt, which depends on it.
    // Old is still listed here although MsiRt supersedes it; it drops out at the installation.
    EXPECT_EQ(required(), Strings({"Old", "CabRt", "MsiRt", "Done"}));  // Desk is for another platform
    // The check scripts run here, and the questions below are answered from their results, so this
    // comes after the collecting and before them.
    installer.checkAll();
    EXPECT_TRUE(installer.isSatisfied(u"Done"));
    EXPECT_FALSE(installer.isSatisfied(u"CabRt"));
    EXPECT_TRUE(installer.hasAnyToInstall());
    CString message;
    // True means that no check reported an error. The results 0 and 1 are both ordinary answers.
    EXPECT_TRUE(installer.checkErrors(message));
    // Done has no setup package in the payload and still none is missing, because a satisfied
    // record needs no package.
    EXPECT_FALSE(installer.isAnyPackageMissing());
    EXPECT_TRUE(installer.allPackagesAvailable());

    // The MSI's exit code 1 asks for a restart; Old is superseded by MsiRt and never set up.
    EXPECT_EQ(installer.installAll(&listener), RedistributableInstaller::kRestartNeeded);
    // The count is of the installations to be made: four names were collected, Old is superseded
    // and Done is satisfied, which leaves 2. The wish for a restart shows in the result alone;
    // MsiRt still reports "ok" and the run still reports "finished".
    EXPECT_EQ(listener.calls, Strings({"started 2", "setup CabRt", "ok", "setup MsiRt", "ok", "finished"}));
    EXPECT_EQ(device.read("Program Files/Rt/rt.dll"), "runtime library bytes");
    // A package is unpacked to a folder in \Temp named after its record, and the script gets that
    // folder as its argument. The log holds one line per program, with a tab between program and
    // arguments, so it also proves that CabRt ran before MsiRt.
    EXPECT_EQ(device.read(".device/processes.log"), "\\Windows\\wceload.exe\t/noui \"\\Temp\\CabRt\\rt.cab\"\n"
                                                    "\\Windows\\msiexec.exe\t/i \"\\Temp\\MsiRt\\app.msi\" /q\n");
    // The unpacked folders are removed after the scripts, even though a restart is still pending.
    EXPECT_FALSE(device.exists("Temp/CabRt"));
    EXPECT_FALSE(device.exists("Temp/MsiRt"));
}

// One installer goes through the four cases in a row on one payload. The success of MsiWorks at
// the end therefore also shows that three failures leave the installer usable.
TEST_F(Redistributables, FailuresAndWhatTheyLeave)
{
    struct Case {
        const char16_t* name;
        // Text for the device profile. It matters to the cases that run kMsiSetup; the others
        // start no program.
        const char* msiExit;
        std::string package;
        int result;
        // A failure ends the sequence with the error, with neither "ok" nor "finished" after it.
        Strings calls;
        // Whether the unpacked folder is still in \Temp afterwards. It is removed once a script
        // has run, even one that failed or raised an error, and stays when the package held no
        // setup.lua.
        bool folderStays;
    } cases[] = {
            {u"MsiFails",
             "5",
             packageOf({{u"setup.lua", utf16Bytes(kMsiSetup)}}),
             RedistributableInstaller::kFailed,
             {"started 1", "setup MsiFails", "error MsiFails runtime"},
             false},
            {u"NoSetup",
             "0",
             packageOf({{u"other.txt", "x"}}),
             RedistributableInstaller::kFailed,
             {"started 1", "setup NoSetup", "error NoSetup runtime"},
             true},
            {u"Errs",
             "0",
             packageOf({{u"setup.lua", utf16Bytes("function setup() error('x') end")}}),
             RedistributableInstaller::kFailed,
             {"started 1", "setup Errs", "error Errs runtime"},
             false},
            {u"MsiWorks",
             "0",
             packageOf({{u"setup.lua", utf16Bytes(kMsiSetup)}}),
             RedistributableInstaller::kDone,
             {"started 1", "setup MsiWorks", "ok", "finished"},
             false},
    };
    std::vector<RedistSpec> specs;
    std::vector<std::pair<std::u16string, std::string>> packages;
    // The records and packages of all the cases go into one payload, opened once. The second loop
    // then picks one record at a time through the selected feature.
    for (const Case& c : cases) {
        const std::string name = scriptNarrow(c.name);
        specs.push_back({c.name, redistDescription(name, kDevices), checkReturning("0")});
        packages.push_back({c.name, c.package});
    }
    openPayload(specs, packages);
    for (const Case& c : cases) {
        SCOPED_TRACE(scriptNarrow(c.name));
        // Written anew for each case, since MsiFails needs exit code 5 and MsiWorks needs 0 on the
        // same device.
        device.profile(std::string("[DeviceTools]\nMsiexecExitCode=") + c.msiExit + "\n");
        auto feature = Feature::create(CString(c.name) + u"Feature");
        feature->addRequiredRedist(c.name);
        // Replaces the whole selection, so the features of earlier cases no longer count and
        // exactly one name is collected.
        device.controller.getSelectedFeatures() = {feature};
        ASSERT_EQ(required(), Strings({scriptNarrow(c.name)}));
        installer.checkAll();
        // Without this the second case would still find the three calls of MsiFails in front of
        // its own.
        listener.calls.clear();
        EXPECT_EQ(installer.installAll(&listener), c.result);
        EXPECT_EQ(listener.calls, c.calls);
        EXPECT_EQ(device.exists("Temp/" + scriptNarrow(c.name)), c.folderStays);
    }
}

// The sample runtime's script leaves the code of its failure for the installer's message: the CAB
// installer's exit code, or the error of its start when the program cannot be started.
TEST_F(Redistributables, TheSampleScriptLeavesTheCodeOfItsFailure)
{
    // Reads the script of the sample itself and not a copy, so a change to the sample is tested
    // here as well.
    const std::string sample =
            TempDeviceRoot::readHost(std::filesystem::path(KX_SAMPLE_SOURCE) / "redist/setup/setup.lua");
    std::string absent = sample;
    // The path as it stands in the Lua source, where each backslash is doubled; that takes four of
    // them in a C++ literal.
    const std::string tool = "\\\\Windows\\\\wceload.exe";
    // Guards the replacement below: if the sample no longer held this path, find would give npos
    // and replace would throw.
    ASSERT_NE(absent.find(tool), std::string::npos);
    absent.replace(absent.find(tool), tool.size(), "\\\\Windows\\\\absent.exe");
    struct Case {
        const char16_t* name;
        std::string script;
        std::int32_t code;
    } cases[] = {
            {u"NoCab", sample, 1},                         // the CAB installer ran and found no CAB
            {u"NoProgram", absent, ERROR_PATH_NOT_FOUND},  // the folder \Windows is missing
    };
    std::vector<RedistSpec> specs;
    std::vector<std::pair<std::u16string, std::string>> packages;
    for (const Case& c : cases) {
        specs.push_back({c.name, redistDescription(scriptNarrow(c.name), kDevices), checkReturning("0")});
        packages.push_back({c.name, packageOf({{u"setup.lua", utf16Bytes(c.script)}})});
    }
    openPayload(specs, packages);
    for (const Case& c : cases) {
        SCOPED_TRACE(scriptNarrow(c.name));
        // The controller keeps the last error from one installation to the next. Starting from 0
        // ties the code read below to the script of this case.
        device.controller.setRedistLastError(0);
        auto feature = Feature::create(CString(c.name) + u"Feature");
        feature->addRequiredRedist(c.name);
        device.controller.getSelectedFeatures() = {feature};
        ASSERT_EQ(required(), Strings({scriptNarrow(c.name)}));
        installer.checkAll();
        EXPECT_EQ(installer.installAll(&listener), RedistributableInstaller::kFailed);
        EXPECT_EQ(device.controller.getRedistLastError(), c.code);
    }
}

TEST_F(Redistributables, DescriptionsAndChecksThatAreRefused)
{
    LogCapture log;
    // A refused description stops the package: what came before stays, the refused one is gone.
    openPayload({{u"Broken", redistDescription("Broken", kDevices), "function check( return 1 end"},
                 {u"Negative", redistDescription("Negative", kDevices), checkReturning("-2")},
                 {u"Worse", redistDescription("Worse", kDevices), checkReturning("-7")},
                 {u"NoPrompt", "<Redistributable Name=\"NoPrompt\" ShortName=\"N\"></Redistributable>", "x"},
                 {u"Later", redistDescription("Later", kDevices), checkReturning("0")}},
                {});
    // The three are Broken, Negative and Worse. NoPrompt has neither FullName nor TargetPlatforms
    // and is refused, and Later is well formed but comes after it. Broken counts, because a script
    // that does not compile does not make its description invalid.
    EXPECT_EQ(installer.getInfos().size(), 3u);
    EXPECT_EQ(installer.getInfos().count(u"NoPrompt"), 0u);
    for (const char16_t* name : {u"Broken", u"Negative", u"Worse", u"Missing"})
        main->addRequiredRedist(name);
    // Missing has no record; it is left out and does not stop the collecting.
    EXPECT_EQ(required(), Strings({"Broken", "Negative", "Worse"}));
    installer.checkAll();
    EXPECT_FALSE(installer.isSatisfied(u"Broken"));  // no result: it is to be installed
    CString message;
    EXPECT_FALSE(installer.checkErrors(message));
    // The text is the second value returned by the check script. Negative returned -2 and Worse
    // -7, and it is the message of Worse that comes out.
    EXPECT_EQ(scriptNarrow(message), "message of -7");
    // The payload holds no setup package and no download was registered, so the packages are both
    // missing from it and not to be had elsewhere.
    EXPECT_TRUE(installer.isAnyPackageMissing());
    EXPECT_FALSE(installer.allPackagesAvailable());

    // Main still asks for its records, but in this mode nothing is required. An empty set is a
    // success, and the listener hears nothing at all, not even a start with a count of 0.
    device.controller.setWizardMode(WIZARD_MODE_NEWER_INSTALLER);
    EXPECT_EQ(required(), Strings());
    EXPECT_EQ(installer.installAll(&listener), RedistributableInstaller::kDone);
    EXPECT_TRUE(listener.calls.empty());
}

}  // namespace

namespace {

TEST_F(Redistributables, ADownloadedPackageIsSetUpFromTheLoopbackServer)
{
    const std::filesystem::path served = device.host("served");
    std::filesystem::create_directories(served);
    // The server delivers the package as an LZMA stream. The digest and the compressed size given
    // to the nodes below are those of this stream, not of the unpacked package.
    const std::string package =
            xzLzma(device.host("scratch.bin"), packageOf({{u"setup.lua", utf16Bytes(kMsiSetup)}, {u"app.msi", "m"}}));
    writeHostFile(served / "web.lzma", package);
    // A copy on the device, because computeFileDigest takes a device path.
    device.write("digest.bin", package);
    const CString digest = computeFileDigest(device.hal, u"\\digest.bin");
    // Lives to the end of the test, since the package is fetched during installAll.
    TestHttpServer server(served.string());

    const auto redist = device.project()->findNode(u"ExtraData/Redist");
    ASSERT_NE(redist, nullptr);
    redist->addSubFeature(Feature::create(u"RedistInfo"));
    for (const char16_t* name : {u"WebRt", u"NoUrl"}) {
        auto node = Feature::create(name);
        // The address is the one difference between the two nodes: NoUrl has a digest and a size
        // as well.
        if (CString(name) == CString(u"WebRt"))
            node->setUrl(scriptText(server.base() + "/files/web.lzma"));
        node->setDigest(digest);
        node->setCompressedSize(package.size());
        redist->addSubFeature(node);
    }
    openPayload({{u"WebRt", redistDescription("WebRt", kDevices), checkReturning("0")},
                 {u"NoUrl", redistDescription("NoUrl", kDevices), checkReturning("0")}},
                {});
    // Makes the nodes under ExtraData/Redist known as sources of packages, so they have to be
    // complete by now. Without this step WebRt would have no package from anywhere.
    installer.registerDownloads();
    main->addRequiredRedist(u"WebRt");
    ASSERT_EQ(required(), Strings({"WebRt"}));
    installer.checkAll();
    // The two questions differ: a registered download makes a package available, while a package
    // counts as missing when the payload lacks it.
    EXPECT_TRUE(installer.allPackagesAvailable());
    EXPECT_TRUE(installer.isAnyPackageMissing());  // not in the payload: it comes by download
    EXPECT_EQ(installer.installAll(&listener), RedistributableInstaller::kDone);
    EXPECT_EQ(listener.calls, Strings({"started 1", "setup WebRt", "ok", "finished"}));
    EXPECT_EQ(device.read(".device/processes.log"), "\\Windows\\msiexec.exe\t/i \"\\Temp\\WebRt\\app.msi\" /q\n");
    EXPECT_FALSE(device.exists("Temp/WebRt"));

    // A download record without an address fails at once instead of waiting for a download.
    auto other = Feature::create(u"Other");
    other->addRequiredRedist(u"NoUrl");
    device.controller.getSelectedFeatures() = {other};
    // No check is run for this set. A record without a result is to be installed, so installAll
    // gets as far as the package.
    ASSERT_EQ(required(), Strings({"NoUrl"}));
    listener.calls.clear();
    EXPECT_EQ(installer.installAll(&listener), RedistributableInstaller::kFailed);
}

}  // namespace

// A whole installation run: the feature's redistributable goes through the device's CAB installer
// before the copy, the feature's package lands in the destination, and the custom action bound to
// the end of the copy runs with its own package.
TEST_F(Redistributables, AnInstallationRunSetsUpItsRedistributableAndRunsItsCustomAction)
{
    device.controller.setTargetPlatform(PLATFORM_WM6);
    // The destination of the feature's files: app.txt of Feature/Main is read back from this
    // folder, by the action's script and by the test.
    device.controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
    auto action = CustomAction::create();
    action->setName(u"Mark");
    action->setActionType(1);
    action->setCompressedSize(1);
    // The output proves two things: data.txt comes from the action's own package in ScriptFolder,
    // and app.txt can be read only once the copy has placed it. The file is opened for appending,
    // so a second run of the action would double the text and fail the comparison below.
    action->setCommand(
            scriptText("function exec()"
                       "  local folder = KX_GetVariableValue('ScriptFolder')"
                       "  local data = io.open(folder .. '\\\\data.txt'):read('a')"
                       "  local app = io.open('\\\\Program Files\\\\App\\\\app.txt'):read('a')"
                       "  local out = io.open('\\\\Out\\\\ran.txt', 'a') out:write(data .. ' saw ' .. app) out:close() "
                       "end"));
    device.project()->addCustomAction(action);
    // Binds the action to the copy step by its name. The name here, the one set on the action and
    // the one in the payload entry CustomAction/Mark have to agree.
    device.project()->setCustomActionsSequence(u"[INSTALL-COPYFILES]Mark;");
    openPayload({{u"CabRt", redistDescription("CabRt", kDevices), checkReturning("0")}},
                {{u"CabRt", packageOf({{u"setup.lua", utf16Bytes(kCabSetup)}, {u"rt.cab", makeCab()}})}},
                {{u"Feature/Main", ARCHIVE_METHOD_STORED, packageOf({{u"app.txt", "the program\n"}})},
                 {u"CustomAction/Mark", ARCHIVE_METHOD_STORED, packageOf({{u"data.txt", "mark"}})}});
    // Ties the payload entry to the feature, which tells the copy what to place for Main.
    device.controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
    main->addRequiredRedist(u"CabRt");
    // The collecting and the checks are done before the process starts; the run then sets up what
    // they left to install.
    ASSERT_EQ(required(), Strings({"CabRt"}));
    installer.checkAll();

    // Declared outside the block, so that it outlives the process built on it.
    InstallationSteps steps;
    {
        InstallationProcess process(device.controller, *device.archive, &listener, steps);
        // The run proceeds on its own after start, so its state and its files are looked at only
        // after join. The block then ends the process before the remaining results are read.
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);
    }
    EXPECT_EQ(device.controller.getInstallResult(), 0);
    EXPECT_EQ(listener.calls, Strings({"started 1", "setup CabRt", "ok", "finished"}));
    EXPECT_EQ(device.read("Program Files/Rt/rt.dll"), "runtime library bytes");
    EXPECT_EQ(device.read("Program Files/App/app.txt"), "the program\n");
    EXPECT_EQ(device.read("Out/ran.txt"), "mark saw the program\n");
    EXPECT_EQ(device.read(".device/processes.log"), "\\Windows\\wceload.exe\t/noui \"\\Temp\\CabRt\\rt.cab\"\n");
}
