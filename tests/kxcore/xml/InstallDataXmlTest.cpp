/*
 * Checks the XML reader and writer of the project model against each other. Documents go as bytes
 * through LoadInstallDataXml into a new ProjectInstallData, and WriteInstallDataXml turns the
 * model back into bytes in a full or a short form. The tests then compare bytes, model texts or
 * single values. One large fixture serves the round trip, the model values, the pruning and the
 * includes. Short documents put together by small helpers serve the table of accepted and refused
 * input and the values with a NUL inside.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "tests/common/PeerProgram.h"
#include "tests/common/TempDeviceRoot.h"
#include "tests/kxcore/xml/ProjectModelText.h"
#include "tests/kxcore/model/LogTail.h"

namespace {

// A project with every element kind the writer produces, and the older ones only the reader takes.
const char kFixture[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<data>
 <Version>3</Version>
 <SupportedPlatforms>
  <Platform Type="Wm6">
   <Variables>
    <Variable Type="ProgramName" Value="Demo for Wm6"/>
   </Variables>
   <Requirements>
    <Requirement name="FreeSpace" param="1000"/>
    <Requirement name="Battery" param="50"/>
   </Requirements>
  </Platform>
  <Platform Type="Windows"/>
 </SupportedPlatforms>
 <Variables>
  <Variable Type="ProgramName" Value="Demo &amp; Co"/>
  <Variable Type="NoSuchProperty" Value="x"/>
 </Variables>
 <ProgramVersion>2.1.4</ProgramVersion>
 <UserFolder name="DATA" windef="\Data" cntrldef="\Flash\Data"/>
 <InstallerVariables>
  <InstallerVariable name="PORT" persistent="yes">
   <Definition platform="Wm6">COM1</Definition>
   <Definition platform="Windows" user="current">COM3</Definition>
   <Definition platform="All">COM2</Definition>
  </InstallerVariable>
 </InstallerVariables>
 <Features>
  <Feature Name="Program" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="" Desc="">
   <SubFeatures>
    <Feature Name="Main" Prompt="Main program" Platforms="Wm6,Win32" FullInst="No" ReqSpace="5000000000" compressed-size="4294967296" Digest="ABCDEF" Timestamp="1700000000" Version="1.2" Desc="The program" Presel="Unattended only" Mode="Collapsed" InstallAs="admin" LocaleId="1031" TotalFiles="3" EqReqSpace="6000000000" Skippable="yes" StoreFileTimes="no" Failed="yes">
     <SubFeatures>
      <Feature Name="Help" Prompt="" FullInst="Yes" ReqSpace="10" Digest="" Timestamp="0" Version="" Desc="" Presel="Required" Mode="Not visible">
       <SubFeatures/>
      </Feature>
     </SubFeatures>
     <ComponentFeatures>
      <ComponentFeature>Shared</ComponentFeature>
     </ComponentFeatures>
     <Content>
      <Folder Name="TARGETDIR" Flags="0">
       <Folder Name="bin" Flags="2" DynFileLk="Yes" DflSourceFolder="C:\build" DflIncludeSubFolders="No" DflSelfRegister="Yes" DflIncludeAllFiles="No" DflFilterInclude="*.dll" DflFilterExclude="*.pdb">
        <File Name="b.dll" Flags="8" OrigPath="C:\build\b.dll"/>
       </Folder>
       <File Name="app.exe" Flags="0" OrigPath="C:\build\app.exe"/>
      </Folder>
     </Content>
     <Shortcuts>
      <Shortcut Name="Demo" LinkPos="menuprograms" LinkedTo="&lt;TARGETDIR&gt;\app.exe" FolderName="Tools" IconPath="app.ico" IconIndex="2"/>
     </Shortcuts>
     <EnvironmentVars>
      <EnvironmentVar Name="PATH" Value="&lt;TARGETDIR&gt;" Type="System" AddMode="Create" Placement="Prefix" RepInUpgrade="No" WasPresent="No" RemoveTrailingSlash="Yes"/>
      <EnvironmentVar Name="HOME" Value="x" RemoveOnUninst="No"/>
     </EnvironmentVars>
     <FileAssociations>
      <FileAssociation ProgId="Demo.Doc" Description="Demo document" IconPath="doc.ico" IconIndex="1">
       <FileExtensions>
        <FileExtension Name=".dmo" Command="app.exe %1" ExpAssReset="None">
         <FileActions>
          <FileAction Type="open" Arguments="app.exe /o %1"/>
          <FileAction Type="print" Arguments="app.exe /p %1"/>
          <FileAction Type="Open" Arguments="ignored"/>
         </FileActions>
        </FileExtension>
       </FileExtensions>
      </FileAssociation>
     </FileAssociations>
     <Registry>
      <HKEY_LOCAL_MACHINE>
       <Key Name="Software" Flag="Persistent">
        <Value Name="Path" Format="String" Data="\Program Files\Demo"/>
       </Key>
      </HKEY_LOCAL_MACHINE>
     </Registry>
     <FeatureScripts>
      <FeatureScript Name="cleanup" ExecutionTime="ONUNINSTALL" Script="print(1)"/>
     </FeatureScripts>
     <InternetInformationServices>
      <AppPools>
       <AppPool Name="Pool" DotNETVersion="v2.0" QueueLength="100" ManagedMode="classic" Enable32="No" Identity="LocalSystem" IdleTimeout="5" MaxProcesses="2"/>
      </AppPools>
      <WebSites>
       <WebSite Name="Site" Port="8080" SiteNumber="3">
        <Applications>
         <Application Name="App" SourcePath="&lt;TARGETDIR&gt;\web" AppPool="Pool"/>
        </Applications>
       </WebSite>
      </WebSites>
     </InternetInformationServices>
     <RequiresRedist>
      <Redist>NetCF</Redist>
     </RequiresRedist>
    </Feature>
   </SubFeatures>
  </Feature>
  <Feature Name="ExtraData" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="">
   <SubFeatures>
    <Feature Name="Redist" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="">
     <SubFeatures>
      <Feature Name="NetCF" Prompt="Runtime" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="3.5">
       <SubFeatures/>
      </Feature>
     </SubFeatures>
    </Feature>
   </SubFeatures>
  </Feature>
 </Features>
 <LanguageTemplates>
  <LanguageTemplate feature="Languages" pattern="&lt;TARGETDIR&gt;\lang\%5.lng" inigen="LikeTarven" ismain="Yes" installall="Yes" instscript="a()" uninstscript="b()"/>
 </LanguageTemplates>
 <CustomActions>
  <CustomAction Name="Setup" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version="" ActionType="LaunchExecutable" InstallerType="ControllerOnly" StoreLocation="InstalledWithTheProduct" ExecutionMask="3" Command="run.exe" Param="/q" PostInstallMode="ShowUnchecked" PostInstallText="Run it">
   <Content>
    <Folder Name="&lt;TEMP&gt;" Flags="0">
     <File Name="run.exe" Flags="0" OrigPath="C:\run.exe"/>
    </Folder>
   </Content>
   <RequiresRedist>
    <Redist>NetCF</Redist>
   </RequiresRedist>
  </CustomAction>
 </CustomActions>
 <Redistributables>
  <CustomAction Name="Dropped" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0" Version=""/>
 </Redistributables>
 <CustomActionsSequence>[Install]
Setup</CustomActionsSequence>
 <CustomPages>
  <CustomPage Name="Port" Title="Choose the port" TargetPlatMask="Wm6" SupportedModes="3" OnActivationScript="a" OnBackScript="b" OnNextScript="c">
   <LinearLayout Id="root" MarginTop="-5" MarginLeft="4294967295" MarginBottom="0" MarginRight="7" IsVertical="yes">
    <Components>
     <TextView Id="label" MarginTop="0" MarginLeft="0" MarginBottom="0" MarginRight="0" Text="Port:"/>
     <LinearLayout Id="inner" MarginTop="1" MarginLeft="2" MarginBottom="3" MarginRight="4">
      <Components>
       <EditBox Id="port" MarginTop="0" MarginLeft="0" MarginBottom="0" MarginRight="0" Text="COM1" Variable="PORT" IsAPath="YES"/>
      </Components>
     </LinearLayout>
    </Components>
   </LinearLayout>
  </CustomPage>
 </CustomPages>
 <CustomPagesSequence>Port</CustomPagesSequence>
 <Banners Interval="5000">
  <BannerElement OrigPath="C:\banner.bmp" BaseName="\Banners\Welcome" Link="http://example.invalid">
   <BannerScreenElement Screen="QVGA" Available="Yes" Format="Jpeg"/>
   <BannerScreenElement Screen="PPC" Available="No" Format="Bmp"/>
   <BannerScreenElement Screen="PPC_Wide" Available="Yes" Format="Bmp"/>
   <BannerScreenElement Screen="IC" Available="Yes" Format="Jpeg"/>
  </BannerElement>
 </Banners>
 <BuildConfigurations>
  <BuildConfiguration Name="Release" InstallerType="Web" InstallerPlat="Controller" TargetPlatMask="Wm6,Vr500k" OverriddenInstallerName="demo.exe" IncludeOnlineFeatures="No" RedistInclMode="none"/>
 </BuildConfigurations>
 <SomethingNew Anything="at all"/>
</data>
)xml";

// Copies by the string's own length, so NUL bytes put into a test document reach the reader. The
// fixture is a char array and becomes a std::string first, which stops before the array's closing
// NUL, so the document has no stray byte at its end.
std::vector<BYTE> documentBytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Takes the whole buffer, NULs included, so that two written documents can be compared with
// EXPECT_EQ and searched with find.
std::string textOf(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Judged by xmllint in a folder of this test's own, so that parallel runs never share the file.
void expectWellFormed(const std::vector<BYTE>& bytes, const char* name)
{
    // Declared before the file is written and alive until the function returns, so the folder
    // outlasts the xmllint run that reads from it.
    TempDeviceRoot scratch("kxdataxml");
    const std::filesystem::path file = scratch.host(name);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // xmllint opens the file. A named stream would still hold unwritten bytes at that point.
    // Binary mode keeps the line ends as the writer made them.
    std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // With --noout xmllint prints no document, only its complaints, and a document that is not
    // well formed gives a nonzero exit code. The error text is added to the failure message below.
    PeerResult result = runPeer({"xmllint", "--noout", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Loads a document that must be accepted. A refusal is reported but does not stop the caller,
// since gtest's ASSERT macros cannot be used in a function that returns a value; the caller then
// goes on with whatever the model holds. The null third argument means that no include paths are
// asked for.
std::shared_ptr<ProjectInstallData> load(const std::vector<BYTE>& bytes)
{
    auto project = ProjectInstallData::create();
    EXPECT_TRUE(LoadInstallDataXml(*project, bytes, nullptr));
    return project;
}

}  // namespace

// Runs read, write, read, write for each form and compares twice: the two written documents byte
// for byte, then the two models. The first comparison shows that writing is stable, the second
// that nothing was lost on the way.
TEST(InstallDataXml, BothFormsReadBackToTheModelTheyWereWrittenFrom)
{
    for (const bool shortForm : {false, true}) {
        SCOPED_TRACE(shortForm ? "short form" : "full form");
        // Loaded anew for each form, so the second pass does not depend on what the first did with
        // the model. The fixture's "ExtraData" has a grandchild, "NetCF", so the full form, which
        // prunes that node when it has none, still writes it.
        auto fixture = load(documentBytes(kFixture));
        std::vector<BYTE> written;
        WriteInstallDataXml(*fixture, written, shortForm);
        expectWellFormed(written, shortForm ? "data_short.xml" : "data_full.xml");
        auto readBack = load(written);
        std::vector<BYTE> again;
        WriteInstallDataXml(*readBack, again, shortForm);
        // Both documents are in the same form. A full and a short document may differ by design,
        // so they are not compared with each other.
        EXPECT_EQ(textOf(again), textOf(written));
        // The fixture's model itself, not only its writing: a flag the writer left out would read
        // back as the reader's default and still write the same bytes again.
        EXPECT_EQ(projectModelText(*readBack, shortForm), projectModelText(*fixture, shortForm));
    }
}

// Pins single values of the loaded fixture, mainly those where the reader converts, merges or
// drops something. The round trip alone would not notice a value misread the same way both times.
// A change to the fixture text usually needs a change here.
TEST(InstallDataXml, FixtureFillsTheModel)
{
    auto project = load(documentBytes(kFixture));
    // The path begins with "Feature" although the fixture's root element is named "Program"; the
    // "ExtraData" root further down is addressed by its own name.
    std::shared_ptr<Feature> main = project->findNode(u"Feature/Main");
    // Stops the test here when the node is missing, since the lines below dereference the pointer.
    ASSERT_TRUE(main);
    // Both sizes need more than 32 bits. Cut to 32 bits, 5000000000 would become 705032704, and
    // 4294967296, which is 2 to the power of 32, would become 0.
    EXPECT_EQ(main->getRequiredSpace(), 5000000000ULL);
    EXPECT_EQ(main->getCompressedSize(), 4294967296ULL);
    EXPECT_EQ(main->getPreselection(), FEATURE_PRESELECTED);  // "Unattended only" reads as Default
    EXPECT_EQ(main->getLocaleId(), 1031);
    // The fixture writes the folder as plain "TARGETDIR", and the model holds it with angle
    // brackets. Index 0 is the top folder; "bin" and "app.exe" lie inside it.
    EXPECT_EQ(main->getFile(0)->getName(), CString(u"<TARGETDIR>"));
    EXPECT_EQ(main->getEnvironmentVariable(0)->getRepInUpgrade(), false);
    EXPECT_EQ(main->getEnvironmentVariable(1)->getRepInUpgrade(), false);  // from "RemoveOnUninst"
    // The fixture lists three actions: "open", "print" and "Open". The third differs from the
    // first only in case and adds no entry, which leaves two.
    EXPECT_EQ(main->getFileAssociation(0)->getExtension(0)->getActions().size(), 2U);
    EXPECT_EQ(main->getIisSettings().getWebSite(0)->getApplicationCount(), 1);
    EXPECT_EQ(project->findNode(u"Feature/Main/Help")->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_TRUE(project->findNode(u"ExtraData/Redist/NetCF"));
    // Counts "Setup" from the CustomActions element. The action "Dropped" under Redistributables
    // is read without an error but does not appear among the custom actions.
    EXPECT_EQ(project->getCustomActionCount(), 1);
    EXPECT_EQ(project->getCustomPageCount(), 1);
    const auto& layout = project->getCustomPage(0)->getLayout();
    // A page may be without a layout, so the pointer is checked before the margins are read
    // through it.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getMarginTop(), -5);
    // 4294967295 is 2 to the power of 32 less 1, the same 32 bits as -1. The top margin above is
    // written with a sign, so both notations have to be understood.
    EXPECT_EQ(layout->getMarginLeft(), -1);  // the older unsigned form
    // Only direct children count: the text view "label" and the layout "inner". The edit box
    // "port" belongs to "inner".
    EXPECT_EQ(layout->getChildCount(), 2);
    EXPECT_EQ(project->getPlatformCount(), 2);
    // Platforms keep the order of the document: Wm6 has index 0 and Windows index 1.
    EXPECT_EQ(project->findPlatformIndex(PLATFORM_WINDOWS), 1);
    EXPECT_EQ(project->count(), 2);
    EXPECT_EQ(project->getBannerInterval(), 5000U);
    EXPECT_EQ(project->getBuildConfiguration(0)->redistInclusionMode, REDIST_INCLUDE_NONE);
    EXPECT_TRUE(project->getBuildConfiguration(0)->includeOnlineFeatures);
    EXPECT_EQ(project->getLanguageTemplate(0)->getInstallMode(), LANGUAGE_INSTALL_ALL);
}

namespace {

// A start tag left open on purpose; inFeature adds the end tag. Its six attributes matter: the
// table below has a feature with five, which is refused, while documents built on this one are
// accepted.
const char kFeature[] = R"(<Feature Name="Main" Prompt="" FullInst="Yes" ReqSpace="0" Digest="" Timestamp="0">)";

// Puts the body inside feature "Main", itself a child of "Program". The body may also close "Main"
// and open another feature: "</Feature>" followed by kFeature gives two siblings named "Main", and
// the end tag added here closes the second.
std::string inFeature(const std::string& body)
{
    return std::string("<data><Version>3</Version><Features><Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" "
                       "ReqSpace=\"0\" Digest=\"\" Timestamp=\"0\"><SubFeatures>") +
           kFeature + body + "</Feature></SubFeatures></Feature></Features></data>";
}

// Builds a document without a Version element. That is no ground for a refusal, as the "unknown
// element" case has none either and is accepted, so a refused page is refused for its body.
std::string inPage(const std::string& body)
{
    return "<data><CustomPages><CustomPage Name=\"P\">" + body + "</CustomPage></CustomPages></data>";
}

// Repeats the opening text, then the closing text, so that each level lies inside the one before.
// For depth 2, "<a>" and "</a>" give "<a><a></a></a>"; depth 0 gives an empty string. The opening
// text may hold several tags if the closing text ends them in reverse order.
std::string nested(const char* open, const char* close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

}  // namespace

// Runs a table of small documents through the reader. A refused document must also leave a reason
// in the log. A new reader rule is best covered by one more row, with a neighbouring accepted row
// where the rule has a limit.
TEST(InstallDataXml, ReaderEdgeCases)
{
    struct Case {
        const char* name;
        // Held as a std::string because many rows are put together at run time. The "truncated"
        // row cuts its text at 200 characters, which falls inside the start tag of "Main".
        std::string document;
        // The expected result of the load. The depth rows show how the limit counts: 1000 nested
        // folders pass although data, Features, two Feature elements and a SubFeatures lie around
        // them, so folders are counted by themselves and not together with the elements outside.
        // One folder more is refused.
        bool accepted;
    } cases[] = {
            {"version 2", "<data><Version>2</Version></data>", false},
            {"version 3", "<data><Version>3</Version></data>", true},
            {"unknown element", "<data><Whatever a=\"1\"/></data>", true},
            {"unknown property", "<data><Variable Type=\"Nope\" Value=\"1\"/></data>", true},
            {"variable with three attributes", "<data><Variable Type=\"ProgramName\" Value=\"1\" X=\"2\"/></data>",
             false},
            {"platform group", "<data><Platform Type=\"Controllers\"/></data>", true},
            {"platform unknown", "<data><Platform Type=\"Amiga\"/></data>", false},
            {"platform two attributes", "<data><Platform Type=\"Wm6\" X=\"1\"/></data>", false},
            {"requirement outside platform", "<data><Requirement name=\"a\"/></data>", false},
            {"user folder two attributes", "<data><UserFolder name=\"a\" windef=\"b\"/></data>", false},
            // Written back it would be an installer variable without a name, which is refused.
            {"user folder without a name", "<data><UserFolder nam=\"a\" windef=\"b\" cntrldef=\"c\"/></data>", false},
            {"installer variable without a name", "<data><InstallerVariable name=\"\"/></data>", false},
            {"definition unknown platform",
             "<data><InstallerVariable name=\"a\"><Definition "
             "platform=\"Amiga\">x</Definition></InstallerVariable></data>",
             false},
            {"definition outside variable", "<data><Definition platform=\"Wm6\">x</Definition></data>", false},
            {"nested installer variables",
             "<data><InstallerVariable name=\"a\"><InstallerVariable name=\"b\"/></InstallerVariable></data>", false},
            {"file outside folder", inFeature("<File Name=\"a\" Flags=\"0\"/>"), false},
            {"folder outside feature", "<data><Folder Name=\"a\"/></data>", false},
            {"feature with five attributes", "<data><Feature Name=\"a\" b=\"\" c=\"\" d=\"\" e=\"\"/></data>", false},
            {"sibling features of one name", inFeature(std::string("</Feature>") + kFeature), false},
            {"shortcut without name", inFeature("<Shortcut LinkPos=\"Desktop\" LinkedTo=\"x\"/>"), false},
            {"application before web site", inFeature("<Application Name=\"a\"/>"), false},
            {"web site inside web site", inFeature("<WebSite Name=\"a\"><WebSite Name=\"b\"/></WebSite>"), false},
            {"file action without arguments",
             inFeature("<FileAssociation><FileExtension Name=\".a\"><FileAction Type=\"open\"/></FileExtension>"
                       "</FileAssociation>"),
             false},
            {"layout not vertical", inPage("<LinearLayout Id=\"r\" IsVertical=\"no\"/>"), false},
            {"text views of one id",
             inPage("<LinearLayout Id=\"r\"><TextView Id=\"a\"/><TextView Id=\"A\"/></LinearLayout>"), false},
            {"text view without id", inPage("<LinearLayout Id=\"r\"><TextView/></LinearLayout>"), false},
            {"edit box without variable", inPage("<LinearLayout Id=\"r\"><EditBox Id=\"e\"/></LinearLayout>"), false},
            {"page without name", "<data><CustomPage Title=\"x\"/></data>", false},
            {"banner screen outside banner",
             "<data><BannerScreenElement Screen=\"PPC\" Available=\"Yes\" Format=\"Jpeg\"/></data>", false},
            {"truncated", inFeature("<Shortcut Name=\"a\" LinkedTo=\"x\"/>").substr(0, 200), false},
            {"wrongly nested", "<data><Features></data></Features>", false},
            {"folders 1000 deep", inFeature(nested("<Folder Name=\"f\">", "</Folder>", 1000)), true},
            {"folders 1001 deep", inFeature(nested("<Folder Name=\"f\">", "</Folder>", 1001)), false},
            {"layouts 1001 deep", inPage(nested("<LinearLayout Id=\"l\">", "</LinearLayout>", 1001)), false},
            {"features 1001 deep",
             "<data>" +
                     nested("<Feature Name=\"f\" b=\"\" c=\"\" d=\"\" e=\"\" g=\"\"><SubFeatures>",
                            "</SubFeatures></Feature>", 1001) +
                     "</data>",
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the load and read after it, so the messages of the load fall in between.
        LogTail log;
        // A new model for each row, so features, pages or variables left by an earlier row cannot
        // clash with the names used in this one.
        auto project = ProjectInstallData::create();
        EXPECT_EQ(LoadInstallDataXml(*project, documentBytes(c.document), nullptr), c.accepted);
        // Only a refusal is tied to the log. An accepted document may log something or nothing,
        // for instance about an unknown element.
        if (!c.accepted) {
            EXPECT_FALSE(log.text().empty()) << "no reason logged";
        }
    }
    auto project = ProjectInstallData::create();
    // Zero bytes hold no root element and are refused as well, without reading past an empty
    // buffer.
    EXPECT_FALSE(LoadInstallDataXml(*project, {}, nullptr));
}

namespace {

// Goes on one character after each hit, so overlapping hits count too: "aa" occurs twice in "aaa".
// It returns 0 when the part is not found.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// Every project value is text up to its first NUL, as the writer gives it back; the web server's
// records too.
TEST(InstallDataXml, AValueReadsUpToItsFirstNulAsItIsWrittenBack)
{
    // The bar marks each place where a NUL will go. Written directly into the literal, the first
    // NUL would end the string when it is built from a plain char pointer. The text must therefore
    // use no bar for anything else.
    std::string iis = "<InternetInformationServices><AppPools><AppPool Name=\"Po|ol\" DotNETVersion=\"v2|.0\"/>"
                      "</AppPools><WebSites><WebSite Name=\"Si|te\" Port=\"80\"><Applications><Application "
                      "Name=\"A|pp\" SourcePath=\"s|p\" AppPool=\"Po|ol\"/></Applications></WebSite></WebSites>"
                      "</InternetInformationServices>";
    std::replace(iis.begin(), iis.end(), '|', '\0');
    auto project = load(documentBytes(inFeature(iis)));
    std::vector<BYTE> written;
    WriteInstallDataXml(*project, written, false);
    // The first load cuts the values and the writer puts out the cut ones, so a second load has to
    // give the same model. A writer that let text behind the NUL through would show up as a
    // difference here.
    auto readBack = load(written);
    EXPECT_EQ(projectModelText(*readBack, false), projectModelText(*project, false));
    const IisSettings& settings = project->findNode(u"Feature/Main")->getIisSettings();
    // Checked before the site is fetched by index, so a site lost in reading ends the test instead
    // of reaching past the list.
    ASSERT_EQ(settings.getWebSiteCount(), 1);
    EXPECT_EQ(settings.getWebSite(0)->getName(), CString(u"Si"));
    EXPECT_EQ(settings.getWebSite(0)->getApplication(0)->getSourcePath(), CString(u"s"));
    EXPECT_EQ(settings.getAppPool(0)->getDotNetVersion(), CString(u"v2"));

    // The language templates' texts and the elements' own texts too, in both written forms.
    std::string templates = "<data><LanguageTemplates><LanguageTemplate feature=\"|F\" pattern=\"p|q\" "
                            "inigen=\"None\" ismain=\"No\" instscript=\"a|\" uninstscript=\"|\"/>"
                            "</LanguageTemplates><CustomActionsSequence>[Install]|x</CustomActionsSequence>"
                            "<CustomActions><CustomAction Name=\"Setup\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" "
                            "Digest=\"\" Timestamp=\"0\"><RequiresRedist><Redist>N|etCF</Redist></RequiresRedist>"
                            "</CustomAction></CustomActions></data>";
    // The same marks as above, now in attributes and in element text. "p|q" becomes "p", and
    // "[Install]|x" becomes "[Install]".
    std::replace(templates.begin(), templates.end(), '|', '\0');
    auto withTemplate = load(documentBytes(templates));
    ASSERT_EQ(withTemplate->getLanguageTemplateCount(), 1);
    // The NUL comes first in "|F", so the value is empty rather than "F". The template itself is
    // still kept, as the count above shows.
    EXPECT_EQ(withTemplate->getLanguageTemplate(0)->getFeature(), CString());
    EXPECT_EQ(withTemplate->getLanguageTemplate(0)->getPattern(), CString(u"p"));
    EXPECT_EQ(withTemplate->getCustomActionsSequence(), CString(u"[Install]"));
    for (bool shortForm : {false, true}) {
        std::vector<BYTE> form;
        WriteInstallDataXml(*withTemplate, form, shortForm);
        // The model returned by load is a temporary that lives until the end of the full
        // expression, long enough for its text to be made from the reference.
        EXPECT_EQ(projectModelText(*load(form), shortForm), projectModelText(*withTemplate, shortForm));
    }

    // A file action's arguments too.
    std::string actions = kFixture;
    const std::string arguments = "Arguments=\"app.exe /o %1\"";
    // The search text has to match the fixture exactly. If the fixture is edited and the text is
    // no longer found, this stops the test before replace is called with npos, which would throw.
    ASSERT_NE(actions.find(arguments), std::string::npos);
    // The length 26 is given because the NUL would otherwise end the string: 21 characters up to
    // "/o", then the NUL, the byte C0, "%1" and the closing quote. C0 never occurs in valid UTF-8,
    // but it stands behind the NUL, and the load is still expected to succeed.
    actions.replace(actions.find(arguments), arguments.size(), std::string("Arguments=\"app.exe /o\0\xC0%1\"", 26));
    auto withAction = load(documentBytes(actions));
    for (bool shortForm : {false, true}) {
        std::vector<BYTE> form;
        WriteInstallDataXml(*withAction, form, shortForm);
        EXPECT_EQ(projectModelText(*load(form), shortForm), projectModelText(*withAction, shortForm));
    }
}

// Writes one model in both forms and counts names in the output. The full form leaves out a child
// of "ExtraData" that has no children of its own, and the whole node when no child is left; the
// short form keeps both.
TEST(InstallDataXml, FullFormPrunesExtraDataWithoutGrandchildren)
{
    // "ExtraData" holds "Redist" (with one package) and "Empty" (without any).
    auto project = load(documentBytes(kFixture));
    std::shared_ptr<Feature> extraData = project->getExtraDataRoot();
    ASSERT_TRUE(extraData);
    // "Empty" is added to the loaded model rather than to the fixture, so that the round trip test
    // does not meet a node that the full form drops.
    ASSERT_TRUE(extraData->addSubFeature(Feature::create(u"Empty")));

    std::vector<BYTE> full;
    WriteInstallDataXml(*project, full, false);
    // Written after the full form from the same model. As "Empty" is still expected here, the
    // pruning must leave the model as it is and affect the output alone.
    std::vector<BYTE> shortForm;
    WriteInstallDataXml(*project, shortForm, true);
    EXPECT_EQ(occurrences(textOf(full), "Name=\"Empty\""), 0U);
    // The search includes the attribute name and its quotes, so the Redist elements that merely
    // refer to a package are not counted.
    EXPECT_EQ(occurrences(textOf(full), "Name=\"Redist\""), 1U);
    EXPECT_EQ(occurrences(textOf(shortForm), "Name=\"Empty\""), 1U);

    // Without grandchildren the whole node goes.
    ASSERT_TRUE(extraData->removeSubFeature(project->findNode(u"ExtraData/Redist")));
    // Only "Empty" is left below "ExtraData" now. It has no children, so there is no grandchild to
    // keep the node in the full form.
    std::vector<BYTE> pruned;
    WriteInstallDataXml(*project, pruned, false);
    // Searches for the bare word, without the attribute around it, so that no mention of the node
    // at all may remain.
    EXPECT_EQ(occurrences(textOf(pruned), "ExtraData"), 0U);
    std::vector<BYTE> kept;
    WriteInstallDataXml(*project, kept, true);
    EXPECT_EQ(occurrences(textOf(kept), "Name=\"ExtraData\""), 1U);
}

// Gives a project and its includes absolute paths, writes the project and reads the include paths
// back through the third argument of the load.
TEST(InstallDataXml, IncludesAreWrittenRelativeToTheProjectFolder)
{
    auto project = load(documentBytes(kFixture));
    project->setProjectFilePath(u"\\Projects\\demo\\demo.kxp");
    // One include in a neighbouring folder, one without a path and one in a folder below the
    // project's own. These call for a step upwards, a skip and a plain relative path.
    const char16_t* includes[] = {u"\\Projects\\common\\lib.kxp", u"", u"\\Projects\\demo\\sub\\part.kxp"};
    for (const char16_t* path : includes) {
        auto included = ProjectInstallData::create();
        included->setProjectFilePath(path);
        project->addInclude(included);
    }
    std::vector<BYTE> bytes;
    WriteInstallDataXml(*project, bytes, false);
    expectWellFormed(bytes, "data_includes.xml");

    auto again = ProjectInstallData::create();
    std::vector<CString> read;
    // With a list given, the load hands back the paths as they stand in the document, still
    // relative to the project folder.
    ASSERT_TRUE(LoadInstallDataXml(*again, bytes, &read));
    ASSERT_EQ(read.size(), 2U);  // the include without a file is skipped
    // Seen from \Projects\demo the way goes up one level to \Projects and then down to
    // common\lib.kxp. The order of the includes is kept, so this one comes first.
    EXPECT_EQ(read[0], CString(u"..\\common\\lib.kxp"));
    EXPECT_EQ(read[1], CString(u"sub\\part.kxp"));

    // Without a folder of its own the project cannot say where its includes are.
    project->setProjectFilePath(CString());
    // The includes are still in the model and two of them have paths; only the base for the
    // relative paths is gone. The writer then leaves them out, and the document still loads.
    std::vector<BYTE> withoutFolder;
    WriteInstallDataXml(*project, withoutFolder, false);
    auto third = ProjectInstallData::create();
    // The list still holds the two paths of the earlier load. That it is empty afterwards also
    // shows that the load clears it rather than adding to it.
    ASSERT_TRUE(LoadInstallDataXml(*third, withoutFolder, &read));
    EXPECT_TRUE(read.empty());
}
