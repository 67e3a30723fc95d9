// The timing files a run stopped during its copy-speed measurement left in the program's folder go
// with the folder; whatever else is there, and a "_kx_tm" that is not the measurement's, stays.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/controller/EndedRunLeftovers.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Runs a table of folder layouts through removeCopyTimingFiles. A case writes its files to a
// device of its own, makes the call on "\App", then checks one list of paths for absence and
// another for presence. The folder "_kx_tm" can go only once nothing but timing files was in it,
// so the lists name folders as well as files.
TEST(CopyTimingLeftovers, OnlyTheTimingFilesAndTheirEmptiedFolderGo)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> files;  // written under "\App"
        std::vector<std::u16string> gone;
        std::vector<std::u16string> stay;
    };
    // A timing name is "_kx_tme_", digits, ".mte": number 3 goes, while "x", an empty number and a
    // trailing ".bak" stay and so keep the folder. A directory with a fitting name is not a timing
    // file, and "\App" itself outlives the removal.
    const std::vector<Case> cases = {
            {"timing files of both sizes",
             {u"\\App\\_kx_tm\\_kx_tme_0.mte", u"\\App\\_kx_tm\\_kx_tme_299.mte"},
             {u"\\App\\_kx_tm"},
             {u"\\App"}},
            {"a user's file beside them",
             {u"\\App\\_kx_tm\\_kx_tme_3.mte", u"\\App\\_kx_tm\\notes.txt", u"\\App\\_kx_tm\\_kx_tme_x.mte",
              u"\\App\\_kx_tm\\_kx_tme_.mte", u"\\App\\_kx_tm\\_kx_tme_1.mte.bak"},
             {u"\\App\\_kx_tm\\_kx_tme_3.mte"},
             {u"\\App\\_kx_tm\\notes.txt", u"\\App\\_kx_tm\\_kx_tme_x.mte", u"\\App\\_kx_tm\\_kx_tme_.mte",
              u"\\App\\_kx_tm\\_kx_tme_1.mte.bak"}},
            {"a folder of the timing name inside", {u"\\App\\_kx_tm\\_kx_tme_4.mte\\mine.txt"}, {},
             {u"\\App\\_kx_tm\\_kx_tme_4.mte\\mine.txt"}},
            {"a file named like the folder", {u"\\App\\_kx_tm"}, {}, {u"\\App\\_kx_tm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per case keeps one layout's leftovers out of the next.
        TestDevice device {"kx-timing"};
        for (const auto& file : c.files)
            device.write(file.c_str(), "x");
        removeCopyTimingFiles(std::make_shared<LocalHal>(), u"\\App");
        for (const auto& path : c.gone)
            EXPECT_FALSE(device.exists(path.c_str())) << std::string(path.begin(), path.end());
        for (const auto& path : c.stay)
            EXPECT_TRUE(device.exists(path.c_str())) << std::string(path.begin(), path.end());
    }
}

}  // namespace
