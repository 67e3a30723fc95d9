// The feature package stream: a header that arrives in any pieces, folders and files written to
// the device with their checks, item records read into the feature, damaged headers refused
// without a byte outside the target folder, and the undo and resume of a failed copy.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PackageItemXml.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"

namespace {

constexpr const char* kShortcuts =
        "<Shortcuts><Shortcut Name=\"App\" LinkedTo=\"&lt;TARGETDIR&gt;\\app.exe\" LinkPos=\"Programs\"/>"
        "</Shortcuts>";
constexpr std::uint64_t kFileTime = 0x01D5A0B0C0D0E0F0;
constexpr std::uint64_t kVersion = 0x0001000200030004;

// <TARGETDIR> { bin (flags 4) { a.dll }, empty.txt with an extension block }, shortcuts, data of
// an unknown type.
std::string sampleStream(const std::string& dll)
{
    return StreamWriter()
            .folder(u"<TARGETDIR>", 2)
            .folder(u"bin", 1, 4)
            .file(u"a.dll", dll, 8, kFileTime, kVersion)
            .file(u"empty.txt", "", 0, 0, 0, "an extension block")
            .record(8, kShortcuts)
            .record(42, "passed over")
            .finish();
}

// begin, then the stream in pieces of `piece` bytes; false at the first refused piece.
bool feed(FeaturePackageSink& sink, const std::string& stream, size_t piece)
{
    sink.begin(stream.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    for (size_t at = 0; at < stream.size(); at += piece) {
        const DWORD count = static_cast<DWORD>(std::min(piece, stream.size() - at));
        if (!sink.write(count, bytes + at))
            return false;
    }
    return true;
}

// Every file under the device root except the process log, relative to the root.
std::vector<std::string> deviceFiles(const ArchiveDevice& device)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
        const std::string relative = std::filesystem::relative(entry.path(), device.root()).string();
        if (relative.rfind("logs", 0) != 0 && relative.rfind(".device", 0) != 0)
            files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class PackageStream : public ::testing::Test {
protected:
    void SetUp() override { device.makeFolder(u"\\Out"); }

    ArchiveDevice device;
    DevicePackageTarget target {*device.hal, u"\\Out", true};
    FeaturePackageSink sink {nullptr, target, *device.hal};
};

}  // namespace

TEST_F(PackageStream, AnyPiecesGiveTheSameTreeFilesAndItems)
{
    const std::string dll = sampleText(70000, 3);
    const std::string stream = sampleStream(dll);
    const std::vector<std::uint32_t> peerChecks = pythonAdler32Swapped(device.root() / "peer", {dll, ""});
    ASSERT_EQ(peerChecks.size(), 2u);
    for (size_t piece : {size_t(1), size_t(5), size_t(9), size_t(64), size_t(4096), stream.size()}) {
        SCOPED_TRACE(piece);
        DevicePackageTarget pieceTarget(*device.hal, u"\\Out", true);
        FeaturePackageSink pieceSink(nullptr, pieceTarget, *device.hal);
        pieceSink.disablePathExpansion();
        ASSERT_TRUE(feed(pieceSink, stream, piece));
        EXPECT_TRUE(pieceSink.end());
        EXPECT_EQ(device.read(u"\\Out\\TARGETDIR\\bin\\a.dll"), dll);
        EXPECT_TRUE(device.exists(u"\\Out\\TARGETDIR\\empty.txt"));
        EXPECT_EQ(pieceTarget.calls,
                  (std::vector<std::string> {"folder <TARGETDIR>", "folder bin", "file a.dll", "file empty.txt"}));

        const WrittenFiles& written = pieceSink.getWrittenFiles();
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written.fileSize(0, pieceSink.getRecords()), dll.size());
        EXPECT_EQ(written.check(0), peerChecks[0]);
        EXPECT_EQ(written.check(1), peerChecks[1]);

        const std::shared_ptr<Feature>& feature = pieceSink.getFeature();
        ASSERT_EQ(feature->getFileCount(), 1);
        const auto top = feature->getFile(0);
        EXPECT_EQ(top->getName(), CString(u"<TARGETDIR>"));
        ASSERT_EQ(top->getChildCount(), 2);
        EXPECT_EQ(top->getChild(0)->getFlags(), 4u);
        const auto file = std::dynamic_pointer_cast<FileComponent>(top->getChild(0)->getChild(0));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->getFlags(), 8u);
        EXPECT_EQ(file->getLastWriteTime(), kFileTime);
        EXPECT_EQ(file->getFileVersion(), kVersion);
        ASSERT_EQ(feature->getShortcutCount(), 1);
        EXPECT_EQ(feature->getShortcut(0)->getName(), CString(u"App"));
        // The documents are read once: a later empty piece adds nothing.
        EXPECT_TRUE(pieceSink.write(0, nullptr));
        EXPECT_EQ(feature->getShortcutCount(), 1);
    }
}

// The header of many files is read as it comes, not held until it is whole: after half of it the
// tree holds the files whose items have come, and the rest reads on from the item it cut.
TEST_F(PackageStream, AHeaderIsReadAsItComes)
{
    StreamWriter writer;
    writer.folder(u"<TARGETDIR>", 200);
    for (int i = 0; i < 200; ++i) {
        const std::string number = std::to_string(i);
        std::u16string name = u"file";
        name += static_cast<char16_t>(u'A' + i % 26);
        name.append(number.begin(), number.end());
        // Some items carry an extension block longer than a piece.
        writer.file(name + u".txt", number, 0, kFileTime, 0, i % 7 == 0 ? std::string(300, 'x') : std::string());
    }
    const std::string stream = writer.finish();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const size_t headerLength = static_cast<size_t>(loadLe64(bytes));
    sink.disablePathExpansion();
    sink.begin(stream.size());
    ASSERT_TRUE(sink.write(static_cast<DWORD>(headerLength / 2), bytes));
    const auto top = sink.getFeature()->getContentTree()->getChild(0);
    const int early = top->getChildCount();
    EXPECT_GT(early, 50);
    EXPECT_LT(early, 200);
    ASSERT_TRUE(sink.write(static_cast<DWORD>(stream.size() - headerLength / 2), bytes + headerLength / 2));
    EXPECT_TRUE(sink.end());
    ASSERT_EQ(top->getChildCount(), 200);
    EXPECT_EQ(sink.getWrittenFiles().size(), 200u);
    EXPECT_EQ(device.read(u"\\Out\\TARGETDIR\\fileZ25.txt"), "25");
}

// A package's files take their names' texts from the project's tree of the feature, in the
// package's order or another, and keep them once that tree has gone; a file the project lacks,
// or a folder that is a file there, names itself.
TEST_F(PackageStream, FileNamesSharedWithTheProjectReadBackAfterItHasGone)
{
    auto project = FileList::create();
    auto top = FileList::create(CString(u"<TARGETDIR>"));
    project->addChild(top);
    auto sub = FileList::create(CString(u"sub"));
    top->addChild(sub);
    sub->addFile(u"x.dat", 0);
    for (const char16_t* name : {u"c.txt", u"a.txt", u"b.txt", u"other"})
        top->addFile(name, 0);
    const std::string stream = StreamWriter()
                                       .folder(u"<TARGETDIR>", 6)
                                       .folder(u"sub", 1)
                                       .file(u"x.dat", "x")
                                       .folder(u"other", 1)
                                       .file(u"inner.txt", "i")
                                       .file(u"a.txt", "a")
                                       .file(u"b.txt", "b")
                                       .file(u"c.txt", "c")
                                       .file(u"z.txt", "z")
                                       .finish();
    sink.disablePathExpansion();
    sink.shareNamesWith(project);
    ASSERT_TRUE(feed(sink, stream, 7));
    ASSERT_TRUE(sink.end());
    sink.shareNamesWith(nullptr);
    project.reset();
    top.reset();
    sub.reset();

    const auto tree = sink.getFeature()->getContentTree()->getChild(0);
    ASSERT_EQ(tree->getChildCount(), 6);
    std::vector<std::u16string> names;
    for (int i = 0; i < tree->getChildCount(); ++i)
        names.push_back(tree->getChild(i)->getName().str());
    EXPECT_EQ(names, (std::vector<std::u16string> {u"sub", u"other", u"a.txt", u"b.txt", u"c.txt", u"z.txt"}));
    EXPECT_EQ(tree->getChild(0)->getChild(0)->getName(), CString(u"x.dat"));
    EXPECT_EQ(tree->getChild(1)->getChild(0)->getName(), CString(u"inner.txt"));
    const WrittenFiles& written = sink.getWrittenFiles();
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(written.path(0, sink.getRecords()), CString(u"x.dat"));
    EXPECT_EQ(written.path(3, sink.getRecords()), CString(u"b.txt"));
}

TEST_F(PackageStream, EveryKindOfItemRecordReachesTheFeature)
{
    const std::string stream =
            StreamWriter()
                    .folder(u"<TARGETDIR>", 0)
                    .record(3, "<Registry><HKEY_LOCAL_MACHINE><Key Name=\"Software\" Flag=\"Automatic\">"
                               "<Value Name=\"v\" Format=\"String\" Data=\"1\"/></Key></HKEY_LOCAL_MACHINE></Registry>")
                    .record(4, "<EnvironmentVars><EnvironmentVar Name=\"PATH\" Value=\"x\"/></EnvironmentVars>")
                    .record(5, "<FileAssociations><FileAssociation ProgId=\"App.Doc\"><FileExtensions>"
                               "<FileExtension Name=\"doc\"><FileAction Type=\"Open\" Arguments=\"%1\"/>"
                               "</FileExtension></FileExtensions></FileAssociation></FileAssociations>")
                    .record(6, "<FeatureScripts><FeatureScript Name=\"s\" Script=\"print(1)\"/></FeatureScripts>")
                    .record(8, kShortcuts)
                    .record(9, "<InternetInformationServices><AppPools><AppPool Name=\"Pool\"/></AppPools>"
                               "</InternetInformationServices>")
                    .finish();
    sink.disablePathExpansion();
    ASSERT_TRUE(feed(sink, stream, stream.size()));
    EXPECT_TRUE(sink.end());
    const std::shared_ptr<Feature>& feature = sink.getFeature();
    EXPECT_TRUE(feature->getRegistry()->getHive(REGISTRY_HIVE_LOCAL_MACHINE)->childCount() == 1);
    EXPECT_EQ(feature->countEnvironmentVariables(), 1);
    ASSERT_EQ(feature->getFileAssociationCount(), 1);
    EXPECT_EQ(feature->getFileAssociation(0)->getExtensionCount(), 1);
    EXPECT_EQ(feature->getScriptCount(), 1);
    EXPECT_EQ(feature->getShortcutCount(), 1);
    EXPECT_EQ(feature->getIisSettings().getAppPoolCount(), 1);
}

TEST_F(PackageStream, DamagedStreamsFailWithALogLineAndWriteNothingOutside)
{
    StreamWriter nested;
    nested.folder(u"<TARGETDIR>", 1);
    for (int i = 0; i < 70; ++i)
        nested.folder(u"d", 1);
    StreamWriter endless;
    endless.folder(u"<TARGETDIR>", 0xFFFFFFFF).file(u"a", "x");
    std::string hugeHeader = StreamWriter().folder(u"<TARGETDIR>", 0).finish();
    storeLe64(reinterpret_cast<std::uint8_t*>(hugeHeader.data()), std::uint64_t(1) << 40);

    struct Case {
        const char* what;
        std::string stream;
        const char* logged;
    } cases[] = {
            {"length short of the items", StreamWriter().folder(u"<TARGETDIR>", 0).finish(-4), "runs past the header"},
            {"length below a header", StreamWriter().finish(-8), "is refused"},
            {"a terabyte of header", hugeHeader, "is refused"},
            {"version 6", StreamWriter().version(6).finish(), "version 6"},
            {"dot-dot below the token", StreamWriter().folder(u"<TARGETDIR>", 1).file(u"..", "x").finish(),
             "\"..\" is refused"},
            {"dot-dot path", StreamWriter().folder(u"<TARGETDIR>", 1).file(u"..\\..\\x", "x").finish(), "is refused"},
            {"dots and blanks", StreamWriter().folder(u"<TARGETDIR>", 1).file(u". .", "x").finish(), "is refused"},
            {"empty name", StreamWriter().folder(u"<TARGETDIR>", 1).folder(u"", 0).finish(), "is refused"},
            {"separator in a name", StreamWriter().folder(u"<TARGETDIR>", 1).file(u"a/b", "x").finish(), "is refused"},
            {"drive", StreamWriter().folder(u"C:", 1).file(u"x", "x").finish(), "is refused"},
            {"absolute top", StreamWriter().folder(u"\\Windows", 1).file(u"x", "x").finish(), "is refused"},
            {"U+FFFE in a name", StreamWriter().folder(u"<TARGETDIR>", 1).file(u"a\uFFFE", "x").finish(),
             "\"a\\uFFFE\" is refused"},
            {"U+FFFF in a folder name", StreamWriter().folder(u"<TARGETDIR>", 1).folder(u"\uFFFFb", 0).finish(),
             "\"\\uFFFFb\" is refused"},
            {"an unpaired surrogate",
             StreamWriter().folder(u"<TARGETDIR>", 1).file(std::u16string {u'a', 0xD800, u'b'}, "x").finish(),
             "\"a\\uD800b\" is refused"},
            {"a name holding NUL",
             StreamWriter().folder(u"<TARGETDIR>", 1).file(std::u16string(u"a\0b.txt", 7), "x").finish(),
             "\"a\\u0000b.txt\" is refused"},
            {"token below the top", StreamWriter().folder(u"<TARGETDIR>", 1).file(u"<WINDOWS>", "x").finish(),
             "is refused"},
            {"endless nesting", nested.finish(), "nest too deep"},
            {"a folder announcing more than there is", endless.finish(-4), "runs past the header"},
            {"name past the header", StreamWriter().raw32(1).raw32(0x0000FFFF).finish(), "runs past the header"},
            {"bytes after the last record", StreamWriter().folder(u"<TARGETDIR>", 0).finish() + "extra",
             "follow the last record"},
            {"item records that do not parse", StreamWriter().record(8, "<Shortcuts><Shortcut").finish(),
             "could not be read"},
            {"a shortcut without a name", StreamWriter().record(8, "<Shortcut Name=\"\" X=\"1\"/>").finish(),
             "is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        DevicePackageTarget caseTarget(*device.hal, u"\\Out", true);
        FeaturePackageSink caseSink(nullptr, caseTarget, *device.hal);
        caseSink.disablePathExpansion();
        EXPECT_FALSE(feed(caseSink, c.stream, 7));
        EXPECT_TRUE(log.has(c.logged));
        for (const std::string& file : deviceFiles(device))
            EXPECT_EQ(file.rfind("Out", 0), 0u) << file;
    }
}

TEST_F(PackageStream, TargetRefusalsStopTheStreamWithTheirTraceLine)
{
    struct Case {
        const char* what;
        void (*arm)(DevicePackageTarget&);
        const char* logged;
    } cases[] = {
            {"folder", [](DevicePackageTarget& t) { t.failFolder = true; }, "Failed to create folder <TARGETDIR>"},
            {"file", [](DevicePackageTarget& t) { t.failCreate = true; }, "Failed to create file a.dll"},
            {"write", [](DevicePackageTarget& t) { t.failWriteAfter = 10; }, "Failed writing to file"},
            {"close", [](DevicePackageTarget& t) { t.failEnd = true; }, "Failed closing the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        DevicePackageTarget caseTarget(*device.hal, u"\\Out", true);
        c.arm(caseTarget);
        FeaturePackageSink caseSink(nullptr, caseTarget, *device.hal);
        caseSink.disablePathExpansion();
        EXPECT_FALSE(feed(caseSink, sampleStream(sampleText(100)), 64));
        EXPECT_FALSE(caseSink.end());
        EXPECT_TRUE(log.has(c.logged));
    }
}

TEST_F(PackageStream, EndNeedsTheHeaderAndEveryRecord)
{
    const std::string stream = sampleStream(sampleText(1000));
    sink.disablePathExpansion();
    sink.begin(stream.size());
    EXPECT_FALSE(sink.end());  // nothing came
    ASSERT_TRUE(
            sink.write(static_cast<DWORD>(stream.size() - 600), reinterpret_cast<const std::uint8_t*>(stream.data())));
    EXPECT_FALSE(sink.end());  // inside the file's data
}

namespace {

// Files at the top level, so that the names the sink gives are device paths from the root.
std::string fiveFiles(std::vector<std::string>& contents)
{
    StreamWriter writer;
    for (int i = 0; i < 5; ++i) {
        contents.push_back(sampleText(300 + 200 * i, i + 1));
        writer.file(u"f" + std::u16string(1, static_cast<char16_t>(u'1' + i)), contents.back());
    }
    return writer.record(8, kShortcuts).finish();
}

}  // namespace

TEST_F(PackageStream, ResumeKeepsTheIntactFilesBeforeTheFirstDamagedOne)
{
    std::vector<std::string> contents;
    const std::string stream = fiveFiles(contents);
    DevicePackageTarget rootTarget(*device.hal, u"", false);
    FeaturePackageSink resumed(nullptr, rootTarget, *device.hal);
    resumed.disablePathExpansion();

    // The first pass stops 100 bytes into the fourth file; then the second file is damaged.
    rootTarget.failWriteAfter = 300 + 500 + 700 + 100;
    EXPECT_FALSE(feed(resumed, stream, 50));
    ASSERT_EQ(resumed.getWrittenFiles().size(), 3u);
    device.write(u"\\f2", contents[1].substr(0, 499) + "!");

    DWORD bytes = 0;
    resumed.prepareResume(bytes);
    // The second and third files, and what the fourth got before the refused piece.
    EXPECT_EQ(bytes, 500u + 700u + (rootTarget.accepted() - 1500));
    EXPECT_EQ(resumed.getSkipCount(), 1u);
    EXPECT_EQ(resumed.getWrittenFiles().size(), 1u);

    rootTarget.failWriteAfter = -1;
    rootTarget.calls.clear();
    ASSERT_TRUE(feed(resumed, stream, 4096));
    EXPECT_TRUE(resumed.end());
    EXPECT_EQ(rootTarget.calls, (std::vector<std::string> {"file f2", "file f3", "file f4", "file f5"}));
    for (int i = 0; i < 5; ++i) {
        const std::u16string path = u"\\f" + std::u16string(1, static_cast<char16_t>(u'1' + i));
        EXPECT_EQ(device.read(path.c_str()), contents[i]);
    }
    EXPECT_EQ(resumed.getFeature()->getShortcutCount(), 1);
}

// The written files' paths outlive a pass that ends inside the header and one that passes over
// them: each check after a pass finds the files it kept before.
TEST_F(PackageStream, ResumesInARowCheckTheFilesKeptBefore)
{
    std::vector<std::string> contents;
    const std::string stream = fiveFiles(contents);
    DevicePackageTarget rootTarget(*device.hal, u"", false);
    FeaturePackageSink resumed(nullptr, rootTarget, *device.hal);
    resumed.disablePathExpansion();
    resumed.releaseFileNodes();
    rootTarget.failWriteAfter = 300 + 500 + 700 + 900 + 100;
    EXPECT_FALSE(feed(resumed, stream, 50));
    DWORD bytes = 0;
    resumed.prepareResume(bytes);
    ASSERT_EQ(resumed.getWrittenFiles().size(), 4u);

    // A pass that ends inside the header, then one that ends after the kept files.
    EXPECT_TRUE(feed(resumed, stream.substr(0, 20), 50));
    resumed.prepareResume(bytes);
    EXPECT_EQ(bytes, 0u);
    ASSERT_EQ(resumed.getWrittenFiles().size(), 4u);
    rootTarget.failWriteAfter = 0;
    EXPECT_FALSE(feed(resumed, stream, 50));
    device.write(u"\\f3", contents[2].substr(0, 699) + "!");
    resumed.prepareResume(bytes);
    EXPECT_EQ(bytes, 700u + 900u);
    EXPECT_EQ(resumed.getSkipCount(), 2u);

    rootTarget.failWriteAfter = -1;
    rootTarget.calls.clear();
    ASSERT_TRUE(feed(resumed, stream, 4096));
    EXPECT_EQ(rootTarget.calls, (std::vector<std::string> {"file f3", "file f4", "file f5"}));
    EXPECT_EQ(device.read(u"\\f3"), contents[2]);
}

TEST_F(PackageStream, AResumeAfterEveryFileWasWrittenStillReadsTheItemRecords)
{
    std::vector<std::string> contents;
    const std::string stream = fiveFiles(contents);
    DevicePackageTarget rootTarget(*device.hal, u"", false);
    FeaturePackageSink resumed(nullptr, rootTarget, *device.hal);
    resumed.disablePathExpansion();
    ASSERT_TRUE(feed(resumed, stream, 4096));

    DWORD bytes = 1;
    resumed.prepareResume(bytes);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(resumed.getSkipCount(), 6u);
    rootTarget.calls.clear();
    ASSERT_TRUE(feed(resumed, stream, 4096));
    EXPECT_TRUE(rootTarget.calls.empty());
    EXPECT_EQ(resumed.getFeature()->getShortcutCount(), 1);
}

TEST_F(PackageStream, DiscardCountsTheWrittenAndUnfinishedBytes)
{
    std::vector<std::string> contents;
    const std::string stream = fiveFiles(contents);
    DevicePackageTarget rootTarget(*device.hal, u"", false);
    FeaturePackageSink discarded(nullptr, rootTarget, *device.hal);
    discarded.disablePathExpansion();
    rootTarget.failWriteAfter = 300 + 500 + 50;
    EXPECT_FALSE(feed(discarded, stream, 50));
    DWORD bytes = 0;
    discarded.discardWritten(bytes);
    EXPECT_EQ(bytes, rootTarget.accepted());
    EXPECT_TRUE(discarded.getWrittenFiles().empty());
    EXPECT_EQ(discarded.getSkipCount(), 0u);
    // Names that were not expanded are no device paths: nothing is deleted for them.
    EXPECT_EQ(device.read(u"\\f1"), contents[0]);
}

TEST_F(PackageStream, ExpandedPathsLandInTheTokensFolderAndADiscardDeletesThem)
{
    InstallerController controller(device.hal, device.hal);
    HalPathContext context(controller, device.hal);
    context.setBaseFolder(u"\\Program Files\\App");
    device.makeFolder(u"\\Program Files");
    DevicePackageTarget asGiven(*device.hal, u"", false);
    FeaturePackageSink expanded(&context, asGiven, *device.hal);
    const std::string dll = sampleText(5000, 6);
    const std::string stream =
            StreamWriter().folder(u"<TARGETDIR>", 2).folder(u"bin", 1).file(u"a.dll", dll).file(u"b.txt", dll).finish();

    // The second file fails part of the way.
    asGiven.failWriteAfter = 5000 + 100;
    EXPECT_FALSE(feed(expanded, stream, 64));
    EXPECT_EQ(asGiven.calls,
              (std::vector<std::string> {"folder \\Program Files\\App", "folder \\Program Files\\App/bin",
                                         "file \\Program Files\\App/bin/a.dll", "file \\Program Files\\App/b.txt"}));
    EXPECT_EQ(device.read(u"\\Program Files\\App\\bin\\a.dll"), dll);
    ASSERT_TRUE(device.exists(u"\\Program Files\\App\\b.txt"));

    DWORD bytes = 0;
    expanded.discardWritten(bytes);
    EXPECT_EQ(bytes, asGiven.accepted());
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\a.dll"));
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\b.txt")) << "a failed file keeps no final name";
}

TEST_F(PackageStream, WithExpansionAnItemOutsideAFolderTokenFails)
{
    InstallerController controller(device.hal, device.hal);
    HalPathContext context(controller, device.hal);
    context.setBaseFolder(u"\\Program Files\\App");
    LogCapture log;
    FeaturePackageSink expanded(&context, target, *device.hal);
    EXPECT_FALSE(feed(expanded, StreamWriter().file(u"loose.txt", "x").finish(), 64));
    EXPECT_TRUE(log.has("loose.txt is not under a folder token"));
    EXPECT_FALSE(feed(expanded, StreamWriter().folder(u"<NOSUCHTOKEN>", 0).finish(), 64));
    EXPECT_TRUE(log.has("<NOSUCHTOKEN> cannot be resolved"));
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(PackageStream, AnItemDocumentPastItsBoundFailsThePackage)
{
    const std::string large(static_cast<size_t>(kMaxPackageItemXml) + 1, ' ');
    LogCapture log;
    sink.disablePathExpansion();
    EXPECT_FALSE(feed(sink, StreamWriter().record(8, large).finish(), 1 << 20));
    EXPECT_TRUE(log.has("item records of type 8 exceed"));
}

namespace {

// Notes, as each file begins, whether its node still lies in a folder and how many entries the
// package's folder "d" lists then against the files of it still to come.
class ReleaseWatch : public DevicePackageTarget {
public:
    using DevicePackageTarget::DevicePackageTarget;
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override
    {
        const auto folder = sink->getFeature()->getContentTree()->getChild(0);
        if (node->getParent() && (node->getFlags() & FILE_ENTRY_REGISTER) == 0)
            ++inFolder;
        --toCome;
        widest = std::max(widest, folder->getChildCount() - 2 * toCome);
        return DevicePackageTarget::createFile(node, path);
    }

    FeaturePackageSink* sink = nullptr;
    int inFolder = 0;
    int toCome = 0;
    int widest = -1000;
};

}  // namespace

// A sink that releases its file nodes keeps the folders and the files to register in its tree; a
// folder's list is pruned as its files go, so that it never lists many more than the files still to
// come, and a resume lets go of the files it passes over too.
TEST_F(PackageStream, ReleasedFileNodesLeaveTheTreeAsTheirFilesBegin)
{
    constexpr int kFiles = 40;
    StreamWriter writer;
    writer.folder(u"d", kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "x" + std::to_string(10 + i);
        writer.file(std::u16string(name.begin(), name.end()), std::string(100, 'x'), i == 7 ? FILE_ENTRY_REGISTER : 0);
    }
    const std::string stream = writer.finish();
    ReleaseWatch watch(*device.hal, u"", false);
    FeaturePackageSink released(nullptr, watch, *device.hal);
    released.disablePathExpansion();
    released.releaseFileNodes();
    watch.sink = &released;

    watch.failWriteAfter = 100 * 25 + 50;  // the first pass stops in the 26th file
    watch.toCome = kFiles;
    EXPECT_FALSE(feed(released, stream, 64));
    EXPECT_EQ(watch.inFolder, 0);
    EXPECT_LE(watch.widest, 1);
    DWORD bytes = 0;
    released.prepareResume(bytes);
    watch.failWriteAfter = -1;
    watch.toCome = kFiles - 25;
    ASSERT_TRUE(feed(released, stream, 64));
    EXPECT_EQ(watch.inFolder, 0);
    EXPECT_LE(watch.widest, 1);

    const auto folder = released.getFeature()->getContentTree()->getChild(0);
    ASSERT_EQ(folder->getChildCount(), 1) << "only the file to register stays";
    EXPECT_EQ(folder->getChild(0)->getName(), CString(u"x17"));
    EXPECT_TRUE(released.getFeature()->hasFilesToRegister());
    EXPECT_EQ(device.read(u"\\x49"), std::string(100, 'x'));
}

// The written files' list keeps each run of one folder's files under one folder path and reads
// each name from its record's node: every path reads back as given, after a cut inside a run or at
// its border, after files added again, and once the records are let go of. A path that does not
// end in its node's name is kept whole.
TEST(WrittenFiles, PathsReadBackAsGivenAfterCutsAndAdditions)
{
    const std::vector<std::u16string> paths = {u"\\A\\x", u"\\A\\y", u"\\B\\z", u"bare",   u"\\A\\w",
                                               u"/C/d/e", u"\\A\\",  u"\\A\\v", u"\\A\\ov"};
    const std::vector<std::u16string> names = {u"x", u"y", u"z", u"bare", u"w", u"e", u"", u"v", u"v"};
    const auto folder = FileList::create(u"A");
    const auto fileRecord = [&folder](std::u16string_view name, std::uint64_t size) {
        const std::uint32_t at = folder->addFile(name, 0);
        return PackageRecord::file(folder->getFileStore(), at, size);
    };
    // Between the first two files, of one folder, a record of another kind: the second file's
    // record does not follow the first's.
    PackageRecords records;
    std::vector<std::uint32_t> recordOf;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == 1)
            records.push_back(PackageRecord::other(PACKAGE_ITEM_SCRIPTS, 5));
        recordOf.push_back(static_cast<std::uint32_t>(records.size()));
        records.push_back(fileRecord(names[i], i));
    }
    records.push_back(fileRecord(u"again", 42));
    for (const bool whole : {false, true}) {
        for (const size_t keep : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(8), size_t(9)}) {
            SCOPED_TRACE(testing::Message() << keep << (whole ? " whole" : ""));
            WrittenFiles written;
            for (size_t i = 0; i < paths.size(); ++i)
                written.add({CString(paths[i]), i, static_cast<std::uint32_t>(100 + i)}, recordOf[i], names[i]);
            written.resize(keep);
            written.add({CString(u"\\B\\again"), 42, 7}, static_cast<std::uint32_t>(records.size() - 1), u"again");
            PackageRecords readFrom = records;
            if (whole) {
                written.keepWholePaths(records);
                readFrom.clear();
            }
            ASSERT_EQ(written.size(), keep + 1);
            for (size_t i = 0; i < keep; ++i) {
                EXPECT_EQ(written.path(i, readFrom), CString(paths[i]));
                EXPECT_EQ(written.fileSize(i, readFrom), i);
                EXPECT_EQ(written.check(i), 100 + i);
            }
            EXPECT_EQ(written.path(keep, readFrom), CString(u"\\B\\again"));
            EXPECT_EQ(written.fileSize(keep, readFrom), 42u);
        }
    }
}

// Records read back as they were added, by place and in order, each file bound to its place in
// its own folder's store, whatever the order of the folders they come from, with sizes of 4 GiB and
// more among them.
TEST(PackageRecords, ReadBackAsAddedWithTheirOwnFoldersAndFiles)
{
    const auto a = FileList::create(u"a");
    const auto b = FileList::create(u"b");
    const std::uint32_t a0 = a->addFile(u"a0", 0);
    const std::uint32_t b0 = b->addFile(u"b0", 0);
    const std::uint32_t a1 = a->addFile(u"a1", 0);
    const std::uint32_t a2 = a->addFile(u"a2", 0);
    const std::uint32_t a3 = a->addFile(u"a3", 0);
    // Files of the next places in one store follow one another, as a folder's files come; a file
    // of the same place again, of a place further on, or of another store does not.
    const std::vector<PackageRecord> added = {PackageRecord::folder(a),
                                              PackageRecord::file(a->getFileStore(), a0, 10),
                                              PackageRecord::folder(b),
                                              PackageRecord::file(b->getFileStore(), b0, 20),
                                              PackageRecord::file(a->getFileStore(), a1, 0xFFFFFFFEu),
                                              PackageRecord::file(a->getFileStore(), a1, 0xFFFFFFFFu),
                                              PackageRecord::file(a->getFileStore(), a2, 70),
                                              PackageRecord::file(a->getFileStore(), a3, 80),
                                              PackageRecord::file(a->getFileStore(), a0, 90),
                                              PackageRecord::file(a->getFileStore(), a3, 100),
                                              PackageRecord::other(PACKAGE_ITEM_SCRIPTS, 40),
                                              PackageRecord::other(PACKAGE_ITEM_SCRIPTS, (1ull << 40) + 3),
                                              PackageRecord::other(0xFFFFFFFFu, 50),
                                              PackageRecord::file(nullptr, 0, 60),
                                              PackageRecord::folder(nullptr)};
    PackageRecords records;
    for (const PackageRecord& record : added)
        records.push_back(record);
    const PackageRecords copy = records;
    records.clear();
    ASSERT_EQ(copy.size(), added.size());
    size_t i = 0;
    for (const PackageRecord& record : copy) {
        SCOPED_TRACE(i);
        const PackageRecord& expected = added[i];
        EXPECT_EQ(record.type(), expected.type());
        EXPECT_EQ(record.size(), expected.size());
        EXPECT_EQ(record.named(), expected.named());
        EXPECT_EQ(record.name(), expected.name());
        EXPECT_EQ(record.getFolder(), expected.getFolder());
        EXPECT_EQ(copy[i].name(), expected.name());
        ++i;
    }
    // A file's entry is bound to its place: what is set through it reaches the folder.
    copy[4].entry()->setFlags(FILE_ENTRY_REGISTER);
    EXPECT_EQ(a->getChild(1)->getFlags(), std::uint32_t {FILE_ENTRY_REGISTER});
    EXPECT_EQ(b->getChild(0)->getFlags(), 0u);
}
