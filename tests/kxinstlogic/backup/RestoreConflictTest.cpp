// Whether a group's data is already on the device, and the names a renamed group takes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/backup/RestoreConflict.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// The component gets a name, a size and the CRC-32 of the content, never the bytes themselves. A
// verdict of equal content therefore has to come from these values set against the file on the
// device.
std::shared_ptr<RestoreFileComponent> archived(const char16_t* name, const std::string& content)
{
    return RestoreFileComponent::create(name, content.size(), crc32Update(0, content.data(), content.size()));
}

// "Jobs/job7": job7.tjf, job7.job and the folder job7 holding a.bin.
RestoreGroup jobGroup()
{
    // The stem is an archive path with "/" and starts with the rule's folder, while the files and
    // the folder carry bare names. The folder on the device is not part of the group; it is handed
    // to the check separately.
    RestoreGroup group;
    group.stemPath = u"Jobs/job7";
    group.files = {archived(u"job7.tjf", "tjf data"), archived(u"job7.job", "job data")};
    group.sameNameFolder = FileList::create(u"job7");
    group.sameNameFolder->addChild(archived(u"a.bin", "inner"));
    return group;
}

}  // namespace

TEST(RestoreConflict, ComparesTheGroupWithWhatTheDeviceHolds)
{
    // The outcome is RESTORE_SAME_CONTENT only if both files and the folder's a.bin are there with
    // equal content. Extra device files such as "job7\new" do not count, and names match without
    // regard to case. A part that is missing while another is there makes a conflict: in "only the
    // folder" a.bin is equal, but job7.tjf and job7.job are absent.
    const struct {
        const char* what;
        std::vector<std::pair<const char16_t*, const char*>> files;  // below "\Data\Jobs"
        int result;
    } cases[] = {
            {"nothing there", {{u"other.txt", "x"}}, RESTORE_NO_CONFLICT},
            {"all the same",
             {{u"job7.tjf", "tjf data"}, {u"job7.job", "job data"}, {u"job7\\a.bin", "inner"}},
             RESTORE_SAME_CONTENT},
            {"names in another case, extra files",
             {{u"JOB7.TJF", "tjf data"}, {u"Job7.job", "job data"}, {u"job7\\a.bin", "inner"}, {u"job7\\new", "n"}},
             RESTORE_SAME_CONTENT},
            {"one companion differs",
             {{u"job7.tjf", "tjf data"}, {u"job7.job", "changed"}, {u"job7\\a.bin", "inner"}},
             RESTORE_CONFLICT},
            {"the folder is missing", {{u"job7.tjf", "tjf data"}, {u"job7.job", "job data"}}, RESTORE_CONFLICT},
            {"a companion is missing", {{u"job7.tjf", "tjf data"}, {u"job7\\a.bin", "inner"}}, RESTORE_CONFLICT},
            {"the folder's content differs",
             {{u"job7.tjf", "tjf data"}, {u"job7.job", "job data"}, {u"job7\\a.bin", "other"}},
             RESTORE_CONFLICT},
            {"only the folder", {{u"job7\\a.bin", "inner"}}, RESTORE_CONFLICT},
    };
    // The group is built anew for each case, so nothing an earlier check may have left in it can
    // affect the next result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDevice device("kx-conflict");
        auto hal = std::make_shared<LocalHal>();
        for (const auto& [name, content] : c.files)
            device.write((std::u16string(u"\\Data\\Jobs\\") + name).c_str(), content);
        // The stem's first part, "Jobs", stands for the folder given as the last argument:
        // "Jobs/job7" is looked for as "\Data\Jobs\job7", not as "\Data\Jobs\Jobs\job7".
        EXPECT_EQ(checkGroupConflict(hal, jobGroup(), u"\\Data\\Jobs"), c.result);
    }
}

TEST(RestoreConflict, LooksBelowTheRuleFolderAndUnderTheNewName)
{
    TestDevice device("kx-conflict");
    auto hal = std::make_shared<LocalHal>();
    // Only the later name exists, one folder down. "Jobs/sub/job7" leads to
    // "\Data\Jobs\sub\job7.tjf", which is absent, so the first check finds no conflict.
    device.write(u"\\Data\\Jobs\\sub\\job8.tjf", "tjf data");
    RestoreGroup group;
    group.stemPath = u"Jobs/sub/job7";
    group.files = {archived(u"job7.tjf", "tjf data")};
    EXPECT_EQ(checkGroupConflict(hal, group, u"\\Data\\Jobs"), RESTORE_NO_CONFLICT);
    // A new stem replaces the old one in the lookup while the component keeps the name job7.tjf:
    // its ending is put on job8, and the device's job8.tjf has the same bytes.
    group.newStemPath = u"Jobs/sub/job8";
    EXPECT_EQ(checkGroupConflict(hal, group, u"\\Data\\Jobs"), RESTORE_SAME_CONTENT);
}

TEST(RestoreConflict, RenamedStemsCountOn)
{
    // The step is added to the number at the end of the stem: 7 + 3 gives job10. A stem without a
    // number counts as the first, so "job" goes on with job2, and "09" is read as decimal 9. With
    // at most nine digits read, the number stays within 32 bits even when 999999999 grows to ten
    // digits.
    const struct {
        const char16_t* stem;
        unsigned step;
        const char16_t* renamed;
    } cases[] = {
            {u"Jobs/job7", 1, u"Jobs/job8"},
            {u"Jobs/job7", 3, u"Jobs/job10"},
            {u"Jobs/job", 1, u"Jobs/job2"},
            {u"Jobs/job09", 1, u"Jobs/job10"},
            {u"Jobs/x1234567890", 1, u"Jobs/x1234567891"},  // nine digits read: "x1" + 234567891
            {u"Jobs/x999999999", 1, u"Jobs/x1000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renamedStem(c.stem, c.step), CString(c.renamed));
}
