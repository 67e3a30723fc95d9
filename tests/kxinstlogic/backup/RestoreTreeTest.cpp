// The restore's view of an archive: its tree, the groups decided together, and the names that
// would leave the destination folder.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/instlogic/backup/RestoreTree.h"

namespace {

// Files default to one byte so that they do not look empty; a folder has size 0 and no data stream
// whatever size is passed. The CRC is the same for all entries because nothing here compares
// content.
SevenZipEntry entry(const char16_t* name, bool folder = false, std::uint64_t size = 1)
{
    SevenZipEntry e;
    e.name = name;
    e.isFolder = folder;
    e.isEmptyStream = folder;
    e.size = folder ? 0 : size;
    e.crc = 7;
    return e;
}

// Names come back in child order, so the comparisons check the order as well. Each UTF-16 unit is
// cut down to one char, which is right only for ASCII names.
std::vector<std::string> childNames(const FileEntryBase& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.getChildCount(); ++i) {
        const CString& name = node.getChild(i)->getName();
        names.emplace_back(name.str().begin(), name.str().end());
    }
    return names;
}

BackupRule rule(bool sameName, const char16_t* action)
{
    BackupRule r;
    r.includeFolderSameName = sameName;
    r.actionIfPresent = action;
    return r;
}

}  // namespace

TEST(RestoreTree, GroupsFilesByStemWithTheirSameNameFolder)
{
    // "Jobs-1", "Loose", "Jobs/sub" and "Jobs/job7/d" have no folder entry of their own, so the
    // tree has to make them from the paths of their files. The two XML files at the top are the
    // backup's own and must not show up as data.
    const std::vector<SevenZipEntry> entries = {
            entry(u"settings.xml"),    entry(u"info.xml"),           entry(u"Jobs", true),
            entry(u"Jobs/job7.tjf"),   entry(u"Jobs/job7.job"),      entry(u"Jobs/job7", true),
            entry(u"Jobs/job7/a.bin"), entry(u"Jobs/job7/d/b.bin"),  entry(u"Jobs/map.shp.zip"),
            entry(u"Jobs/map.txt"),    entry(u"Jobs/sub/other.txt"), entry(u"Jobs-1/x.dat", false, 5),
            entry(u"Loose/y.txt"),
    };
    const auto tree = buildRestoreTree(entries);
    EXPECT_EQ(childNames(*tree), (std::vector<std::string> {"Jobs", "Jobs-1", "Loose"}));
    const auto jobs = tree->getChild(0);
    EXPECT_EQ(childNames(*jobs),
              (std::vector<std::string> {"job7.tjf", "job7.job", "job7", "map.shp.zip", "map.txt", "sub"}));

    // The second rule of "Jobs" owns the folder "Jobs-1". Its "overwrite" settles the decision in
    // advance as RESTORE_WRITE, while the empty action of the first rule leaves job7 undecided.
    // "Loose" does not ask for same-name folders, so its file joins no group.
    std::vector<BackupGroup> groups(2);
    groups[0].name = u"Jobs";
    groups[0].rules = {rule(true, u""), rule(true, u"overwrite")};
    groups[1].name = u"Loose";
    groups[1].rules = {rule(false, u"")};
    RestoreGroupMap byStem;
    RestoreGroupMap byEntry;
    buildRestoreGroups(groups, *tree, byStem, byEntry);

    std::vector<std::string> stems;
    for (const auto& [stem, group] : byStem)
        stems.emplace_back(stem.str().begin(), stem.str().end());
    // A stem ends at the first dot of the file name, so "map.shp.zip" and "map.txt" share
    // "Jobs/map". Files inside the job7 folder start no stem of their own, whereas "sub" matches
    // no file and its content is grouped separately. "Jobs-1/x" comes first because "-" sorts
    // before "/".
    EXPECT_EQ(stems, (std::vector<std::string> {"Jobs-1/x", "Jobs/job7", "Jobs/map", "Jobs/sub/other"}));
    const auto& job7 = byStem.at(u"Jobs/job7");
    EXPECT_EQ(job7->files.size(), 2u);
    // Child 2 is the folder job7, after the two files. The group must hold that very node of the
    // tree, not a copy.
    EXPECT_EQ(job7->sameNameFolder, jobs->getChild(2));
    EXPECT_EQ(job7->decision, RESTORE_UNDECIDED);
    EXPECT_EQ(byStem.at(u"Jobs/map")->files.size(), 2u);  // "map.shp.zip" and "map.txt"
    EXPECT_EQ(byStem.at(u"Jobs-1/x")->decision, RESTORE_WRITE);
    EXPECT_EQ(byStem.at(u"Jobs-1/x")->files.at(0)->getSize(), 5u);
    // Full archive paths lead to one shared group, even for a file two folders down, so a decision
    // made once holds for all four.
    for (const char16_t* name : {u"Jobs/job7.tjf", u"Jobs/job7.job", u"Jobs/job7/a.bin", u"Jobs/job7/d/b.bin"})
        EXPECT_EQ(byEntry.at(name), job7);
    EXPECT_EQ(byEntry.count(u"Loose/y.txt"), 0u);
    EXPECT_EQ(backupRulePrefix(u"Jobs", 2), CString(u"Jobs-2"));
}

TEST(RestoreTree, NamesThatLeaveTheDestinationAreRefused)
{
    // A ".." is refused wherever it is a whole part of the path, even in "sub\..\x", which would
    // end up inside again; the dots within "a..b" are harmless. Both slashes separate parts, a
    // leading one is refused, and so are a colon, a "." part and the empty name.
    const struct {
        const char16_t* name;
        bool contained;
    } cases[] = {
            {u"a.txt", true},        {u"sub/dir/a.txt", true}, {u"..", false},          {u"../x", false},
            {u"sub/../../x", false}, {u"sub\\..\\x", false},   {u"/etc/passwd", false}, {u"\\Windows\\x", false},
            {u"C:/x", false},        {u"a:b", false},          {u"./x", false},         {u"", false},
            {u"a..b/c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(isContainedRestoreName(c.name), c.contained);
    }
}
