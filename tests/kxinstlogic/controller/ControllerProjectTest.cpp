// Loading a project from builder-made payloads on an emulated device: the codes of damaged and
// incomplete payloads, merge projects, the item map and the requirement descriptions.
#include <filesystem>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/Requirement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/controller/InstallerController.h"

namespace {

// Builds a project as text. The tree has a Program root that needs no space, with Main (1000) and
// Online (50) below it; later checks count on these numbers. extraVariables is pasted inside the
// Variables element, so it has to be whole Variable elements. programName goes in unescaped, so a
// quote, "<" or "&" in it would break the XML. The ProgramUuid is fixed, which leaves the name as
// the one difference between two projects made with the same extraVariables.
std::string projectXml(const std::string& programName, const std::string& extraVariables = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data><Version>3</Version><Variables>"
           "<Variable Type=\"ProgramName\" Value=\"" +
           programName + "\"/><Variable Type=\"ProgramUuid\" Value=\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\"/>" +
           extraVariables +
           "</Variables><Features>"
           "<Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" Timestamp=\"0\" "
           "Version=\"\"><SubFeatures>"
           "<Feature Name=\"Main\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"1000\" Digest=\"\" Timestamp=\"0\" "
           "Version=\"\"/>"
           "<Feature Name=\"Online\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"50\" Digest=\"\" Timestamp=\"0\" "
           "Version=\"\"/>"
           "</SubFeatures></Feature></Features></data>\n";
}

// The configuration that goes with projectXml. Its InstallerPlat="Controller" is what the first
// test reads back as installerPlatform 1.
const char kConfiguration[] =
        "<InstallerConfiguration InstallerType=\"Full\" InstallerPlat=\"Controller\" TargetPlatMask=\"Wm6\"/>";

// Gives each test its own emulated device and a controller that works on it. Tests either write
// source files below product and let the builder pack them, or write an archive straight onto the
// device; then they call loadProject with a device path.
class ControllerProjectLoading : public ::testing::Test {
protected:
    // The TreatMx71AsVr500k setting lives outside the controller and outlasts it, and loading a
    // project that carries the variable switches it on. It is reset on both sides of a test, since
    // otherwise the check for an unset flag in the last test would depend on which tests ran
    // before it.
    ControllerProjectLoading() { resetTreatMx71AsVr500kForTests(); }
    ~ControllerProjectLoading() override { resetTreatMx71AsVr500kForTests(); }

    // A payload made by the builder from the description lines, as "\setup.kxres".
    void buildPayload(const std::string& lines)
    {
        // The description lies in product beside the files it names, because its lines use
        // relative names such as data.xml or req/Battery.
        writeHostFile(product / "payload.txt", lines);
        // An ASSERT leaves only the function it stands in. After a failed build the calling test
        // goes on and then fails a second time at loadProject.
        ASSERT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
    }
    // Writes the two files that the lines "file Data data.xml" and "file InstallerInfo info.xml"
    // refer to. Call it before buildPayload, which reads them.
    void writeProductFiles(const std::string& project)
    {
        writeHostFile(product / "data.xml", project);
        writeHostFile(product / "info.xml", kConfiguration);
    }

    // Declared first because product and controller are both initialised from it; members are
    // built in this order and destroyed in reverse, so the device also outlives the controller.
    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    InstallerController controller {InstallerOptions(), device.hal, device.hal};
};

}  // namespace

// Follows one payload through the whole chain: build, load, item map, selection and plan,
// requirements. Each stage uses what the one before it left in the controller, so the order of the
// blocks matters.
TEST_F(ControllerProjectLoading, ABuilderMadePayloadLoadsWithItsItemMapAndRequirements)
{
    // The extra variable is what turns the flag on by the time isTreatMx71AsVr500kSet is checked
    // after loading.
    writeProductFiles(projectXml("Demo", "<Variable Type=\"TreatMx71AsVr500k\" Value=\"Yes\"/>"));
    writeHostFile(product / "tree/app.exe", sampleText(1000, 2));
    writeHostFile(product / "req/Battery/Check.lua", asUtf16("function check() return 1 end"));
    writeHostFile(product / "req/Battery/battery.xml", "<Requirement FullName=\"Battery charged\">"
                                                       "<Parameter>50</Parameter></Requirement>");
    // Space gets only a script and no XML description, yet it is counted among the two
    // requirements below.
    writeHostFile(product / "req/Space/check.LUA", "8-bit");
    // Main gets a package and Online gets none, which the item map checks rely on. The folder
    // names under ExtraData/ReqInfo, Battery and Space, become the keys of the requirements.
    buildPayload("file Data data.xml\n"
                 "file InstallerInfo info.xml\n"
                 "package Feature/Main lzma\n"
                 "  folder <TARGETDIR> tree\n"
                 "package ExtraData/ReqInfo\n"
                 "  folder Battery req/Battery\n"
                 "  folder Space req/Space\n");

    // Starts at -1, so the 0 expected afterwards shows that a successful load writes the code too.
    int code = -1;
    ASSERT_TRUE(controller.loadProject(u"\\setup.kxres", code)) << code;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(controller.isLoadedFromResourceFile());
    EXPECT_EQ(controller.getInstallData()->getProperties().getProgramName(), CString(u"Demo"));
    EXPECT_EQ(controller.getSavedProperties().getProgramName(), CString(u"Demo"));
    EXPECT_EQ(controller.getInstallerInfo().installerPlatform, 1);
    EXPECT_TRUE(isTreatMx71AsVr500kSet());
    EXPECT_EQ(controller.getCaption(false), CString(u"Demo Installer"));

    controller.buildItemMap();
    std::vector<ItemRecord> records;
    // The item map is asked by project node, not by name, so the node is looked up first. The
    // ASSERT that follows stops the test before a null pointer is dereferenced.
    const auto main = controller.getInstallData()->findNode(u"Feature/Main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(controller.getItemMap().findAll(*main, records));
    EXPECT_EQ(records[0].kind, ITEM_ARCHIVE_ENTRY);
    // The record names the package that holds the feature's files, the same name the description
    // gave it.
    EXPECT_EQ(records[0].text, CString(u"Feature/Main"));
    EXPECT_GT(records[0].value, 0u);
    // A feature without an entry is mapped only when it needs no space.
    EXPECT_FALSE(controller.getItemMap().contains(*controller.getInstallData()->findNode(u"Feature/Online")));
    // The root has no package either, but it asks for 0 space, so it is mapped; Online asks for 50
    // and is not.
    EXPECT_TRUE(controller.getItemMap().contains(*controller.getFeatureRoot()));

    // The loaded project plans its install: the selected feature with what it needs.
    ASSERT_TRUE(controller.selectFeature(main));
    std::set<std::shared_ptr<Feature>> toInstall;
    std::set<std::shared_ptr<Feature>> toUninstall;
    controller.computeInstallPlan(toInstall, toUninstall);
    // Just Main is planned: its parent does not show up in the set, and Online was not selected.
    // With nothing installed there is nothing to remove.
    EXPECT_EQ(toInstall, (std::set<std::shared_ptr<Feature>> {main}));
    EXPECT_TRUE(toUninstall.empty());
    // The 1000 is Main's ReqSpace alone; Online would have made it 1050.
    EXPECT_EQ(controller.getRequiredSpace(true), 1000u);

    controller.loadRequirements();
    const auto& requirements = controller.getRequirements();
    ASSERT_EQ(requirements.size(), 2u);
    // at() throws for a missing key, so a requirement lost under its name fails the test here
    // instead of adding an empty one.
    const auto& battery = requirements.at(u"Battery");
    EXPECT_EQ(battery->getCheckScript(), CString(u"function check() return 1 end"));
    // The prompt comes from the FullName attribute of battery.xml, not from the folder name, and
    // the single Parameter element gives the count of 1.
    EXPECT_EQ(battery->getPrompt(), CString(u"Battery charged"));
    ASSERT_EQ(battery->getParameterCount(), 1);
    // The check script is always UTF-16: 8-bit text makes no readable script.
    EXPECT_NE(requirements.at(u"Space")->getCheckScript(), CString(u"8-bit"));
}

// The payload holds the project "Packed". A readable data.xml in the same device folder replaces
// it; a broken one is passed over, and loading still succeeds with the packed project.
TEST_F(ControllerProjectLoading, ADataXmlBesideTheResourceFileWinsUnlessItDoesNotRead)
{
    writeProductFiles(projectXml("Packed"));
    buildPayload("file Data data.xml\nfile InstallerInfo info.xml\n");
    const struct {
        const char* name;
        std::string beside;
        const char16_t* programName;
    } cases[] = {
            {"a readable project", projectXml("Beside"), u"Beside"},
            {"a broken project", "<data><Features></data>", u"Packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same file in the device's root folder, where setup.kxres lies.
        // The payload itself is built once and stays unchanged.
        device.write("data.xml", c.beside);
        // A new controller for each case, so that no project from the round before can satisfy the
        // checks.
        InstallerController fresh(InstallerOptions(), device.hal, device.hal);
        int code = -1;
        // The file was made as setup.kxres and is asked for in capitals, so the lookup has to
        // ignore case.
        ASSERT_TRUE(fresh.loadProject(u"\\SETUP.KXRES", code)) << code;
        // Holds in both cases: the project still counts as loaded from the resource file when its
        // data came from the data.xml beside it.
        EXPECT_TRUE(fresh.isLoadedFromResourceFile());
        EXPECT_EQ(fresh.getInstallData()->getProperties().getProgramName(), CString(c.programName));
    }
}

// Ties each kind of damage to its code: 200 when the Data or InstallerInfo entry is missing, 202
// when a project or merge project is unreadable or does not fit, 207 for an unreadable
// configuration, and 100 when there is no such file.
TEST_F(ControllerProjectLoading, DamagedAndIncompletePayloadsGiveTheirCodes)
{
    const std::string project = projectXml("Demo");
    // The part of an entry name after "MergeProjectData_" has to be the program name inside it.
    // "Other" stored under MergeProjectData_Tools is well-formed XML and still gives 202, the same
    // code as the cut-off "<data".
    const struct {
        const char* name;
        std::vector<TestEntry> entries;
        int code;
    } cases[] = {
            {"no entries at all", {}, 200},
            {"no project", {{u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration}}, 200},
            {"no configuration", {{u"Data", ARCHIVE_METHOD_STORED, project}}, 200},
            {"project that does not read",
             {{u"Data", ARCHIVE_METHOD_STORED, "<data><Features></data></Features>"},
              {u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration}},
             202},
            {"configuration that does not read",
             {{u"Data", ARCHIVE_METHOD_STORED, project}, {u"InstallerInfo", ARCHIVE_METHOD_STORED, "no element"}},
             207},
            {"merge project of another program",
             {{u"Data", ARCHIVE_METHOD_STORED, project},
              {u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration},
              {u"MergeProjectData_Tools", ARCHIVE_METHOD_STORED, projectXml("Other")}},
             202},
            {"merge project that does not read",
             {{u"Data", ARCHIVE_METHOD_STORED, project},
              {u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration},
              {u"MergeProjectData_Tools", ARCHIVE_METHOD_STORED, "<data"}},
             202},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets each case start without the file of the case before. In the first round there is
        // nothing to remove, which this call reports by its result and not as an error.
        std::filesystem::remove(device.host("payload.bin"));
        device.writeArchive("payload.bin", c.entries);
        InstallerController fresh(InstallerOptions(), device.hal, device.hal);
        int code = -1;
        EXPECT_FALSE(fresh.loadProject(u"\\payload.bin", code));
        EXPECT_EQ(code, c.code);
        // A load that fails part of the way, for instance on a merge project after a good Data
        // entry, must not leave the controller marked as loaded.
        EXPECT_FALSE(fresh.isLoadedFromResourceFile());
    }

    InstallerController missing(InstallerOptions(), device.hal, device.hal);
    int code = -1;
    EXPECT_FALSE(missing.loadProject(u"\\no such payload.bin", code));
    EXPECT_EQ(code, 100);
}

// Separates damage found by the entry's check (201) from a project that does not parse (202).
TEST_F(ControllerProjectLoading, AFlippedByteInTheProjectEntryFailsItsCheck)
{
    device.writeArchive("payload.bin", {{u"Data", ARCHIVE_METHOD_STORED, projectXml("Demo")},
                                        {u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration}});
    std::string bytes = device.read("payload.bin");
    // Works because the entry is stored, not compressed: the program name stands in the archive's
    // bytes as plain text.
    const size_t at = bytes.find("Demo");
    ASSERT_NE(at, std::string::npos);
    // "Demo" becomes "Xemo". The length stays the same and the XML is still well formed, so only a
    // check of the entry's content can notice the change.
    bytes[at] = 'X';
    device.write("payload.bin", bytes);
    int code = -1;
    EXPECT_FALSE(controller.loadProject(u"\\payload.bin", code));
    EXPECT_EQ(code, 201);
}

// Shows which entries count as merge projects. A bare "MergeProjectData_" with no name behind it
// is passed over; its text is no project, so reading it would have failed the load with 202. The
// prefix and the program name are compared without regard to case: mergeprojectdata_TOOLS fits
// "Tools", and MergeProjectData_Viewer fits "viewer".
TEST_F(ControllerProjectLoading, MergeProjectsOfTheirOwnProgramAreKept)
{
    device.writeArchive("payload.bin", {{u"Data", ARCHIVE_METHOD_STORED, projectXml("Demo")},
                                        {u"InstallerInfo", ARCHIVE_METHOD_STORED, kConfiguration},
                                        {u"MergeProjectData_", ARCHIVE_METHOD_STORED, "skipped, never read"},
                                        {u"mergeprojectdata_TOOLS", ARCHIVE_METHOD_STORED, projectXml("Tools")},
                                        {u"MergeProjectData_Viewer", ARCHIVE_METHOD_STORED, projectXml("viewer")}});
    int code = -1;
    ASSERT_TRUE(controller.loadProject(u"\\payload.bin", code)) << code;
    ASSERT_EQ(controller.getMergedProjects().size(), 2u);
    // The merged projects keep the order of their entries in the archive, and the program names
    // keep the case written in the project, not that of the entry name.
    EXPECT_EQ(controller.getMergedProjects()[0]->getProperties().getProgramName(), CString(u"Tools"));
    EXPECT_EQ(controller.getMergedProjects()[1]->getProperties().getProgramName(), CString(u"viewer"));
    // None of these projects carries the variable, so loading them leaves the flag as the fixture
    // reset it.
    EXPECT_FALSE(isTreatMx71AsVr500kSet());
}
