// The language file downloads against the loopback server: what the prerequisites page hears
// (one download of 10240 bytes per file), which files stay on the device, and downloads cancelled
// by the page or dropped with the list.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "source/kx/instlogic/download/Downloader.h"

namespace {

// The page's side: every call as a short text.
class LanguagePageListener : public DownloadListener {
public:
    void onContentLength(DownloadJob&, std::uint64_t length) override { add("length " + std::to_string(length)); }
    void onStart(DownloadJob&) override { add("start"); }
    // Appends " with bytes" only when the pointer is not null. The expected lists hold plain
    // "progress 10240" texts, so they also demand that the page is told a count without any data.
    bool onData(DownloadJob&, std::uint64_t count, const BYTE* bytes) override
    {
        add("progress " + std::to_string(count) + (bytes ? " with bytes" : ""));
        return true;
    }
    void onFinished(DownloadJob&, int code, bool&) override
    {
        add("finished " + std::to_string(code));
        // Called after add() has released the mutex, with the text already stored, so a woken
        // waiter finds "finished" as the last event.
        ended_.notify_all();
    }

    bool waitFinished()
    {
        std::unique_lock lock(mutex_);
        // The predicate reads the stored events, so an end that arrives before the wait begins
        // still counts. Only the last event is looked at, and after ten seconds without an end the
        // result is false.
        return ended_.wait_for(lock, std::chrono::seconds(10),
                               [this] { return !events_.empty() && events_.back().rfind("finished", 0) == 0; });
    }
    // Returns a copy taken under the lock, because a download may still be adding events while the
    // test compares.
    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::string> events_;
};

struct ServedFile {
    std::string path;  // on the server
    std::size_t size;  // of the pattern it serves
    // False makes addAll() hand over a digest that cannot match the served bytes.
    bool goodDigest;
};

class LanguageDownloadsTest : public ::testing::Test {
protected:
    LanguageDownloadsTest() { device.makeFolder(u"\\Installer\\lng"); }

    static std::u16string target(size_t index) { return u"\\Installer\\lng\\lng_" + wide(std::to_string(index)).str(); }

    void addAll(LanguageDownloads& downloads, const std::vector<ServedFile>& files) const
    {
        for (size_t i = 0; i < files.size(); ++i) {
            const ServedFile& file = files[i];
            // A bad digest is that of a pattern one byte longer: a file of 200 bytes gets the
            // digest for 201.
            const CString digest = patternDigest(file.goodDigest ? file.size : file.size + 1);
            // Gives each file its own number beside its own target: index 0 gets 1031, index 2
            // gets 1033.
            downloads.add(target(i).c_str(), static_cast<std::uint16_t>(1031 + i), digest,
                          wide(server().url(file.path)));
        }
    }

    // Waits until the download worker has created the file.
    bool waitForFile(size_t index) const
    {
        // Polls up to 1000 times with 5 ms between, so about five seconds at the least before
        // giving up. The check after the loop decides the result.
        for (int i = 0; i < 1000 && !device.exists(target(index).c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return device.exists(target(index).c_str());
    }

    // The loopback server of the suite, started on first use.
    static TestHttpServer& server()
    {
        if (!server_)
            server_ = std::make_unique<TestHttpServer>();
        return *server_;
    }
    // Drops the server once the last test of the suite is done, rather than when the program's
    // static objects are destroyed.
    static void TearDownTestSuite() { server_.reset(); }

    ArchiveDevice device;

private:
    static inline std::unique_ptr<TestHttpServer> server_;
};

}  // namespace

TEST_F(LanguageDownloadsTest, EachFileIsWorthTenKilobytesAndOnlyVerifiedFilesStay)
{
    // The length is the number of files times 10240, here 3 * 10240 = 30720, whatever the real
    // sizes of 1000, 70000 and 5 bytes are. No "start" is listed, so a start passed on to the page
    // would fail the comparison.
    const std::vector<std::string> three = {"length 30720", "progress 10240", "progress 10240", "progress 10240",
                                            "finished 0"};
    // The announced length covers every file added, while progress comes only for files that
    // verify. A bad middle file therefore leaves 20480 of 30720 reported and still ends with 0; in
    // these cases the last file sets the code, 3 for a wrong or cut body and 2 for a 404.
    struct Case {
        const char* name;
        std::vector<ServedFile> files;
        std::vector<std::string> events;
    } cases[] = {
            {"three files with their length",
             {{"/ok/1000", 1000, true}, {"/ok/70000", 70000, true}, {"/ok/5", 5, true}},
             three},
            {"a file served without a length",
             {{"/nolength/3000", 3000, true}},
             {"length 10240", "progress 10240", "finished 0"}},
            {"a wrong middle file",
             {{"/ok/100", 100, true}, {"/ok/200", 200, false}, {"/nolength/300", 300, true}},
             {"length 30720", "progress 10240", "progress 10240", "finished 0"}},
            {"a wrong last file without a length",
             {{"/ok/100", 100, true}, {"/nolength/200", 200, false}},
             {"length 20480", "progress 10240", "finished 3"}},
            {"a last file cut short",
             {{"/ok/100", 100, true}, {"/cut/400", 400, true}},
             {"length 20480", "progress 10240", "finished 3"}},
            {"a last file the server lacks",
             {{"/ok/100", 100, true}, {"/status/404", 0, true}},
             {"length 20480", "progress 10240", "finished 2"}},
            {"no file", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Downloader downloader;
        LanguagePageListener page;
        {
            // The list lives in its own block, so the files are checked after it has been
            // destroyed: verified files must outlast it.
            LanguageDownloads downloads(&downloader, &page, device.hal);
            addAll(downloads, c.files);
            ASSERT_EQ(downloads.getCount(), static_cast<int>(c.files.size()));
            downloads.startAll();
            // An empty list sends the page nothing, not even an end, so waiting here would time
            // out and fail.
            if (!c.files.empty()) {
                ASSERT_TRUE(page.waitFinished());
            }
            EXPECT_EQ(page.events(), c.events);
        }
        for (size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(i);
            const ServedFile& file = c.files[i];
            // A matching digest is not enough to be kept: the cut body and the 404 answer must
            // leave no file either. rfind with position 0 tests for a prefix.
            const bool kept = file.goodDigest && file.path.rfind("/cut", 0) != 0 && file.path.rfind("/status", 0) != 0;
            ASSERT_EQ(device.exists(target(i).c_str()), kept);
            if (kept) {
                EXPECT_EQ(toBytes(device.read(target(i).c_str())), TestHttpServer::pattern(0, file.size));
                // All cases share one device and the same target names, so a file left here would
                // be found by a later case that expects none at that index.
                std::filesystem::remove(device.host(target(i).c_str()));
            }
        }
    }
}

TEST_F(LanguageDownloadsTest, CancelledDownloadsLeaveNoFileAndTheListGoesQuietly)
{
    // The slow file comes first so that it is still downloading when the test steps in. Had it
    // completed, a progress text would break the exact event lists below.
    const std::vector<ServedFile> files = {{"/slowbody/500/100", 100, true}, {"/ok/100", 100, true}};
    // Declared ahead of both lists and used by each in turn, so it outlives them and must stay
    // usable after the first was cancelled.
    Downloader downloader;
    {
        LanguagePageListener page;
        LanguageDownloads downloads(&downloader, &page, device.hal);
        addAll(downloads, files);
        downloads.startAll();
        // Makes sure there is a partly written file to clean up; without this wait the checks for
        // missing files could pass before anything was created.
        ASSERT_TRUE(waitForFile(0));
        downloads.cancelAll();
        // Read without waiting, so the end must have reached the page by the time cancelAll()
        // returns. Two files are cancelled but a single "finished 5" is expected.
        EXPECT_EQ(page.events(), (std::vector<std::string> {"length 20480", "finished 5"}));
        EXPECT_FALSE(device.exists(target(0).c_str()));
        EXPECT_FALSE(device.exists(target(1).c_str()));
    }
    // The list goes while its first file downloads: the page hears nothing more, and the
    // downloader never calls into the list again.
    LanguagePageListener page;
    {
        LanguageDownloads downloads(&downloader, &page, device.hal);
        addAll(downloads, files);
        downloads.startAll();
        ASSERT_TRUE(waitForFile(0));
    }
    // Unlike cancelAll(), destroying the list must not report an end. The page is declared outside
    // the block so that it can still be read here.
    EXPECT_EQ(page.events(), std::vector<std::string> {"length 20480"});
    EXPECT_FALSE(device.exists(target(0).c_str()));
    EXPECT_FALSE(device.exists(target(1).c_str()));
}
