// The trace lines, to the byte, and that texts are written as they are (a '%' stays a '%').
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/LogCapture.h"
#include "platform/base/WinError.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/InstallTrace.h"

// Runs the trace functions one by one and compares the text each logs with the exact lines
// expected. A table pairs a label and a deferred call with those lines, and one loop at the end
// captures and checks each entry in turn. The feature cases share a small tree built first, so it
// has to be linked before the loop runs. Several inputs carry a '%', such as "50% done", "%s" and
// "%20", which would come out changed if a text were ever used as a format string.
TEST(InstallTrace, EachFunctionWritesItsLines)
{
    // A feature below the tree's unnamed root: its entry path is "Main/Help 100%".
    const std::shared_ptr<Feature> root = Feature::create();
    const std::shared_ptr<Feature> mainFeature = Feature::create(u"Main");
    // The '%' in the name reaches the trace through the entry path, so the feature cases also
    // check that a path is written as plain data.
    const std::shared_ptr<Feature> help = Feature::create(u"Help 100%");
    // The expected paths depend on both links, so a failed one ends the test here instead of
    // showing up later as wrong trace lines.
    ASSERT_TRUE(root->addSubFeature(mainFeature));
    ASSERT_TRUE(mainFeature->addSubFeature(help));
    struct Case {
        const char* what;
        // Nothing is logged while the table is built; the call runs only in the loop, once a
        // capture exists. Some entries capture the features by reference, which holds because the
        // features outlive the table.
        std::function<void()> call;
        // One string for each logged line, in order. Error codes are expected as unsigned
        // decimals: 0x80070005 reads 2147942405, where a signed conversion would give -2147024891.
        std::vector<std::string> lines;
    } cases[] = {
            {"plain", [] { traceLog(u"copy 50% done"); }, {"copy 50% done"}},
            {"framed", [] { traceLogFramed(u"Phase %s"); }, {"********** Phase %s **********"}},
            {"api failure",
             [] { traceApiFailure(u"CreateFile", 5); },
             {"********** Error invoking CreateFile. Error code is 5 **********"}},
            {"api failure, large code",
             [] { traceApiFailure(u"ReadFile", 0x80070005u); },
             {"********** Error invoking ReadFile. Error code is 2147942405 **********"}},
            {"last error",
             [] {
                 // The traced function is given only the name, so the 3 in the expected line comes
                 // from this thread's last error. Keep the two calls adjacent, as another system
                 // call between them could replace the value.
                 SetLastError(ERROR_PATH_NOT_FOUND);
                 traceLastApiError(u"CreateDirectory");
             },
             {"********** Error invoking CreateDirectory. Error code is 3 **********"}},
            {"folder created",
             [] { traceFolderCreated(u"\\Program Files\\App", true, false); },
             {"Created folder \\Program Files\\App"}},
            {"folder in the stub",
             [] { traceFolderCreated(u"\\App", true, true); },
             {"Created folder \\App in administrator stub"}},
            {"folder failed",
             [] { traceFolderCreated(u"\\App", false, false); },
             {"********** Failed to create folder \\App **********"}},
            {"file created", [] { traceFileCreated(u"\\App\\a.dll", true, false); }, {"Created file \\App\\a.dll"}},
            {"file failed in the stub",
             [] { traceFileCreated(u"\\App\\a.dll", false, true); },
             {"********** Failed to create file \\App\\a.dll in administrator stub **********"}},
            {"write failed", [] { traceWriteFailed(); }, {"********** Failed writing to file **********"}},
            {"close failed", [] { traceCloseFailed(); }, {"********** Failed closing the file **********"}},
            {"download start",
             [] { traceDownloadStart(u"http://h/p?a=%20"); },
             {"<--- Starting downloading file at http://h/p?a=%20"}},
            {"download result",
             [] { traceDownloadResult(u"http://h/p", -3); },
             {"<--- Download of file at http://h/p returned -3"}},
            {"restore start", [] { traceRestoreStart(u"\\b.7z"); }, {"<--- Starting restoring full backup \\b.7z"}},
            {"restore file", [] { traceRestoreFile(u"\\x.txt"); }, {"Starting restoring full backup file \\x.txt"}},
            {"restored", [] { traceRestoreResult(u"\\x.txt", true); }, {"Restored file \\x.txt"}},
            {"restore failed",
             [] { traceRestoreResult(u"\\x.txt", false); },
             {"********** Failed to restore \\x.txt **********"}},
            {"no headers",
             [] { logHttpResultError({}); },
             {"********** parseForHttpResultOk returned empty headers **********"}},
            {"headers",
             [] {
                 // "HTTP/1.1 404" as UTF-16LE, and one odd byte that makes no unit.
                 std::vector<std::uint8_t> bytes;
                 // Each ASCII character becomes its own byte followed by a zero high byte, so 'H'
                 // gives 0x48 0x00 and the 12 characters give 24 bytes.
                 for (char c : std::string("HTTP/1.1 404"))
                     bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
                 // Byte 25 is half a UTF-16 unit; the expected text ends at "404", so it must be
                 // dropped without reading past the end.
                 bytes.push_back('x');
                 logHttpResultError(bytes);
             },
             {"********** Error during parseForHttpResultOk **********", "HTTP/1.1 404", "**********  **********"}},
            {"feature start", [&] { traceFeatureStart(*help); }, {"<--- Starting installation of Main/Help 100%"}},
            {"feature done",
             [&] { traceFeatureEnd(*help, true); },
             {"<--- Installation of Main/Help 100% successfull"}},
            {"feature failed", [&] { traceFeatureEnd(*mainFeature, false); }, {"<--- Installation of Main failed!"}},
            {"feature skipped", [&] { traceFeatureSkipped(*help); }, {"<--- Installation of Main/Help 100% skipped"}},
            {"cache",
             [] { logCacheInfo(u"No cache", u"\\Temp\\Cache"); },
             {"Cache type: No cache", "Cache download folder: \\Temp\\Cache"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Constructed anew for each case and before its call, since the expected lists hold the
        // lines of a single call.
        LogCapture log;
        c.call();
        // Comparing whole vectors makes a missing, extra or reordered line fail as well as a wrong
        // one. A mismatch doesn't stop the loop, so the remaining cases still run.
        EXPECT_EQ(log.lines(), c.lines);
    }
}
