// The licence page's logic on an emulated device: the text decoded from its bytes, read from the
// payload, from a package file or from the loopback server, the acceptance it records, and a
// download stopped by the user or by the page's end.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "source/kx/instlogic/pages/LicenseObserver.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "source/kx/instlogic/pages/TextEntrySink.h"

namespace {

// Hashes the bytes and gives the full SHA-1 as hex text in a CString, the form in which the
// licence's digest and a DownloadJob take it. The tests call it on the very bytes they serve, so
// expected digests follow the content and none is written by hand.
CString licenceDigest(const std::string& bytes)
{
    Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.hexDigest(Sha1::kDigestSize);
}

// Records what the page would hear; waits for the end with a time-out.
class RecordingLicenseObserver : public LicenseObserver {
public:
    std::function<void()> onAdvanced;  // runs on the download worker

    // The number arrives as two 32-bit halves. The high half is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined; a length of 1 TiB, for example, comes as high
    // 256 and low 0 and is stored as 1 << 40.
    void downloadAdvanced(std::uint32_t low, std::uint32_t high) override
    {
        {
            // The lock ends with this inner block, before the waiters are woken and onAdvanced
            // runs. A callback that called advanced() or ended() with the mutex still held would
            // deadlock, because std::mutex is not recursive.
            std::lock_guard lock(mutex_);
            advanced_.push_back((std::uint64_t(high) << 32) | low);
        }
        changed_.notify_all();
        if (onAdvanced)
            onAdvanced();
    }
    void downloadEnded(int code) override
    {
        {
            std::lock_guard lock(mutex_);
            // Codes are appended, not overwritten, so a comparison with a one-element vector also
            // shows that the end was reported exactly once.
            ended_.push_back(code);
        }
        changed_.notify_all();
    }

    bool waitEnded()
    {
        std::unique_lock lock(mutex_);
        // The predicate looks at the recorded list, so an end reported before this call is not
        // missed. After ten seconds the wait gives false, and a lost report fails the test instead
        // of hanging the run.
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !ended_.empty(); });
    }
    bool waitAdvanced()
    {
        std::unique_lock lock(mutex_);
        // The first report satisfies this wait, and for a running download that is the announced
        // length, not yet a block of the body.
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !advanced_.empty(); });
    }
    std::vector<int> ended() const
    {
        // Returns a copy made under the lock, because the worker may still append while the test
        // compares.
        std::lock_guard lock(mutex_);
        return ended_;
    }
    std::vector<std::uint64_t> advanced() const
    {
        std::lock_guard lock(mutex_);
        return advanced_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> ended_;
    std::vector<std::uint64_t> advanced_;
};

// Silent answers, except that the user refuses to stop the licence download.
class StopRefusingQuestions : public SilentInstallerQuestions {
public:
    using SilentInstallerQuestions::SilentInstallerQuestions;
    // Makes stopDownload(false) return false and leaves the download running. stopDownload(true)
    // ends it in spite of this answer.
    bool askStopEulaDownload() override { return false; }
};

// A controller whose project has one licence, "EULA_en" for 1033, with no source yet.
class LicenceTest : public ::testing::Test {
protected:
    // Hangs the licence under the node where the page looks for licences. The members are
    // initialised before this body runs, so both exist here. The check is an EXPECT with its own
    // null test because a gtest ASSERT returns from its function, which a constructor does not
    // allow.
    LicenceTest()
    {
        licence->setLocaleId(1033);
        const auto node = controller->getInstallData()->findNode(u"ExtraData/EULA");
        EXPECT_TRUE(node);
        if (node)
            node->addSubFeature(licence);
    }

    // A licence package holding the file, compressed as LZMA-alone by xz.
    std::string packageOf(const std::string& fileBytes) const
    {
        // The item stream is finished in memory and then compressed as a whole. The file name has
        // to match the one workFolderHasLicenceFile() asks for, or the tests for a left-over file
        // would pass without looking at the right place.
        const std::string stream = StreamWriter().folder(u"<TARGETDIR>", 1).file(u"license.txt", fileBytes).finish();
        return xzLzma(device.host(u"\\scratch.bin"), stream);
    }

    bool workFolderHasLicenceFile() const
    {
        return device.hal->exists(joinPath(controller->getWorkFolder(), u"license.txt"), nullptr);
    }

    // The loopback server of the suite, started on first use; it serves the files written with
    // serve().
    static TestHttpServer& server()
    {
        // Static because the server outlives the single test: gtest makes a new fixture object for
        // each test, while this server is kept until TearDownTestSuite(). create_directories
        // accepts a folder that is already there, so files may have been served before the first
        // call.
        if (!server_) {
            std::filesystem::create_directories(servedFolder());
            server_ = std::make_unique<TestHttpServer>(servedFolder().string());
        }
        return *server_;
    }
    static void serve(const std::string& name, const std::string& bytes)
    {
        // The bytes written here as "name" are fetched from the server as "/files/name".
        writeHostFile(servedFolder() / name, bytes);
    }
    static void TearDownTestSuite()
    {
        // The server goes before its folder, so that it is not left answering from files being
        // deleted. Both calls do nothing harmful when no test of the run started the server.
        server_.reset();
        std::filesystem::remove_all(servedFolder());
    }

    // Declared before the controller, which is built from this device's hal; members are destroyed
    // in reverse order, so the device outlives the controller. The controller is held by pointer
    // so that a test can end it early.
    ArchiveDevice device;
    std::unique_ptr<InstallerController> controller =
            std::make_unique<InstallerController>(InstallerOptions(), device.hal, device.hal);
    std::shared_ptr<Feature> licence = Feature::create(u"EULA_en");

private:
    static std::filesystem::path servedFolder()
    {
        // The process id keeps test processes running side by side out of each other's folder.
        return std::filesystem::temp_directory_path() / ("kx-licence-served-" + std::to_string(getpid()));
    }
    static inline std::unique_ptr<TestHttpServer> server_;
};

}  // namespace

TEST(LicenceText, BytesDecodeByTheirByteOrderMark)
{
    struct Case {
        const char* name;
        // Rows with a zero byte give the length explicitly, as a plain literal would end at the
        // first zero. In the odd row the mark takes two of five bytes, 41 00 gives "A", and the
        // lone 42 is dropped. In the cut row E2 82 lacks its third byte, so the text stops after
        // "ab".
        std::string bytes;
        std::u16string text;
    } cases[] = {
            {"UTF-16 little-endian", std::string("\xFF\xFE\x41\x00", 4), u"A"},
            {"UTF-16 big-endian", std::string("\xFE\xFF\x00\x41", 4), u"A"},
            {"UTF-16 odd last byte ignored", std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},
            {"UTF-16 mark alone", "\xFF\xFE", u""},
            {"UTF-8 without a mark", "Lizenz f\xC3\xBCr \xE2\x82\xAC", u"Lizenz f\u00FCr \u20AC"},
            // The UTF-8 mark is not taken off: the text begins with U+FEFF.
            {"UTF-8 keeps its mark", "\xEF\xBB\xBFOK", u"\uFEFFOK"},
            {"UTF-8 cut inside a character", "ab\xE2\x82", u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content shows that decoding replaces the text: a mark with nothing after it must
        // leave an empty string, not "before".
        CString text = u"before";
        decodeText(toBytes(c.bytes), text);
        EXPECT_EQ(text.str(), c.text);
    }
    CString untouched = u"before";
    // No bytes at all is a different case from a mark alone: the text keeps what it had.
    decodeText({}, untouched);
    EXPECT_EQ(untouched, u"before");
}

TEST(LicenceText, TheSinkDecodesOnceAtTheEndAndRefusesLaterBytes)
{
    CString text;
    TextEntrySink sink(text);
    sink.begin(kEntrySizeUnknown);
    ASSERT_TRUE(sink.write(2, reinterpret_cast<const std::uint8_t*>("Hi")));
    // write() merely collects. The text is filled by end(), when the bytes are complete, so the
    // byte order mark and multi-byte characters are judged on the whole input.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(sink.end());
    EXPECT_EQ(text, u"Hi");
    EXPECT_FALSE(sink.isOpen());
    EXPECT_FALSE(sink.write(1, reinterpret_cast<const std::uint8_t*>("!")));
    // A second end() reports success but must not decode the collected bytes again, which would
    // overwrite this text with "Hi".
    text = u"kept";
    EXPECT_TRUE(sink.end());
    EXPECT_EQ(text, u"kept");
}

TEST_F(LicenceTest, TheTextComesFromThePayloadAPackageFileOrAnAddress)
{
    // The length 8 is the two-byte mark and three two-byte characters; without it the string would
    // stop at the first zero byte.
    const std::string utf16("\xFF\xFEL\0i\0z\0", 8);
    device.write("Installer/eula.pkg", packageOf("Terms \xC3\xA0 lire"));
    device.write("Installer/broken.pkg", "not an LZMA stream at all");
    device.writeArchive("Installer/setup.kxres",
                        {TestEntry {licence->getEntryPath().str(), ARCHIVE_METHOD_LZMA, packageOf(utf16)}});
    auto archive = std::make_shared<PayloadArchive>(device.hal);
    int error = -1;
    ASSERT_TRUE(archive->open(u"\\Installer\\setup.kxres", error));
    controller->setPayloadArchive(archive);

    // A named variable because the table stores a bare pointer to its characters; a temporary
    // would be gone before the loop reads it.
    const CString entryPath = licence->getEntryPath();
    struct Case {
        const char* name;
        std::int32_t kind;  // 0: no record
        const char16_t* text;
        bool download;
        std::u16string expected;
    } cases[] = {
            {"payload entry", ITEM_ARCHIVE_ENTRY, entryPath.GetString(), false, u"Liz"},
            {"package file", ITEM_PACKAGE_FILE, u"\\Installer\\eula.pkg", false, u"Terms \u00E0 lire"},
            {"damaged package file", ITEM_PACKAGE_FILE, u"\\Installer\\broken.pkg", false, u""},
            {"missing package file", ITEM_PACKAGE_FILE, u"\\Installer\\gone.pkg", false, u""},
            {"download", ITEM_DOWNLOAD, u"http://127.0.0.1:1/eula", true, u""},
            {"no source", 0, u"", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One licence and one item map serve the whole table, so the source of the previous row is
        // taken out first. The "no source" row depends on this.
        controller->getItemMap().removeAll(*licence);
        if (c.kind != 0)
            controller->getItemMap().addItem(*licence, c.kind, c.text, 100);
        PageLicenseLogic logic(*controller);
        CString url;
        // True means that the text has still to be fetched from the address put into url;
        // loadLicense does not fetch it, that is left to startDownload(). A damaged or missing
        // package is no download either: the answer is false and the text is empty.
        EXPECT_EQ(logic.loadLicense(url), c.download);
        EXPECT_EQ(logic.isOnline(), c.download);
        if (c.download) {
            EXPECT_EQ(url, c.text);
        }
        EXPECT_EQ(logic.getLicenceText().str(), c.expected);
    }
}

TEST_F(LicenceTest, AcceptanceLivesInTheControllerAndTheSilentRunAccepts)
{
    controller->switchPage(PAGE_LICENSE);
    PageLogic* page = controller->getCurrentPage();
    auto* logic = dynamic_cast<PageLicenseLogic*>(page);
    ASSERT_NE(logic, nullptr);
    EXPECT_FALSE(logic->canGoNext());
    EXPECT_TRUE(logic->canGoBack());
    logic->acceptLicense();
    EXPECT_TRUE(logic->canGoNext());
    // The controller stores the accepted licence itself, not a flag of the page, which is why a
    // page made later can find it.
    EXPECT_EQ(controller->getAcceptedEula(), licence);
    logic->declineLicense();
    EXPECT_FALSE(logic->isAccepted());

    // A fresh logic of the page finds the acceptance of the one before.
    EXPECT_TRUE(page->runUnattended());
    // This switch makes a new logic, so the current page is asked for again below instead of using
    // the earlier pointers.
    controller->switchPage(PAGE_LICENSE);
    EXPECT_TRUE(controller->getCurrentPage()->canGoNext());

    // Without any licence there is nothing to accept, but the silent run goes on.
    controller->getInstallData()->findNode(u"ExtraData/EULA")->removeSubFeature(licence);
    // The silent run above left its acceptance in the controller. It is cleared so that the last
    // page cannot go on because of a licence that has been removed.
    controller->setAcceptedEula(nullptr);
    controller->switchPage(PAGE_LICENSE);
    EXPECT_TRUE(controller->getCurrentPage()->runUnattended());
    EXPECT_FALSE(controller->getCurrentPage()->canGoNext());
}

TEST_F(LicenceTest, ADownloadedLicenceIsDecodedAndItsFileRemoved)
{
    const std::string package = packageOf(std::string("\xFF\xFEO\0K\0", 6));
    const std::string notAPackage = "plain text, no package";
    serve("eula.lzma", package);
    serve("plain.txt", notAPackage);

    struct Case {
        const char* name;
        std::string path;
        // The digest decides whether received bytes count. The right package with another file's
        // digest ends as a failed transfer and keeps the old text. Plain text with its own digest
        // ends as DOWNLOAD_OK, but cannot be unpacked, and so the text becomes empty.
        CString digest;
        int code;
        std::u16string text;
    } cases[] = {
            {"good digest", "/files/eula.lzma", licenceDigest(package), DOWNLOAD_OK, u"OK"},
            {"wrong digest", "/files/eula.lzma", licenceDigest(notAPackage), DOWNLOAD_TRANSFER_FAILED, u"before"},
            {"no such file", "/status/404", licenceDigest(package), DOWNLOAD_REQUEST_FAILED, u"before"},
            {"not a package", "/files/plain.txt", licenceDigest(notAPackage), DOWNLOAD_OK, u""},
    };
    device.write("Installer/before.pkg", packageOf("before"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        licence->setDigest(c.digest);
        PageLicenseLogic logic(*controller);
        RecordingLicenseObserver observer;
        logic.setObserver(&observer);
        // The text shown before the download, read from a package file.
        controller->getItemMap().removeAll(*licence);
        controller->getItemMap().addItem(*licence, ITEM_PACKAGE_FILE, u"\\Installer\\before.pkg", 0);
        CString url;
        ASSERT_FALSE(logic.loadLicense(url));
        // With "before" in place, the rows that fail can show that a failed download leaves the
        // shown text alone.
        ASSERT_EQ(logic.getLicenceText(), u"before");

        logic.startDownload(wide(server().url(c.path)));
        ASSERT_TRUE(observer.waitEnded());
        EXPECT_EQ(observer.ended(), std::vector<int> {c.code});
        // Read right after the end was heard, without further waiting: the logic has to set the
        // text and remove its file before it calls downloadEnded.
        EXPECT_EQ(logic.getLicenceText().str(), c.text);
        EXPECT_FALSE(workFolderHasLicenceFile());
        if (c.code == DOWNLOAD_OK) {
            // The length first, then the blocks, which add up to it.
            const auto advanced = observer.advanced();
            ASSERT_GE(advanced.size(), 2u);
            std::uint64_t sum = 0;
            // Starts at 1 because element 0 is the announced length, against which the blocks are
            // summed.
            for (size_t i = 1; i < advanced.size(); ++i)
                sum += advanced[i];
            EXPECT_EQ(advanced.front(), sum);
        }
        EXPECT_TRUE(logic.stopDownload(false)) << "nothing left to stop";
    }
}

TEST_F(LicenceTest, AHugeAnnouncedLengthReservesLittleAndTheBodyStillArrives)
{
    const std::string package = packageOf("claimed");
    PageLicenseLogic logic(*controller);
    RecordingLicenseObserver observer;
    logic.setObserver(&observer);
    // The worker's calls for an answer that claims 1 TiB and brings the package in two blocks.
    DownloadJob job(u"http://127.0.0.1/eula", licenceDigest(package), 0, &logic, DownloadBounds::text());
    const std::uint64_t claimed = std::uint64_t(1) << 40;
    // The callbacks are called directly on this thread, with no server and no worker, so the
    // results can be read without waiting. The length comes before onStart, so it is known when
    // receiving is prepared; reserving 2^40 bytes at that point would fail.
    logic.onContentLength(job, claimed);
    logic.onStart(job);
    const auto* bytes = reinterpret_cast<const BYTE*>(package.data());
    const size_t half = package.size() / 2;
    EXPECT_TRUE(logic.onData(job, half, bytes));
    // The second block takes the remainder, not another half: 101 bytes would be split into 50 and
    // 51, and none is lost.
    EXPECT_TRUE(logic.onData(job, package.size() - half, bytes + half));
    bool retry = false;
    logic.onFinished(job, DOWNLOAD_OK, retry);
    EXPECT_FALSE(retry);
    EXPECT_EQ(logic.getLicenceText(), u"claimed");
    // The blocks add up to far less than the claimed length, and the download still ends well.
    EXPECT_EQ(observer.advanced(), (std::vector<std::uint64_t> {claimed, half, package.size() - half}));
    EXPECT_EQ(observer.ended(), std::vector<int> {DOWNLOAD_OK});
    EXPECT_FALSE(workFolderHasLicenceFile());
}

TEST_F(LicenceTest, ARunningDownloadStopsForTheUserOrQuietlyWithThePage)
{
    const CString slow = wide(server().url("/slowbody/400/64"));
    controller->setQuestions(std::make_shared<StopRefusingQuestions>(controller.get()));
    {
        PageLicenseLogic logic(*controller);
        RecordingLicenseObserver observer;
        logic.setObserver(&observer);
        logic.startDownload(slow);
        EXPECT_FALSE(logic.stopDownload(false)) << "the user wants it to go on";
        EXPECT_TRUE(observer.ended().empty());
        EXPECT_TRUE(logic.stopDownload(true));
        // Checked without a wait, so stopDownload(true) may return only after the end was reported
        // to the observer.
        EXPECT_EQ(observer.ended(), std::vector<int> {DOWNLOAD_CANCELLED});
        EXPECT_TRUE(logic.getLicenceText().IsEmpty());
        // This observer was declared after the logic and is destroyed first, so the logic must let
        // go of it here.
        logic.setObserver(nullptr);
    }
    // The page goes while its download runs: the job ends without a word to the page, and
    // nothing calls the logic after it is gone.
    RecordingLicenseObserver observer;
    {
        // The observer stands outside this block and outlives the logic, so a report made during
        // or after the destruction would still be recorded.
        PageLicenseLogic logic(*controller);
        logic.setObserver(&observer);
        logic.startDownload(slow);
        // Without this wait the logic might go before the transfer has begun, and the test would
        // not reach the running case.
        ASSERT_TRUE(observer.waitAdvanced()) << "the length was announced";
    }
    EXPECT_TRUE(observer.ended().empty());
    controller.reset();  // its downloader's worker ends with the slow body
    // Looked at again once the controller and its worker are gone, since a late report could
    // arrive after the first look.
    EXPECT_TRUE(observer.ended().empty());
}
