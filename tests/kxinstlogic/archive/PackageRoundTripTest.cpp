// A project's feature packed by the payload builder and unpacked by the package sink: every file
// arrives byte for byte with the flags and the item records the project gives it, and a device
// library with the version of its version resource.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "platform_os/system/TinyImage.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

// A feature with a folder tree and one component of every kind.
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
       <Folder Name="bin" Flags="2">
        <File Name="b.dll" Flags="8" OrigPath="build\b.dll"/>
        <File Name="empty.txt" Flags="0" OrigPath="build\empty.txt"/>
        <File Name="tiny.dll" Flags="0" OrigPath="build\tiny.dll"/>
       </Folder>
       <File Name="app.exe" Flags="0" OrigPath="build\app.exe"/>
      </Folder>
      <Folder Name="WINDOWS" Flags="0">
       <File Name="shared.dll" Flags="0" OrigPath="build\shared.dll"/>
      </Folder>
     </Content>
     <Shortcuts>
      <Shortcut Name="Demo" LinkPos="menuprograms" LinkedTo="&lt;TARGETDIR&gt;\app.exe" FolderName="Tools"/>
     </Shortcuts>
     <EnvironmentVars>
      <EnvironmentVar Name="PATH" Value="&lt;TARGETDIR&gt;" Type="System"/>
     </EnvironmentVars>
     <FileAssociations>
      <FileAssociation ProgId="Demo.Doc" Description="Demo document">
       <FileExtensions>
        <FileExtension Name=".dmo" Command="app.exe %1">
         <FileActions>
          <FileAction Type="open" Arguments="app.exe /o %1"/>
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
      <FeatureScript Name="cleanup" ExecutionTime="onUninstall" Script="print(1)"/>
     </FeatureScripts>
     <InternetInformationServices>
      <AppPools>
       <AppPool Name="Pool"/>
      </AppPools>
      <WebSites>
       <WebSite Name="Site" Port="8080" SiteNumber="3">
        <Applications>
         <Application Name="App" SourcePath="&lt;TARGETDIR&gt;\web" AppPool="Pool"/>
        </Applications>
       </WebSite>
      </WebSites>
     </InternetInformationServices>
    </Feature>
   </SubFeatures>
  </Feature>
 </Features>
</data>
)xml";

}  // namespace

// Builds one archive with the same feature in three packages, which differ only in their
// compression method, then unpacks each into its own folder. The same checks run on all three:
// first the files on the device, then the feature the sink has put together from the package.
TEST(PackageRoundTrip, BuilderArchiveSinkAndDeviceAgreeByteForByte)
{
    ArchiveDevice device;
    const std::filesystem::path product = device.host("product");
    // Keyed by bare file name, because every OrigPath in the project is the build folder plus that
    // name. A file added to the project needs an entry here as well.
    const std::map<std::string, std::string> sources = {{"b.dll", sampleText(150000, 7)},
                                                        {"empty.txt", ""},
                                                        {"app.exe", sampleText(3000, 8)},
                                                        {"shared.dll", sampleText(70001, 9)},
                                                        {"tiny.dll", TinyImage().text()}};
    for (const auto& [name, bytes] : sources)
        writeHostFile(product / "build" / name, bytes);
    writeHostFile(product / "data.xml", kProject);
    // The project is named first, and each package line is followed by the feature it holds. The
    // names given here are the entry names the loop below asks for.
    writeHostFile(product / "payload.txt", "project data.xml\n"
                                           "package Feature/Lzma lzma\n"
                                           "  feature Feature/Main\n"
                                           "package Feature/Deflated deflate\n"
                                           "  feature Feature/Main\n"
                                           "package Feature/Stored stored\n"
                                           "  feature Feature/Main\n");
    std::string printed;
    ASSERT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}, &printed), 0)
            << printed;
    PayloadArchive archive(device.hal);
    int error = -1;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));

    for (const char16_t* entry : {u"Feature/Lzma", u"Feature/Deflated", u"Feature/Stored"}) {
        // Copies each char16_t into a char, which holds only while the entry names are plain
        // ASCII.
        SCOPED_TRACE(std::string(entry, entry + std::char_traits<char16_t>::length(entry)));
        // Skips the 8 characters of "Feature/", so Feature/Lzma is unpacked into \Lzma. An entry
        // with another prefix would need another offset.
        const CString out = CString(u"\\") + CString(entry + 8);
        device.makeFolder(out.GetString());
        DevicePackageTarget target(*device.hal, out, true);
        FeaturePackageSink sink(nullptr, target, *device.hal);
        // The checks below look for folders literally called TARGETDIR and WINDOWS under the
        // output folder, so the names must not be turned into real device paths.
        sink.disablePathExpansion();
        ASSERT_TRUE(archive.extractEntry(entry, sink));
        // Asked here because extractEntry does not ask the end for packed entries, so its true
        // alone would not show that the package was complete. For the stored entry the end has
        // already been asked once, so a second call must give the same answer.
        EXPECT_TRUE(sink.end());

        const std::filesystem::path root = device.host(out.GetString());
        EXPECT_EQ(TempDeviceRoot::readHost(root / "TARGETDIR/bin/b.dll"), sources.at("b.dll"));
        EXPECT_EQ(TempDeviceRoot::readHost(root / "TARGETDIR/bin/empty.txt"), "");
        // Existence is checked on its own, so the test does not rest on what readHost gives for an
        // absent file.
        EXPECT_TRUE(std::filesystem::exists(root / "TARGETDIR/bin/empty.txt"));
        EXPECT_EQ(TempDeviceRoot::readHost(root / "TARGETDIR/app.exe"), sources.at("app.exe"));
        EXPECT_EQ(TempDeviceRoot::readHost(root / "WINDOWS/shared.dll"), sources.at("shared.dll"));

        const std::shared_ptr<Feature>& feature = sink.getFeature();
        // The two are the top folders TARGETDIR and WINDOWS; the files beneath them are reached as
        // children.
        ASSERT_EQ(feature->getFileCount(), 2);
        const auto top = feature->getFile(0);
        // The feature keeps the folder name in angle brackets, although the project and the
        // unpacked folder have it without them.
        EXPECT_EQ(top->getName(), CString(u"<TARGETDIR>"));
        // Children keep the project's order: bin is 0 and app.exe is 1. The flags that follow are
        // the 2 of bin and the 8 of b.dll.
        ASSERT_EQ(top->getChildCount(), 2);
        EXPECT_EQ(top->getChild(0)->getFlags(), 2u);
        EXPECT_EQ(top->getChild(0)->getChild(0)->getFlags(), 8u);
        // A device library keeps the version of its version resource; other files have none.
        const auto bin = top->getChild(0);
        ASSERT_EQ(bin->getChildCount(), 3);
        // b.dll has a library's name but only sample text inside, so its version is 0: the content
        // decides, not the extension. Child 2 is tiny.dll, a real image.
        EXPECT_EQ(std::static_pointer_cast<FileComponent>(bin->getChild(0))->getFileVersion(), 0u);
        // Four 16-bit parts, highest first: 0x0001, 0x0002, 0x0003, 0x0004 stand for version
        // 1.2.3.4.
        EXPECT_EQ(std::static_pointer_cast<FileComponent>(bin->getChild(2))->getFileVersion(), 0x0001000200030004u);
        EXPECT_EQ(TempDeviceRoot::readHost(root / "TARGETDIR/bin/tiny.dll"), sources.at("tiny.dll"));
        // Child 1 is app.exe. Only a time other than zero is asked for, since the exact one
        // depends on when the test wrote the source file.
        EXPECT_NE(top->getChild(1)->getLastWriteTime(), 0u);
        // From here on each count matches the single component of that kind in the project, so
        // adding one there changes the number here.
        EXPECT_EQ(feature->getShortcutCount(), 1);
        EXPECT_EQ(feature->countEnvironmentVariables(), 1);
        ASSERT_EQ(feature->getFileAssociationCount(), 1);
        EXPECT_EQ(feature->getFileAssociation(0)->getExtensionCount(), 1);
        EXPECT_EQ(feature->getRegistry()->getHive(REGISTRY_HIVE_LOCAL_MACHINE)->childCount(), 1);
        EXPECT_EQ(feature->getScriptCount(), 1);
        EXPECT_EQ(feature->getIisSettings().getAppPoolCount(), 1);
        EXPECT_EQ(feature->getIisSettings().getWebSiteCount(), 1);
    }
}

// The project itself is valid and only the feature line names something it does not contain. A
// nonzero result alone could come from any failure, so the message must also name the feature that
// was asked for.
TEST(PackageRoundTrip, AFeatureTheProjectLacksStopsTheBuilder)
{
    ArchiveDevice device;
    const std::filesystem::path product = device.host("product");
    writeHostFile(product / "data.xml", kProject);
    writeHostFile(product / "payload.txt", "project data.xml\npackage Feature/X\n  feature Program/Absent\n");
    std::string printed;
    EXPECT_NE(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}, &printed), 0);
    EXPECT_NE(printed.find("no feature Program/Absent"), std::string::npos) << printed;
}
