// A folder's files live in its store: every entry handed out for a file reads and writes the same
// fields, a file taken by another folder leaves the first, and texts of any length read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/FileStore.h"

namespace {

std::u16string nameOf(size_t i)
{
    // Lengths from 0 to 12 units, every seventh with a character above U+00FF, and a few far
    // beyond a block, at the length that first takes two units to tell and just below it.
    if (i == 700)
        return std::u16string(70000, u'x') + u"!";
    if (i == 701 || i == 702)
        return std::u16string(16383 + (i - 701), u'\u00FF');
    if (i == 703)
        return std::u16string(16383, u'y') + u"\u20AC";
    std::u16string name(i % 13, u'a');
    for (size_t k = 0; k < name.size(); ++k)
        name[k] = static_cast<char16_t>(u'a' + (i + k) % 26);
    if (i % 7 == 0 && !name.empty())
        name[name.size() / 2] = static_cast<char16_t>(0x0100 + i % 0x3000);
    return name;
}

// A file of a kind of its own, which its folder keeps as the object it is.
class TaggedFile : public FileComponent {
public:
    TaggedFile() : FileComponent(CString(u"tagged")) { }
};

}  // namespace

TEST(FileStore, TextsOfEveryLengthReadBackAndColumnsOnlyWhereSet)
{
    FileStore store {std::weak_ptr<FileList>()};
    for (size_t i = 0; i < 5000; ++i)
        ASSERT_EQ(store.add(nameOf(i), static_cast<std::uint32_t>(i)), i);
    store.setFileVersion(3, 0x0001000200030004ull);
    store.setOrigPath(4, std::u16string(u"C:\\out\\a") + u'\0' + u"rest");
    store.setLastWriteTime(4999, 5);
    for (std::uint32_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(store.name(i), nameOf(i)) << i;
        ASSERT_TRUE(store.nameIs(i, nameOf(i))) << i;
        ASSERT_FALSE(store.nameIs(i, nameOf(i) + u"a")) << i;
        ASSERT_EQ(store.flags(i), i);
        ASSERT_TRUE(store.attached(i));
    }
    EXPECT_EQ(store.fileVersion(3), 0x0001000200030004ull);
    EXPECT_EQ(store.fileVersion(2), 0u);
    EXPECT_EQ(store.fileVersion(4), 0u);
    EXPECT_EQ(store.origPath(4), u"C:\\out\\a") << "a path ends at its first zero";
    EXPECT_TRUE(store.origPath(5).empty());
    EXPECT_EQ(store.lastWriteTime(4998), 0u);
    EXPECT_EQ(store.lastWriteTime(4999), 5u);
    // A character is not taken for one that shares its low byte.
    const std::uint32_t wide = store.add(u"\u0141b", 0);
    EXPECT_FALSE(store.nameIs(wide, u"Ab"));
    EXPECT_FALSE(store.nameIs(store.add(u"Ab", 0), u"\u0141b"));
    // Files past the last one with flags read none until they are given some.
    const std::uint32_t plain = store.add(u"plain", 0);
    EXPECT_EQ(store.flags(wide), 0u);
    EXPECT_EQ(store.flags(plain), 0u);
    store.setFlags(plain, 8);
    EXPECT_EQ(store.flags(plain), 8u);
    EXPECT_EQ(store.flags(wide), 0u);
    EXPECT_EQ(store.flags(4999), 4999u);

    // Source paths that end in the file's name, and those that do not, read back whole, also
    // once the name changes.
    const std::vector<std::pair<std::uint32_t, std::u16string>> paths = {{10, u"C:\\src\\" + nameOf(10)},
                                                                         {11, u"C:\\src\\" + nameOf(11)},
                                                                         {12, u"C:\\src\\other"},
                                                                         {13, u"C:/src/" + nameOf(13)},
                                                                         {14, nameOf(14)},
                                                                         {0, u"C:\\src\\"},
                                                                         {15, u"C:\\src" + nameOf(15)}};
    for (const auto& [index, path] : paths)
        store.setOrigPath(index, path);
    store.setName(10, u"renamed.txt");
    for (const auto& [index, path] : paths)
        EXPECT_EQ(store.origPath(index), path) << index;

    // A copy within the store reads its source before it grows.
    const std::uint32_t copy = store.addCopy(store, 4);
    EXPECT_EQ(store.name(copy), nameOf(4));
    EXPECT_EQ(store.origPath(copy), u"C:\\out\\a");
}

TEST(FileStore, EntriesOfOneFileShareItsFieldsAndFollowItsFolder)
{
    const auto a = FileList::create(u"a");
    const auto b = FileList::create(u"b");
    const auto made = FileComponent::create(u"app.exe");
    made->setOrigPath(u"C:\\out\\app.exe");
    a->addChild(made);
    a->addFile(u"other.txt", 0);
    made->setFlags(FILE_ENTRY_REGISTER);
    const auto handed = std::static_pointer_cast<FileComponent>(a->getChild(0));
    EXPECT_NE(handed, made);
    EXPECT_EQ(handed->getFlags(), FILE_ENTRY_REGISTER) << "a change through one entry shows in another";
    handed->setMarked(true);
    handed->setFileVersion(9);
    EXPECT_EQ(made->getFlags(), FILE_ENTRY_REGISTER | FILE_ENTRY_MARKED);
    EXPECT_EQ(made->getFileVersion(), 9u);
    EXPECT_EQ(made->getOrigPath().str(), u"C:\\out\\app.exe");
    EXPECT_EQ(handed->getParent(), a);

    // Another folder takes the file: it leaves the first as a released file does.
    b->addChild(handed);
    EXPECT_EQ(handed->getParent(), b);
    EXPECT_EQ(made->getParent(), nullptr);
    a->dropReleased();
    EXPECT_EQ(a->getChildCount(), 1);
    EXPECT_EQ(a->getChildName(0), u"other.txt");
    ASSERT_EQ(b->getChildCount(), 1);
    const auto moved = std::static_pointer_cast<FileComponent>(b->getChild(0));
    EXPECT_EQ(moved->getName().str(), u"app.exe");
    EXPECT_EQ(moved->getFlags(), FILE_ENTRY_REGISTER | FILE_ENTRY_MARKED);
    EXPECT_EQ(moved->getOrigPath().str(), u"C:\\out\\app.exe");
    EXPECT_EQ(moved->getFileVersion(), 9u);

    // A released file names no parent and goes at the next drop; a cleared folder's entries keep
    // their fields and name no parent.
    b->release(*moved);
    EXPECT_EQ(handed->getParent(), nullptr);
    EXPECT_EQ(b->getChildCount(), 1) << "until the drop";
    b->dropReleased();
    EXPECT_EQ(b->getChildCount(), 0);
    const auto kept = a->getChild(0);
    a->clear();
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getName().str(), u"other.txt");
}

TEST(FileStore, AFileOfAKindOfItsOwnStaysItsObject)
{
    const auto folder = FileList::create(u"f");
    const auto tagged = std::make_shared<TaggedFile>();
    folder->addFile(u"plain", 0);
    folder->addChild(tagged);
    folder->addChild(FileList::create(u"sub"));
    ASSERT_EQ(folder->getChildCount(), 3);
    EXPECT_EQ(folder->getChild(1), tagged);
    EXPECT_EQ(tagged->getParent(), folder);
    EXPECT_EQ(folder->findChild(u"tagged"), 1);
    EXPECT_EQ(folder->findChild(u"sub"), 2);
    folder->release(*tagged);
    folder->dropReleased();
    ASSERT_EQ(folder->getChildCount(), 2);
    EXPECT_EQ(folder->getChildName(0), u"plain");
    EXPECT_EQ(folder->getChildName(1), u"sub");
    EXPECT_FALSE(folder->getChild(1)->isFile());
}

// A record of the files written takes their names from the folder they were written from: the
// names read back after that folder has gone, a name given anew is the record's own, and a file
// of a third store, whose texts are not shared, is named by a copy.
TEST(FileStore, AFileNamedAsAnotherStoresFileSharesItsNameAndOutlivesIt)
{
    auto record = FileList::create(CString(u"record"));
    std::vector<std::u16string> names;
    {
        auto source = FileList::create(CString(u"source"));
        auto other = FileList::create(CString(u"other"));
        for (size_t i = 0; i < 704; ++i) {
            names.push_back(nameOf(i));
            source->addFile(names.back(), 0);
        }
        other->addFile(u"elsewhere.dat", 0);
        for (int i = 0; i < source->getChildCount(); ++i) {
            const auto file = std::static_pointer_cast<FileComponent>(source->getChild(i));
            record->addFile(names[static_cast<size_t>(i)], FILE_ENTRY_REGISTER, file.get());
        }
        // Not its name: copied as given.
        record->addFile(u"given.dat", 0, std::static_pointer_cast<FileComponent>(source->getChild(3)).get());
        record->addFile(u"elsewhere.dat", 0, std::static_pointer_cast<FileComponent>(other->getChild(0)).get());
        // A file held by its own entry, in no store yet.
        const auto loose = FileComponent::create(CString(u"loose.dat"));
        record->addFile(u"loose.dat", 0, loose.get());
        // A record of the record shares the same texts.
        auto copy = FileList::create(CString(u"copy"));
        copy->addFile(names[5], 0, std::static_pointer_cast<FileComponent>(record->getChild(5)).get());
        EXPECT_TRUE(copy->childNameIs(0, names[5]));
    }
    names.insert(names.end(), {u"given.dat", u"elsewhere.dat", u"loose.dat"});
    ASSERT_EQ(record->getChildCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(record->getChildName(static_cast<int>(i)), names[i]) << i;
        EXPECT_TRUE(record->childNameIs(static_cast<int>(i), names[i])) << i;
    }
    EXPECT_EQ(record->getChild(1)->getFlags(), static_cast<std::uint32_t>(FILE_ENTRY_REGISTER));

    // A shared name given anew, with a source path that ends in it.
    const auto file = std::static_pointer_cast<FileComponent>(record->getChild(20));
    file->setOrigPath(CString(u"\\src\\") + CString(names[20]));
    file->setName(CString(u"renamed.dat"));
    EXPECT_EQ(record->getChildName(20), u"renamed.dat");
    EXPECT_EQ(file->getOrigPath(), CString(u"\\src\\") + CString(names[20]));
    EXPECT_EQ(record->getChildName(21), names[21]);
}
