#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "source/kx/core/model/content/FileEntryBase.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"

namespace {

// The recorded tree as "name/" for folders and "name" for files, depth first.
std::string describe(const FileEntryBase& node)
{
    std::string text;
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        const std::u16string name = child->getName().GetString();
        text += std::string(name.begin(), name.end());
        if (!child->isFile())
            text += "/(" + describe(*child) + ")";
        text += " ";
    }
    return text;
}

std::string recorded(const InstalledItemsRecorder& recorder)
{
    std::set<std::shared_ptr<Feature>> features;
    recorder.collectFeatures(features);
    std::vector<std::string> trees;
    for (const auto& feature : features)
        trees.push_back(describe(*feature->getContentTree()));
    std::sort(trees.begin(), trees.end());
    std::string text;
    for (const std::string& tree : trees)
        text += tree;
    return text;
}

// The processor time this thread has used, in seconds.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

TEST(InstalledItemsRecorder, RecordsEachNodeOnceWhereverTheNextOneGoes)
{
    struct Case {
        const char* what;
        std::function<void(InstalledItemsRecorder&)> steps;
        std::string tree;
    } cases[] = {
            {"files of one folder, then a folder revisited",
             [](InstalledItemsRecorder& r) {
                 r.addFile(u"\\A\\x.txt", 0);
                 r.addFile(u"\\A\\y.txt", 0);
                 r.addFile(u"\\B\\x.txt", 0);
                 r.addFile(u"\\A\\x.txt", 0);
                 r.addFile(u"/A//z.txt", 0);
             },
             "A/(x.txt y.txt z.txt ) B/(x.txt ) "},
            {"a folder named after a file, and a file below a file",
             [](InstalledItemsRecorder& r) {
                 r.addFile(u"\\A\\x", 0);
                 r.addFolder(u"\\A\\x\\", 0);
                 r.addFile(u"\\A\\x\\y", 0);
                 r.addFolder(u"\\A\\d", 0);
                 r.addFile(u"\\A\\d", 0);
             },
             "A/(x d/() ) "},
            {"a folder's files after its subfolder's",
             [](InstalledItemsRecorder& r) {
                 r.addFile(u"\\A\\B\\x", 0);
                 r.addFile(u"\\A\\y", 0);
                 r.addFolder(u"\\A\\B", 0);
                 r.addFile(u"\\A\\B\\x", 0);
             },
             "A/(B/(x ) y ) "},
            {"folders made with room for fewer and for more children than come",
             [](InstalledItemsRecorder& r) {
                 r.addFolder(u"\\A", 0, 2);
                 r.addFile(u"\\A\\x", 0);
                 r.addFile(u"\\A\\y", 0);
                 r.addFile(u"\\A\\z", 0);
                 r.addFile(u"\\A\\x", 0);
                 r.addFolder(u"\\B", 0, 40);
                 r.addFile(u"\\B\\x", 0);
                 r.addFile(u"\\A\\w", 0);
                 r.addFile(u"\\A\\y", 0);
                 r.addFile(u"\\B\\x", 0);
             },
             "A/(x y z w ) B/(x ) "},
            {"two features take turns",
             [](InstalledItemsRecorder& r) {
                 const auto one = Feature::create(u"One");
                 const auto two = Feature::create(u"Two");
                 r.beginFeature(one);
                 r.addFile(u"\\A\\x", 0);
                 r.beginFeature(two);
                 r.addFile(u"\\A\\x", 0);
                 r.beginFeature(one);
                 r.addFile(u"\\A\\y", 0);
             },
             "A/(x ) A/(x y ) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledItemsRecorder recorder {nullptr};
        recorder.beginFeature(Feature::create(u"Main"));
        c.steps(recorder);
        EXPECT_EQ(recorded(recorder), c.tree);
    }
}

// Recording a file costs the same whatever its folder holds, and a folder whatever its own folder
// holds: ten times the files take about ten times as long, not a hundred, in one folder and two
// files a folder (the small run is large enough that the clock's and the allocator's noise do not
// decide the ratio). The time is the thread's own: on a busy machine a round of the large run is
// cut by other processes where one of the small run fits between them.
TEST(InstalledItemsRecorder, RecordsTheFilesOfALargeFolderInLinearTime)
{
    const auto text = [](int number) {
        const std::string digits = std::to_string(number);
        return std::u16string(digits.begin(), digits.end());
    };
    // Each layout records file `i` as a copy does: a folder first, then the files it holds.
    struct Layout {
        const char* what;
        int files;
        std::function<void(InstalledItemsRecorder&, int)> record;
    } layouts[] = {
            {"one folder", 10000,
             [&](InstalledItemsRecorder& r, int i) {
                 if (i == 0)
                     r.addFolder(u"\\Program Files\\Big", 0);
                 r.addFile((u"\\Program Files\\Big\\file" + text(i)).c_str(), 0);
             }},
            {"two files a folder", 2000,
             [&](InstalledItemsRecorder& r, int i) {
                 const std::u16string folder = u"\\Program Files\\Big\\d" + text(i / 2);
                 if (i % 2 == 0)
                     r.addFolder(folder.c_str(), 0, 2);
                 r.addFile((folder + u"\\file" + text(i)).c_str(), 0);
             }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        const auto seconds = [&](int files) {
            double best = 1e9;
            for (int round = 0; round < 5; ++round) {
                InstalledItemsRecorder recorder {nullptr};
                recorder.beginFeature(Feature::create(u"Main"));
                const double start = threadSeconds();
                for (int i = 0; i < files; ++i)
                    layout.record(recorder, i);
                best = std::min(best, threadSeconds() - start);
            }
            return best;
        };
        const double small = seconds(layout.files);
        const double large = seconds(layout.files * 10);
        EXPECT_LT(large / small, 40.0) << small << " s for " << layout.files << " files, " << large
                                       << " s for ten times";
    }
}
