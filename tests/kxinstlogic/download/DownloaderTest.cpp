/*
 * Drives a Downloader against a loopback HTTP server and compares the calls, bytes and end code a
 * RecordingListener got with the expected ones. A typical test enqueues a job with url, digest,
 * time-out, listener and bounds; the worker takes jobs in order and calls the listener, and the
 * test waits for onFinished before it reads the record. The end codes seen here are 0 for success,
 * 1 for an unusable url, 2 for a request without a good answer, 3 for a body that failed, 4 for a
 * refused piece and 5 for a cancelled job.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "source/kx/instlogic/download/Downloader.h"

namespace {

using Events = std::vector<std::string>;

// The server is static, so one instance serves the whole suite, and url() may be called only
// between SetUpTestSuite and TearDownTestSuite, while the pointer is set.
class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<TestHttpServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    // wide() turns each char into one UTF-16 unit, so the paths given here must stay plain ASCII.
    static CString url(const std::string& path) { return wide(server_->url(path)); }
    static std::unique_ptr<TestHttpServer> server_;
};
std::unique_ptr<TestHttpServer> DownloaderTest::server_;

// The calls are compared as an exact list, so a case also fails when a call is missing, doubled or
// out of order. Failures before the body show no start: a 404 gives just "finished 2", while a
// wrong digest gives length, start and data before "finished 3".
TEST_F(DownloaderTest, EachAnswerOfTheServerEndsWithItsCode)
{
    const CString digest1000 = patternDigest(1000);
    CString lowerDigest = digest1000;
    // Adding 32 maps A to F onto a to f (65 becomes 97) and leaves the digits alone, so the digest
    // differs in case only.
    for (auto& c : lowerDigest.str())
        c = static_cast<char16_t>(c >= u'A' && c <= u'F' ? c + 32 : c);
    // Nothing listens on this port, so the connection itself fails. That ends with 2, like a bad
    // status, and not with 1, which is for text that is no url.
    const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/ok/10";
    // A case holds the arguments of one job and its full outcome. In the /xlength case the length
    // is read as 1 while 1000 bytes arrive, so the listener still gets the whole body and the job
    // ends with 3.
    struct Case {
        const char* what;
        CString url;
        CString digest;
        DWORD timeoutMs;
        Events events;
        std::size_t body;  // bytes of the pattern the listener got
    } cases[] = {
            {"200 with length and digest",
             url("/ok/1000"),
             digest1000,
             8000,
             {"length 1000", "start", "data", "finished 0"},
             1000},
            {"200 with length, no digest",
             url("/ok/1000"),
             u"",
             8000,
             {"length 1000", "start", "data", "finished 0"},
             1000},
            {"200 without length, by digest alone",
             url("/nolength/1000"),
             digest1000,
             8000,
             {"start", "data", "finished 0"},
             1000},
            {"length header in lower case",
             url("/lowercase/1000"),
             digest1000,
             8000,
             {"length 1000", "start", "data", "finished 0"},
             1000},
            {"empty body", url("/ok/0"), patternDigest(0), 8000, {"length 0", "start", "finished 0"}, 0},
            {"204", url("/line/204%20No%20Content"), u"", 8000, {"length 0", "start", "finished 0"}, 0},
            {"404", url("/status/404"), u"", 8000, {"finished 2"}, 0},
            {"500", url("/status/500"), u"", 8000, {"finished 2"}, 0},
            {"302 is not followed", url("/redirect"), u"", 8000, {"finished 2"}, 0},
            {"four-digit status", url("/line/2000%20OK"), u"", 8000, {"finished 2"}, 0},
            {"two-digit status", url("/line/20%20OK"), u"", 8000, {"finished 2"}, 0},
            {"wrong digest",
             url("/ok/1000"),
             patternDigest(999),
             8000,
             {"length 1000", "start", "data", "finished 3"},
             1000},
            {"right digest in lower case never matches",
             url("/ok/1000"),
             lowerDigest,
             8000,
             {"length 1000", "start", "data", "finished 3"},
             1000},
            {"body cut short of its length",
             url("/cut/100000"),
             u"",
             8000,
             {"length 100000", "start", "data", "finished 3"},
             50000},
            {"body without length ending in an error",
             url("/chunkcut/100000"),
             u"",
             8000,
             {"start", "data", "finished 3"},
             50000},
            // What came is all the listener got and its digest is right: still a failure.
            {"cut body whose received part has the digest",
             url("/cut/100000"),
             patternDigest(50000),
             8000,
             {"length 100000", "start", "data", "finished 3"},
             50000},
            {"body ending in an error whose received part has the digest",
             url("/chunkcut/100000"),
             patternDigest(50000),
             8000,
             {"start", "data", "finished 3"},
             50000},
            {"first length header anywhere in the text",
             url("/xlength/1000"),
             u"",
             8000,
             {"length 1", "start", "data", "finished 3"},
             1000},
            {"slow first byte past the time-out", url("/slowhead/3000"), u"", 500, {"finished 2"}, 0},
            {"slow body past the time-out",
             url("/slowbody/3000/100"),
             u"",
             500,
             {"length 100", "start", "finished 3"},
             0},
            {"nothing listens", wide(refused), u"", 8000, {"finished 2"}, 0},
            {"no url", u"update/file.bin", u"", 8000, {"finished 1"}, 0},
    };
    // One Downloader runs all the cases in turn, so a failed job must also leave the worker fit
    // for the next one.
    Downloader downloader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Events and body only grow, so each case needs a fresh listener.
        RecordingListener listener;
        // A bound of file(0) sets no size limit; the bounds test below shows 1000 bytes passing
        // under it.
        downloader.enqueue(c.url, c.digest, c.timeoutMs, &listener, DownloadBounds::file(0));
        ASSERT_TRUE(listener.waitFinished());
        EXPECT_EQ(listener.events(), c.events);
        const auto body = listener.body();
        EXPECT_EQ(body.size(), c.body);
        // The body is compared with a pattern of its own length. A short body therefore fails the
        // size check alone, and a failure here means wrong bytes.
        EXPECT_EQ(body, TestHttpServer::pattern(0, body.size()));
    }
}

// All four jobs get the same digest, yet just /ok/10 is traced as a bad digest. The others must be
// traced by their own cause: the status, the broken read or the size.
TEST_F(DownloaderTest, FailuresAreTraced)
{
    struct Case {
        const char* path;
        std::string line;
    } cases[] = {
            {"/status/404", "********** Error during parseForHttpResultOk **********"},
            {"/ok/10", "********** Bad digest **********"},
            {"/cut/1000", "********** Error invoking InternetQueryDataAvailable. Error code is 12031 **********"},
            {"/xlength/10", "********** Bad file size **********"},
    };
    Downloader downloader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The capture has to exist before enqueue, because the line written at the start of the
        // download is looked for too.
        LogCapture log;
        RecordingListener listener;
        downloader.enqueue(url(c.path), u"0000000000000000000000000000000000000000", 8000, &listener,
                           DownloadBounds::file(0));
        ASSERT_TRUE(listener.waitFinished());
        EXPECT_TRUE(log.has("<--- Starting downloading file at " + server_->url(c.path)));
        EXPECT_TRUE(log.has(c.line));
        // The text stops after "returned ", so the value that follows it in the log is left
        // unchecked.
        EXPECT_TRUE(log.has("<--- Download of file at " + server_->url(c.path) + " returned "));
    }
}

// With a declared length of 1000, a bound of 999 ends the job before any byte is delivered.
// Without a length the excess shows only as the bytes arrive, so up to 999 may have been
// delivered. The bound is inclusive: 1000 bytes pass under file(1000).
TEST_F(DownloaderTest, AJobEndsAtItsBoundsBeforeItsListenerSeesMore)
{
    struct Case {
        const char* path;
        DownloadBounds bounds;
        DWORD timeoutMs;
        int code;
        // An upper limit and not an exact count, since how much arrives before the job is stopped
        // can depend on timing.
        std::size_t maxBody;
        std::string line;  // traced, when not empty
    } cases[] = {
            {"/ok/1000", DownloadBounds::file(1000), 8000, 0, 1000, ""},
            {"/ok/1000", DownloadBounds::file(999), 8000, 3, 0, "********** Bad file size **********"},
            {"/nolength/1000", DownloadBounds::file(999), 8000, 3, 999, "********** Bad file size **********"},
            {"/nolength/1000", DownloadBounds::file(0), 8000, 0, 1000, ""},
            // Four time-outs of 500 ms for a body that would take 15 seconds.
            {"/drip/100/10/1500", DownloadBounds::text(), 500, 3, 300, "********** Download took too long **********"},
            {"/drip/100/10/1500", DownloadBounds::file(40), 500, 3, 40, "********** Bad file size **********"},
    };
    Downloader downloader;
    for (const Case& c : cases) {
        // The bound is part of the trace because the same path appears in several cases.
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.bounds.maxBytes));
        LogCapture log;
        RecordingListener listener;
        downloader.enqueue(url(c.path), u"", c.timeoutMs, &listener, c.bounds);
        ASSERT_TRUE(listener.waitFinished());
        // Only the last call is compared; the calls before it differ between the cases, for
        // example by whether a length was sent.
        EXPECT_EQ(listener.events().back(), "finished " + std::to_string(c.code));
        EXPECT_LE(listener.body().size(), c.maxBody);
        if (!c.line.empty()) {
            EXPECT_TRUE(log.has(c.line));
        }
    }
}

TEST_F(DownloaderTest, ALargeFileComesInManyBoundedPieces)
{
    // 64 << 20 is 67108864, the number expected in the length event below.
    const std::size_t size = 64u << 20;
    Downloader downloader;
    RecordingListener listener;
    Sha1 digest;
    listener.onPiece = [&](std::uint64_t) { return true; };
    // The time-out of 10000 ms is given per job, and the digest covers the full 64 MiB, so a lost
    // or repeated piece would end the job with 3.
    downloader.enqueue(url("/ok/" + std::to_string(size)), patternDigest(size), 10000, &listener,
                       DownloadBounds::file(0));
    ASSERT_TRUE(listener.waitFinished());
    // The listener folds consecutive data calls into one "data" entry, so the number of pieces has
    // to be checked apart.
    EXPECT_EQ(listener.events(), (Events {"length 67108864", "start", "data", "finished 0"}));
    // Pieces of at most 512 KiB already mean 128 or more for 64 MiB. Asking for 200 also holds the
    // average piece to about 335000 bytes.
    EXPECT_GE(listener.pieces(), 200u);
    EXPECT_LE(listener.largestPiece(), 512u * 1024);  // what is held does not grow with the file
}

// A redirect counts as absent here, just as a download does not follow one.
TEST_F(DownloaderTest, CheckRemoteFileAsksForTheSizeWithHead)
{
    struct Case {
        std::string url;
        // Size 0 asks only whether the file is there. /nolength/1000 passes with 0 but fails with
        // 1000, because without a length header there is nothing to compare.
        std::uint64_t size;
        bool present;
    } cases[] = {
            {server_->url("/ok/1000"), 1000, true},
            {server_->url("/ok/1000"), 0, true},
            {server_->url("/ok/1000"), 999, false},
            {server_->url("/nolength/1000"), 1000, false},
            {server_->url("/nolength/1000"), 0, true},
            {server_->url("/status/404"), 0, false},
            {server_->url("/redirect"), 0, false},
            {"http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/ok/1", 0, false},
    };
    Downloader downloader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + std::to_string(c.size));
        // The answer is the return value, so no listener and no wait are involved.
        EXPECT_EQ(downloader.checkRemoteFile(wide(c.url), 8000, c.size), c.present);
    }
}

// The first piece is held open on the worker's thread while the test's thread cancels, which makes
// the overlap certain instead of lucky.
TEST_F(DownloaderTest, CancelOfARunningJobWaitsForTheCallInProgressAndReportsOnce)
{
    Downloader downloader;
    RecordingListener listener;
    // Both flags are written on the worker's thread and read on the test's thread, so they have to
    // be atomic.
    std::atomic<bool> inFirstPiece {false};
    std::atomic<bool> firstPieceReturned {false};
    listener.onPiece = [&](std::uint64_t index) {
        if (index == 0) {
            inFirstPiece = true;
            // Keeps the worker inside the call long enough for cancel to arrive meanwhile. Were
            // the call short, the check after cancel could pass even if cancel did not wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            firstPieceReturned = true;
        }
        return true;
    };
    // 16 << 20 is 16777216 bytes, so much of the body is still to come when the first piece is
    // cancelled.
    auto job =
            downloader.enqueue(url("/ok/" + std::to_string(16u << 20)), u"", 8000, &listener, DownloadBounds::file(0));
    // A cancel before this point could catch the job still queued, and the start and data events
    // expected below would be missing.
    while (!inFirstPiece)
        std::this_thread::yield();
    downloader.cancel(job);
    EXPECT_TRUE(firstPieceReturned);  // cancel waited for the call in progress
    EXPECT_EQ(job->state(), DownloadJob::Cancelled);
    downloader.cancel(job);  // a second cancel changes nothing
    // Whatever the worker does after this, the listener hears nothing more.
    const std::size_t pieces = listener.pieces();
    // Gives the worker time to make a late call, which the piece count would then show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(listener.pieces(), pieces);
    // The single "finished 5" covers both the second cancel and the worker's own way out of the
    // job: neither may add a report.
    EXPECT_EQ(listener.events(), (Events {"length 16777216", "start", "data", "finished 5"}));
}

TEST_F(DownloaderTest, CancelAtRandomMomentsEndsEachJobExactlyOnce)
{
    // The fixed seed repeats the same delays on each run of the test, though where they fall in a
    // download still depends on scheduling.
    std::mt19937 random(13);
    Downloader downloader;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        RecordingListener listener;
        // This is the digest of an empty body, so a job that gets to its end before the cancel
        // finishes with 3 and not with 0.
        auto job = downloader.enqueue(url("/ok/2000000"), patternDigest(0), 8000, &listener, DownloadBounds::file(0));
        // The delay is 0 to 19999 microseconds, meant to let the cancel meet a job that is
        // waiting, running or already done.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        downloader.cancel(job);
        ASSERT_TRUE(listener.waitFinished());
        // The worker is done with the job once the next one has ended.
        RecordingListener next;
        downloader.enqueue(url("/ok/1"), u"", 8000, &next, DownloadBounds::file(0));
        ASSERT_TRUE(next.waitFinished());
        const Events events = listener.events();
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(events.empty());
        const std::string& last = events.back();
        EXPECT_TRUE(last == "finished 5" || last == "finished 3") << last;  // 3: done before the cancel
        // rfind with position 0 tests for a prefix, so reports of any code are counted, and a 3
        // followed by a 5 would give 2.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("finished", 0) == 0; }),
                  1);
    }
}

// A cancel made on the worker's own thread cannot wait for the call in progress, because it is
// inside that call. It has to return, and the end is reported afterwards.
TEST_F(DownloaderTest, CancelFromInsideTheJobsOwnListenerIsReportedWhenTheCallReturns)
{
    Downloader downloader;
    RecordingListener listener;
    std::shared_ptr<DownloadJob> job;
    std::mutex jobMutex;
    // The hook takes jobMutex before it reads job, so it waits until the assignment below is done.
    listener.onPiece = [&](std::uint64_t) {
        std::lock_guard lock(jobMutex);
        downloader.cancel(job);
        // The hook accepts the piece, so the 5 expected below comes from the cancel; a refusal
        // would give 4.
        return true;
    };
    {
        // The worker may reach the first piece before enqueue has returned. Holding the lock over
        // both the call and the assignment keeps the hook from cancelling a null job.
        std::lock_guard lock(jobMutex);
        job = downloader.enqueue(url("/ok/1000000"), u"", 8000, &listener, DownloadBounds::file(0));
    }
    ASSERT_TRUE(listener.waitFinished());
    // Leaves time for a further piece or a second report to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(listener.events(), (Events {"length 1000000", "start", "data", "finished 5"}));
    EXPECT_EQ(listener.pieces(), 1u);
}

TEST_F(DownloaderTest, CancelOfAQueuedJobReportsItAtOnceAndLeavesTheOthers)
{
    Downloader downloader;
    RecordingListener first, second, third;
    // The body is held back for 300 ms, which keeps the worker busy so that the second job is
    // still queued when it is cancelled.
    downloader.enqueue(url("/slowbody/300/100"), u"", 8000, &first, DownloadBounds::file(0));
    auto job = downloader.enqueue(url("/ok/10"), u"", 8000, &second, DownloadBounds::file(0));
    downloader.enqueue(url("/ok/10"), u"", 8000, &third, DownloadBounds::file(0));
    downloader.cancel(job);
    // Read without waiting: a queued job's end must have been reported by the time cancel returns.
    EXPECT_EQ(second.events(), (Events {"finished 5"}));
    // Jobs run in order, so the end of the third also means that the first has ended.
    ASSERT_TRUE(third.waitFinished());
    EXPECT_EQ(first.events(), (Events {"length 100", "start", "data", "finished 0"}));
    EXPECT_EQ(third.events(), (Events {"length 10", "start", "data", "finished 0"}));
    EXPECT_EQ(second.events(), (Events {"finished 5"}));
}

TEST_F(DownloaderTest, CancelAllFromInsideAListenerEndsEveryJobForTheRestOfTheRun)
{
    Downloader downloader;
    RecordingListener first, second, third, fromListener, later;
    // Runs on the worker's thread, so cancelAll is called from inside the job it is to end, and
    // the job's own end follows once the hook returns.
    first.onPiece = [&](std::uint64_t) {
        downloader.cancelAll();
        return true;
    };
    // Runs inside onFinished, so enqueue must work from within a listener call. The job added here
    // meets the cancel flag already set and ends with 5.
    first.onEnd = [&](int) {
        downloader.enqueue(url("/ok/10"), u"", 8000, &fromListener,
                           DownloadBounds::file(0));  // the packages stage does this
        return true;                                  // a retry after cancel-all is ignored
    };
    // At no more than 512 KiB a piece, this body needs at least two, so the job is unfinished when
    // its first piece cancels everything.
    downloader.enqueue(url("/ok/1000000"), u"", 8000, &first, DownloadBounds::file(0));
    // Should the first piece arrive before these two are queued, the flag ends them all the same,
    // so the result does not depend on that race.
    downloader.enqueue(url("/ok/10"), u"", 8000, &second, DownloadBounds::file(0));
    downloader.enqueue(url("/ok/10"), u"", 8000, &third, DownloadBounds::file(0));
    ASSERT_TRUE(third.waitFinished());
    ASSERT_TRUE(fromListener.waitFinished());
    EXPECT_EQ(first.events(), (Events {"length 1000000", "start", "data", "finished 5"}));
    EXPECT_EQ(second.events(), (Events {"finished 5"}));
    EXPECT_EQ(third.events(), (Events {"finished 5"}));
    EXPECT_EQ(fromListener.events(), (Events {"finished 5"}));
    // The flag stays set: a job queued later never reaches the server.
    downloader.enqueue(url("/ok/10"), u"", 8000, &later, DownloadBounds::file(0));
    ASSERT_TRUE(later.waitFinished());
    EXPECT_EQ(later.events(), (Events {"finished 5"}));
}

// Waiting for the last job alone is enough because a retry runs before the jobs queued behind it;
// all three attempts are over by then.
TEST_F(DownloaderTest, RetryAndRefusal)
{
    Downloader downloader;
    RecordingListener retried, behind, refusing;
    int failures = 0;
    // Code 2 comes three times: the count goes to 1 and 2, which ask for a retry, then to 3, which
    // does not. A code of 0 would stop at the first test without counting.
    retried.onEnd = [&](int code) { return code != 0 && ++failures < 3; };
    refusing.onPiece = [](std::uint64_t) { return false; };
    downloader.enqueue(url("/status/500"), u"", 8000, &retried, DownloadBounds::file(0));
    downloader.enqueue(url("/ok/10"), u"", 8000, &behind, DownloadBounds::file(0));
    downloader.enqueue(url("/ok/100000"), u"", 8000, &refusing, DownloadBounds::file(0));
    ASSERT_TRUE(refusing.waitFinished());
    EXPECT_EQ(retried.events(), (Events {"finished 2", "finished 2", "finished 2"}));
    EXPECT_EQ(behind.events(), (Events {"length 10", "start", "data", "finished 0"}));
    EXPECT_EQ(refusing.events(), (Events {"length 100000", "start", "data", "finished 4"}));
    EXPECT_EQ(refusing.pieces(), 1u);
}

TEST_F(DownloaderTest, TheSystemProxyChoiceSendsRequestsThroughTheEnvironmentsProxy)
{
    // The test server plays the proxy as well, so a proxied request reaches the same server but in
    // the form meant for a proxy.
    ScopedEnv proxy("http_proxy", server_->base().c_str());
    // An entry covering the loopback host would let the request bypass the proxy, so both
    // spellings of the variable are overridden.
    ScopedEnv noProxy("no_proxy", nullptr);
    ScopedEnv noProxyUpper("NO_PROXY", nullptr);
    Downloader downloader;
    RecordingListener direct, proxied;
    downloader.enqueue(url("/ok/10"), u"", 8000, &direct, DownloadBounds::file(0));
    // The proxy choice is a static setting, not one of the job, so the direct download must be
    // over before it is switched.
    ASSERT_TRUE(direct.waitFinished());
    Downloader::setUseSystemProxy(true);
    downloader.enqueue(url("/ok/10"), u"", 8000, &proxied, DownloadBounds::file(0));
    ASSERT_TRUE(proxied.waitFinished());
    Downloader::setUseSystemProxy(false);
    EXPECT_EQ(direct.body(), TestHttpServer::pattern(0, 10));
    const auto body = proxied.body();
    // A request to a proxy names the full url where a direct one names just the path, and the
    // server's answer repeats that url.
    EXPECT_EQ(std::string(body.begin(), body.end()), "proxied " + server_->url("/ok/10"));
}

TEST_F(DownloaderTest, TheDestructorCancelsWhatIsQueued)
{
    // Declared outside the block so that they outlive the Downloader, whose destructor still
    // reports to them.
    RecordingListener running, queued;
    {
        Downloader downloader;
        // Two or more pieces at 50 ms each keep this job running when the destructor begins.
        running.onPiece = [](std::uint64_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return true;
        };
        downloader.enqueue(url("/ok/1000000"), u"", 8000, &running, DownloadBounds::file(0));
        downloader.enqueue(url("/ok/10"), u"", 8000, &queued, DownloadBounds::file(0));
        // The piece count rises before the hook is called, so once it is no longer 0 the worker is
        // in the first data call or past it.
        while (running.pieces() == 0)
            std::this_thread::yield();
    }
    // No wait is needed: both ends must have been reported before the destructor returned.
    EXPECT_EQ(running.events(), (Events {"length 1000000", "start", "data", "finished 5"}));
    EXPECT_EQ(queued.events(), (Events {"finished 5"}));
}

}  // namespace
