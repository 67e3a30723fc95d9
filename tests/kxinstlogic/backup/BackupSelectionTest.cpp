// Selecting a rule's files on the device: filters, sub-folders, same-name folders taken whole,
// and each file taken once over all rules, never one already excluded.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/instlogic/backup/BackupSelection.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// The tree's files (and empty folders, with a trailing "/") as sorted relative paths.
void flatten(const FileEntryBase& node, const std::string& prefix, std::vector<std::string>& out)
{
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        const std::string name = prefix + std::string(child->getName().str().begin(), child->getName().str().end());
        if (child->isFile())
            out.push_back(name);
        else if (child->getChildCount() == 0)
            out.push_back(name + "/");
        else
            flatten(*child, name + "/", out);
    }
}

std::vector<std::string> selected(const BackupRule& rule)
{
    std::vector<std::string> paths;
    flatten(*rule.files, "", paths);
    std::sort(paths.begin(), paths.end());
    return paths;
}

BackupRule makeRule(const char16_t* includes, const char16_t* excludes, bool subfolders, bool sameName)
{
    BackupRule rule;
    rule.includeFilter = includes;
    rule.excludeFilter = excludes;
    rule.includeSubfolders = subfolders;
    rule.includeFolderSameName = sameName;
    return rule;
}

}  // namespace

TEST(BackupSelection, TakesEachFileOnceByTheRulesFilters)
{
    TestDevice device("kx-selection");
    LocalHal hal;
    for (const char16_t* path :
         {u"\\Jobs\\a.job", u"\\Jobs\\b.tmp", u"\\Jobs\\keep.tmp", u"\\Jobs\\job7.tjf", u"\\Jobs\\job7\\inner.bin",
          u"\\Jobs\\job7\\deep\\x.y", u"\\Jobs\\sub\\c.job", u"\\Jobs\\installed.job"})
        device.write(path, "data");
    std::set<CString> taken {u"/Jobs/installed.job"};

    BackupRule first = makeRule(u"*.job; *.tjf, keep.tmp", u"*.tmp", false, true);
    selectBackupFiles(hal, u"\\Jobs", first, taken);
    EXPECT_EQ(selected(first),
              (std::vector<std::string> {"a.job", "job7.tjf", "job7/deep/x.y", "job7/inner.bin", "keep.tmp"}));
    const auto file = std::dynamic_pointer_cast<FileComponent>(first.files->getChild(first.files->findChild(u"a.job")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getOrigPath(), CString(u"\\Jobs/a.job"));

    // A second rule over the same folder takes only what is left.
    BackupRule second = makeRule(u"*", u"", true, false);
    selectBackupFiles(hal, u"\\Jobs", second, taken);
    EXPECT_EQ(selected(second), (std::vector<std::string> {"b.tmp", "job7/deep/", "sub/c.job"}));
    EXPECT_EQ(taken.count(u"/Jobs/sub/c.job"), 1u);

    // Without an include pattern no file is taken, but sub-folders are still walked.
    BackupRule none = makeRule(u"", u"", true, false);
    std::set<CString> fresh;
    selectBackupFiles(hal, u"\\Jobs", none, fresh);
    EXPECT_EQ(selected(none), (std::vector<std::string> {"job7/deep/", "sub/"}));
    EXPECT_TRUE(fresh.empty());

    // A folder that cannot be listed contributes nothing.
    BackupRule missing = makeRule(u"*", u"", true, true);
    selectBackupFiles(hal, u"\\NoSuchFolder", missing, fresh);
    EXPECT_TRUE(selected(missing).empty());
}
