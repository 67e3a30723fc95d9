// The copy stage in front of the device file target: what a feature package leaves on an emulated
// device and in the installed-items record, cancellation, files filled from a source, the language
// files, folder cleaning and a file held by another program on a desktop target. The stage sees a
// small stand-in for the run: its device access, the installation folder, the installed log and
// the questions.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "kxinstlogic/StubServices.h"
#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/CopyStage.h"
#include "source/kx/instlogic/engine/CopyStageHost.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// What the copy stage reads of the run's services: one device access for both sides, whether it
// runs as an administrator on a desktop target, the installation folder that the tokens name, the
// installed log, whether a reboot is already due and the questions (silent unless set).
class CopyServices : public StubServices {
public:
    explicit CopyServices(std::shared_ptr<HalInterface> device) : hal(std::move(device)) { }

    std::shared_ptr<HalInterface> getHalIn() const override { return hal; }
    std::shared_ptr<HalInterface> getHalOut() const override { return hal; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { return hal; }
    bool isAdministrator() const override { return administrator; }
    // Stays false in the desktop test as well; there the device access reports the desktop through
    // its device type.
    bool isDesktopTarget() const override { return false; }
    HalPathContext& getPathContext() const override { return *context_; }
    // The base folder comes from the context passed in, so setBaseFolder() on it decides where
    // <TARGETDIR> leads.
    bool expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& device,
                           CString& out) const override
    {
        return expandTokensForDevice(text, *project_, true, device, context.getBaseFolder(), out);
    }
    const std::shared_ptr<InstalledLog>& getInstalledLog() const override { return installedLog; }
    bool isRebootRequired() const override { return false; }
    // Returned from a public member, so a test can put in its own questions before it builds a
    // stage.
    const std::shared_ptr<InstallerQuestions>& getQuestions() const override { return questions; }

    std::shared_ptr<HalInterface> hal;
    bool administrator = true;
    std::shared_ptr<InstalledLog> installedLog = std::make_shared<InstalledLog>();
    std::shared_ptr<InstallerQuestions> questions = std::make_shared<SilentInstallerQuestions>(nullptr);

private:
    std::shared_ptr<InstallData> project_ = ProjectInstallData::create();
    // Built from this object and hal, so it has to stay declared after hal: members are
    // initialised in the order of declaration.
    std::unique_ptr<HalPathContext> context_ = std::make_unique<HalPathContext>(*this, hal);
};

// The run as the copy stage sees it; cancels after a number of pause checks when asked to.
class FakeRun : public CopyStageHost {
public:
    explicit FakeRun(InstallerServices& services) : services_(services) { }
    InstallerServices& getServices() override { return services_; }
    // A negative limit never cancels and leaves the count alone. With a limit of 2, the first two
    // checks pass and the third and later ones answer false. The count goes on across stages until
    // a test resets it.
    bool waitWhilePaused() override { return cancelAfterChecks < 0 || ++checks <= cancelAfterChecks; }
    bool drainDownloadQueue() override
    {
        ++drains;
        return true;
    }
    void reportBytes(const CString&, std::uint64_t count) override { reported += count; }
    // Joins the two halves into one 64-bit count. The high half is widened before the shift, as
    // shifting a 32-bit value by 32 is undefined.
    void estimatorSample(std::uint32_t low, std::uint32_t high) override
    {
        samples.push_back((std::uint64_t(high) << 32) | low);
    }
    bool closeLockingApps(const std::vector<LockingProcess>&) override
    {
        ++closeTries;
        return false;
    }
    // Hands out whatever the test has set; by default that is null, so there is no language
    // template.
    std::shared_ptr<LanguageTemplate> findUpdateFeature(const Feature&, PlatformMask& platforms) override
    {
        platforms = languagePlatforms;
        return language;
    }

    int cancelAfterChecks = -1;
    int checks = 0;
    int drains = 0;
    int closeTries = 0;
    std::uint64_t reported = 0;
    std::vector<std::uint64_t> samples;
    std::shared_ptr<LanguageTemplate> language;
    PlatformMask languagePlatforms = 1;

private:
    InstallerServices& services_;
};

// Cuts the stream into writes of the given size, the last one shorter: 2500 bytes in pieces of
// 1000 make 1000, 1000 and 500. The first refused write ends it without end(). The piece must not
// be 0, or the loop would never advance.
bool feedAll(FeaturePackageSink& sink, const std::string& stream, size_t piece)
{
    sink.begin(stream.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    for (size_t at = 0; at < stream.size(); at += piece)
        if (!sink.write(static_cast<DWORD>(std::min(piece, stream.size() - at)), bytes + at))
            return false;
    return sink.end();
}

class CopyStageTest : public ::testing::Test {
protected:
    // Names the installation folder but does not create it. Tests that call createFile() directly
    // make it themselves; a package brings it as its <TARGETDIR> folder.
    CopyStageTest()
    {
        device.makeFolder(u"\\Program Files");
        services.getPathContext().setBaseFolder(u"\\Program Files\\App");
        // The services and the recorder share one log, so what the recorder commits is what a test
        // finds there.
        services.installedLog = log;
        feature->setName(u"Main");
    }

    // Copies a package of the feature through a fresh stage.
    bool copyPackage(const std::string& stream, size_t piece = 1000)
    {
        // Target, stage and sink are new for each call, but run and recorder belong to the
        // fixture, so their counts add up over several copies in one test.
        DeviceFileTarget target(*hal);
        // The last argument marks a payload copy; the tests that pass false fill their files
        // without draining the download queue.
        CopyStage stage(target, run, &recorder, nullptr, feature, true);
        FeaturePackageSink sink(&services.getPathContext(), stage, *hal);
        return feedAll(sink, stream, piece);
    }

    // First among the members, so it is there before anything works on the device and goes after
    // all of it.
    TestDevice device {"kx-copystage"};
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    CopyServices services {hal};
    std::shared_ptr<InstalledLog> log = std::make_shared<InstalledLog>();
    FakeRun run {services};
    InstalledItemsRecorder recorder {log};
    std::shared_ptr<Feature> feature = Feature::create();
};

}  // namespace

TEST_F(CopyStageTest, APackageLandsWithItsTimesAndIsRecordedAndCounted)
{
    const std::string dll(9000, 'd');
    const std::uint64_t time = 132000000000000000ull;
    // A folder's number counts its direct children: <TARGETDIR> holds "bin" and readme.txt, "bin"
    // holds a.dll. It has to match the entries that follow.
    const std::string stream = StreamWriter()
                                       .folder(u"<TARGETDIR>", 2)
                                       .folder(u"bin", 1)
                                       .file(u"a.dll", dll, 0, time)
                                       .file(u"readme.txt", "hello")
                                       .finish();
    // A piece of 333 bytes spreads the 9000 bytes of a.dll over many writes and lets entries
    // straddle two of them.
    ASSERT_TRUE(copyPackage(stream, 333));
    EXPECT_EQ(device.read(u"\\Program Files\\App\\bin\\a.dll"), dll);
    EXPECT_EQ(device.read(u"\\Program Files\\App\\readme.txt"), "hello");
    std::uint64_t lastWrite = 0;
    ASSERT_TRUE(hal->getFileTimes(u"\\Program Files\\App\\bin\\a.dll", nullptr, nullptr, &lastWrite));
    // File times count units of 100 ns; dividing by 10000000 compares whole seconds, so a file
    // system that stores coarser fractions still passes.
    EXPECT_EQ(lastWrite / 10000000, time / 10000000);

    EXPECT_EQ(run.reported, dll.size() + 5);
    // One sample for each file with its full size, however many writes it took.
    EXPECT_EQ(run.samples, (std::vector<std::uint64_t> {dll.size(), 5}));
    EXPECT_EQ(run.drains, 2) << "downloaded packages are installed before each payload file";
    EXPECT_EQ(recorder.getCurrentBytes(), dll.size() + 5);
    // Asked in capitals on purpose: the recorder's look-up ignores letter case.
    EXPECT_TRUE(recorder.holdsFileNamed(u"A.DLL"));
    EXPECT_TRUE(recorder.holdsFileNamed(u"readme.txt"));

    // commit() hands the gathered items to the log, so it comes before the look-up there.
    recorder.commit();
    auto recorded = log->findFeature(u"Main");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->getRequiredSpace(), dll.size() + 5);
    EXPECT_TRUE(treeHoldsFileNamed(*recorded->getContentTree(), u"a.dll"));
}

namespace {

// The file node of that name anywhere below the node; null when there is none.
std::shared_ptr<FileEntryBase> findFile(const FileEntryBase& node, const CString& name)
{
    // Searches depth first and returns the first match. A folder of the same name does not count,
    // but its content is searched.
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        if (child->isFile() && child->getName() == name)
            return child;
        if (const auto below = findFile(*child, name))
            return below;
    }
    return nullptr;
}

// Keeps every file node the stage passes on.
struct FileNodes : CopyRegistrationHook {
    void onFolder(const std::shared_ptr<FileList>&) override { }
    // The shared pointer keeps the node alive after the package's tree has let go of it.
    void onFile(const std::shared_ptr<FileComponent>& node, const CString&) override { files.push_back(node); }
    // In the order of copying; a test relies on the first one being the first file of the stream.
    std::vector<std::shared_ptr<FileComponent>> files;
};

}  // namespace

// The record holds every copied file with its flags; the package's tree lets go of each file once
// it is written, but for a file to be registered, which stays there for the registration.
TEST_F(CopyStageTest, TheRecordHoldsEachFileAndThePackageOnlyThoseToRegister)
{
    const std::string stream = StreamWriter()
                                       .folder(u"<TARGETDIR>", 2)
                                       .folder(u"bin", 2)
                                       .file(u"a.dll", "dll", FILE_ENTRY_REGISTER)
                                       .file(u"b.dll", "dll")
                                       .file(u"readme.txt", "hello")
                                       .finish();
    FileNodes nodes;
    std::shared_ptr<Feature> package;
    {
        // The sink and the stage are gone before the checks; the package's feature outlives them
        // through the shared pointer taken at the end of this block.
        DeviceFileTarget target(*hal);
        CopyStage stage(target, run, &recorder, &nodes, feature, true);
        FeaturePackageSink sink(&services.getPathContext(), stage, *hal);
        // Has to be set before the first byte is fed, as nodes are let go while the stream runs.
        sink.releaseFileNodes();
        // Pieces of 7 bytes split even short names and entry headers between writes.
        ASSERT_TRUE(feedAll(sink, stream, 7));
        package = sink.getFeature();
    }
    recorder.commit();
    const auto recorded = log->findFeature(u"Main");
    ASSERT_TRUE(recorded);
    ASSERT_EQ(nodes.files.size(), 3u);
    // Paths are expected as the record gives them: no leading separator, and forward slashes.
    const struct {
        const char* what;
        const char16_t* name;
        std::uint32_t flags;
        const char16_t* path;
    } kRecorded[] = {{"a.dll", u"a.dll", FILE_ENTRY_REGISTER, u"Program Files/App/bin/a.dll"},
                     {"b.dll", u"b.dll", 0, u"Program Files/App/bin/b.dll"},
                     {"readme", u"readme.txt", 0, u"Program Files/App/readme.txt"}};
    for (const auto& expected : kRecorded) {
        SCOPED_TRACE(expected.what);
        const auto file = findFile(*recorded->getContentTree(), expected.name);
        ASSERT_TRUE(file);
        EXPECT_EQ(getItemPath(*file), CString(expected.path));
        EXPECT_EQ(file->getFlags(), expected.flags);
    }
    EXPECT_FALSE(findFile(*package->getContentTree(), u"b.dll"));
    EXPECT_FALSE(findFile(*package->getContentTree(), u"readme.txt"));
    const auto registered = findFile(*package->getContentTree(), u"a.dll");
    ASSERT_TRUE(registered);
    // The first node passed to the hook is a.dll, the stream's first file. An equal parent shows
    // that the kept node still hangs in the folder it was copied under, so its path can still be
    // worked out.
    EXPECT_EQ(registered->getParent(), nodes.files[0]->getParent());
    EXPECT_EQ(device.read(u"\\Program Files\\App\\bin\\b.dll"), "dll");
}

TEST_F(CopyStageTest, ACancelStopsTheCopyAtTheNextCheckAndLeavesNoPartOfTheFile)
{
    // Checks: the root folder, "bin", the file, then one per write.
    const std::string stream =
            StreamWriter().folder(u"<TARGETDIR>", 1).folder(u"bin", 1).file(u"a.dll", std::string(8000, 'x')).finish();
    // A limit of 0 stops at the root folder, 1 at "bin", 2 at the file, 3 at its first write and 5
    // at its third. The 8000 bytes need more writes than that, so the file is never complete.
    for (const int allowedChecks : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(allowedChecks);
        // The run is shared by all rows; with the old count the next row would be cancelled too
        // early.
        run.checks = 0;
        run.cancelAfterChecks = allowedChecks;
        EXPECT_FALSE(copyPackage(stream, 1000));
        EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\a.dll")) << "a cancelled file never takes its name";
        EXPECT_FALSE(device.exists(u"\\Program Files\\App\\bin\\a.dll.installing")) << "nor is its part left";
    }
}

TEST_F(CopyStageTest, AFileWithASourcePathIsFilledFromItPieceByPiece)
{
    // Two full pieces of 4096 bytes and a rest of 17, so the loop over the source also meets a
    // short last piece.
    const std::string source(4096 * 2 + 17, 's');
    device.write(u"\\Input\\big.bin", source);
    // No createFolder() call comes before the files here, so the folder has to exist already.
    device.makeFolder(u"\\Program Files\\App");
    DeviceFileTarget target(*hal);
    CopyStage stage(target, run, &recorder, nullptr, feature, false);

    auto node = FileComponent::create(u"big.bin");
    node->setOrigPath(u"\\Input\\big.bin");
    // createFile() itself copies the whole local source; no write() follows, only endFile().
    ASSERT_TRUE(stage.createFile(node, u"\\Program Files\\App\\big.bin"));
    ASSERT_TRUE(stage.endFile());
    EXPECT_EQ(device.read(u"\\Program Files\\App\\big.bin"), source);
    EXPECT_EQ(run.reported, source.size());
    EXPECT_EQ(recorder.getCurrentBytes(), source.size());
    EXPECT_EQ(run.samples, (std::vector<std::uint64_t> {source.size()}));
    EXPECT_EQ(run.drains, 0) << "not a payload copy";

    // A source that cannot be opened fails createFile(). endFile() is still called, so the stage
    // has finished with this file before the next one starts.
    node->setOrigPath(u"\\Input\\missing.bin");
    EXPECT_FALSE(stage.createFile(node, u"\\Program Files\\App\\missing.bin"));
    stage.endFile();

    // The scheme is recognised in capitals too. Such a file is only opened by createFile(), and
    // its content comes through write().
    node->setOrigPath(u"HTTP://example.invalid/x.bin");
    ASSERT_TRUE(stage.createFile(node, u"\\Program Files\\App\\web.bin")) << "a web source waits for its bytes";
    ASSERT_TRUE(stage.write(3, reinterpret_cast<const std::uint8_t*>("web")));
    ASSERT_TRUE(stage.endFile());
    EXPECT_EQ(device.read(u"\\Program Files\\App\\web.bin"), "web");

    run.checks = 0;
    run.cancelAfterChecks = 2;  // the file, then one piece
    node->setOrigPath(u"\\Input\\big.bin");
    EXPECT_FALSE(stage.createFile(node, u"\\Program Files\\App\\cut.bin"));
    // The count runs on through the test: 8209 bytes of big.bin, 3 of web.bin and one piece of
    // 4096 make 12308. The missing source added nothing.
    EXPECT_EQ(run.reported, source.size() + 3 + 4096) << "a cancel stops at the next piece";
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\cut.bin"));
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\cut.bin.installing"));
}

// A source named under "\Host" is the program's own folder only for a file the program found
// beside itself (its "update" or "custom" language files); a source path from a package or a
// project is read below the device root.
TEST_F(CopyStageTest, OnlyASourceBesideTheProgramIsReadFromItsHostFolder)
{
    const std::filesystem::path folder = platform::hostProgramFolder();
    ASSERT_FALSE(folder.empty()) << "the test program lies outside the device root";
    const std::string name = "kxcopy-" + std::to_string(getpid()) + ".lng";  // programs run side by side
    // Both places get a file of the same name but with different text, so the copied text tells
    // which of them was read.
    writeHostFile(folder / name, "beside the program");
    device.write(u"\\Host\\" + CString(name.c_str()), "below the root");
    device.makeFolder(u"\\Program Files\\App");
    DeviceFileTarget target(*hal);
    CopyStage stage(target, run, &recorder, nullptr, feature, false);
    // The second round copies over the file of the first, so its result also shows that the target
    // was replaced.
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside);
        auto node = FileComponent::create(u"app.lng");
        node->setOrigPath(u"\\Host\\" + CString(name.c_str()));
        node->setOrigBesideProgram(beside);
        ASSERT_TRUE(stage.createFile(node, u"\\Program Files\\App\\app.lng"));
        ASSERT_TRUE(stage.endFile());
        EXPECT_EQ(device.read(u"\\Program Files\\App\\app.lng"), beside ? "beside the program" : "below the root");
    }
    // The source beside the program must be copied, not moved.
    EXPECT_EQ(TempDeviceRoot::readHost(folder / name), "beside the program");
    // This file lies in the host's program folder, outside the test device, so the test removes it
    // itself.
    std::filesystem::remove(folder / name);
}

TEST_F(CopyStageTest, LanguageFeaturesGetTheirLanguageFile)
{
    // The template's pattern names a language file in a folder of its own, "lang\de" below the
    // installation folder.
    run.language = std::make_shared<LanguageTemplate>();
    run.language->setPattern(u"<TARGETDIR>\\lang\\de\\app.lng");
    device.makeFolder(u"\\Program Files\\App");
    {
        // 1031 is the Windows locale number of German, 1033 that of English (United States).
        feature->setLocaleId(1031);
        DeviceFileTarget target(*hal);
        CopyStage stage(target, run, &recorder, nullptr, feature, false);
        ASSERT_TRUE(stage.createFile(FileComponent::create(u"app.lng"), u"\\Program Files\\App\\app_de.lng"));
        ASSERT_TRUE(stage.endFile());
        // The text is the name under which the file was installed, app_de.lng, not the node's own
        // name app.lng, and lng.ini lies beside that file.
        EXPECT_EQ(device.read(u"\\Program Files\\App\\lng.ini"), "app_de.lng");
        EXPECT_TRUE(recorder.holdsFileNamed(u"lng.ini"));
    }
    {
        feature->setLocaleId(1033);
        DeviceFileTarget target(*hal);
        CopyStage stage(target, run, &recorder, nullptr, feature, false);
        // No file has been copied in this block: building the stage is enough to create an empty
        // lng.ini in the folder of the template's pattern.
        EXPECT_TRUE(device.exists(u"\\Program Files\\App\\lang\\de\\lng.ini"));
        EXPECT_EQ(device.read(u"\\Program Files\\App\\lang\\de\\lng.ini"), "");
    }
    {
        // The mask is compared as a whole: 3 includes the first platform's bit but is not equal to
        // 1, so no language file is written.
        run.languagePlatforms = 3;  // not for the first platform alone
        feature->setLocaleId(1031);
        DeviceFileTarget target(*hal);
        CopyStage stage(target, run, &recorder, nullptr, feature, false);
        ASSERT_TRUE(stage.createFile(FileComponent::create(u"x"), u"\\Program Files\\App\\other.lng"));
        ASSERT_TRUE(stage.endFile());
        // Still the text from the first block; had the stage written the file again, it would read
        // other.lng.
        EXPECT_EQ(device.read(u"\\Program Files\\App\\lng.ini"), "app_de.lng");
    }
}

TEST_F(CopyStageTest, CleaningAFolderKeepsEveryFileOfAnInstalledOrJustCopiedFeature)
{
    device.write(u"\\Program Files\\App\\data\\installed.dat", "old feature");
    device.write(u"\\Program Files\\App\\data\\copied.dat", "earlier in this run");
    device.write(u"\\Program Files\\App\\data\\stale.tmp", "leftover");
    device.write(u"\\Program Files\\App\\data\\sub\\keep.tmp", "sub-folders are not cleaned");

    auto installed = Feature::create(u"Old");
    // Spelt in capitals while the file on the device is not, so the match has to ignore letter
    // case.
    auto file = FileComponent::create(u"INSTALLED.DAT");
    installed->getContentTree()->addChild(file);
    log->addFeature(installed);

    // This feature is known to the recorder only and is not committed, so cleaning has to ask the
    // recorder as well as the installed log.
    auto earlier = Feature::create(u"Earlier");
    recorder.beginFeature(earlier);
    recorder.addFile(u"\\Program Files\\App\\data\\Copied.dat", 0);

    DeviceFileTarget target(*hal);
    CopyStage stage(target, run, &recorder, nullptr, feature, false);
    auto folder = FileList::create(u"data");
    // The flag makes createFolder() clean the folder; files directly inside that no feature claims
    // are deleted.
    folder->setFlags(FOLDER_ENTRY_CLEAN);
    ASSERT_TRUE(stage.createFolder(folder, u"\\Program Files\\App\\data"));
    EXPECT_TRUE(device.exists(u"\\Program Files\\App\\data\\installed.dat"));
    EXPECT_TRUE(device.exists(u"\\Program Files\\App\\data\\copied.dat"));
    EXPECT_FALSE(device.exists(u"\\Program Files\\App\\data\\stale.tmp"));
    EXPECT_TRUE(device.exists(u"\\Program Files\\App\\data\\sub\\keep.tmp"));
}

namespace {

// A desktop target whose file stays held while `holds` deletes fail.
class DesktopHal : public LocalHal {
public:
    // Reports a desktop whatever the machine, which leads the stage to the handling of files in
    // use.
    DetectionResult getDeviceType(DeviceCode& code, bool) override
    {
        code = DeviceCode::Win32;
        return DetectionResult::DeviceConnected;
    }
    // Each refused delete uses up one hold; once none is left, deletes really happen. With 3 holds
    // the fourth attempt succeeds.
    bool deleteFile(const CString& path) override
    {
        if (holds > 0) {
            --holds;
            return false;
        }
        return LocalHal::deleteFile(path);
    }
    // The query itself succeeds in every case; the test varies only the mask that comes back.
    bool getFileAccessRights(const CString&, DWORD& mask) override
    {
        mask = rights;
        return true;
    }
    int holds = 0;
    DWORD rights = 0x120116;
};

class CountingQuestions : public SilentInstallerQuestions {
public:
    CountingQuestions() : SilentInstallerQuestions(nullptr) { }
    int askFilesInUse(const std::vector<CString>&, bool) override
    {
        ++asked;
        return answer;
    }
    int asked = 0;
    // As the test's rows use it: 1 tries again, 2 aborts the copy, 0 goes on although the file is
    // held.
    int answer = 1;
};

}  // namespace

TEST(CopyStageDesktop, AHeldFileIsReplacedAfterRetriesOrStopsTheCopy)
{
    TestDevice device {"kx-copydesk"};
    auto hal = std::make_shared<DesktopHal>();
    CopyServices services {hal};
    // Kept under its own type as well, because the services hold only the base type, without the
    // counter and the scripted answer.
    auto questions = std::make_shared<CountingQuestions>();
    services.questions = questions;
    FakeRun run {services};
    auto feature = Feature::create(u"Main");
    device.write(u"\\App\\held.dll", "old");

    // With 3 holds the first delete and the rights check's retry fail, the first question's retry
    // fails too, and the retry after the second succeeds: asked is 2. Ten holds outlast every row
    // that has them. Without write rights the stage stops before asking, so that row's answer is
    // never used.
    struct Case {
        const char* name;
        int holds;
        int answer;
        DWORD rights;
        bool elevated;
        bool created;
        int asked;
        bool aborted;
        bool writable;
        bool replaced;
    } cases[] = {
            // first delete, the rights check's retry, then one per retry answer
            {"retry until free", 3, 1, 0x120116, true, true, 2, false, true, true},
            {"abort", 10, 2, 0x120116, true, false, 1, true, true, false},
            // the new file is written beside it, but cannot take the place of a file still held
            {"go on as is", 10, 0, 0x120116, true, true, 1, false, true, false},
            {"elevated without write rights", 10, 1, 0x1, true, false, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old text back, since the first row replaces it.
        device.write(u"\\App\\held.dll", "old");
        hal->holds = c.holds;
        hal->rights = c.rights;
        questions->answer = c.answer;
        questions->asked = 0;
        services.administrator = c.elevated;
        DeviceFileTarget target(*hal);
        // Runs without a recorder and without a registration hook; the stage accepts null for
        // both.
        CopyStage stage(target, run, nullptr, nullptr, feature, false);
        const bool created = stage.createFile(FileComponent::create(u"held.dll"), u"\\App\\held.dll");
        EXPECT_EQ(created, c.created);
        // Only a file that was created is written and ended. In the row that goes on as is, the
        // writes succeed and endFile() is the step that fails.
        if (created) {
            EXPECT_TRUE(stage.write(3, reinterpret_cast<const std::uint8_t*>("new")));
            EXPECT_EQ(stage.endFile(), c.replaced);
        }
        EXPECT_EQ(device.read(u"\\App\\held.dll"), c.replaced ? "new" : "old");
        EXPECT_EQ(questions->asked, c.asked);
        EXPECT_EQ(stage.isAbortedByUser(), c.aborted);
        EXPECT_EQ(stage.isTargetWritable(), c.writable);
        // Frees the file while stage and target still exist, so a delete made as they are
        // destroyed would not be refused. The next row sets its own count.
        hal->holds = 0;
    }
}
