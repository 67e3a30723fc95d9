/*
 * Exercises the tree of folders and files that makes up a feature's content. Small helpers build
 * trees by name, and the tests then check structure, cloning, sorting and the paths derived from
 * the parent links. Folders and files share one interface, so tree code can treat an entry alike
 * until it needs children. Visitors get one entry per accept call and must walk the children
 * themselves, which RecordingVisitor does on request.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/FolderVisitor.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Makes a folder and hangs it below the parent; a null parent makes it the root of a tree of its
// own.
std::shared_ptr<FileList> folder(const std::shared_ptr<FileList>& parent, const char16_t* name)
{
    auto entry = FileList::create(name);
    if (parent)
        parent->addChild(entry);
    return entry;
}

// Unlike the folder helper this one needs a parent, which it uses without a null check.
std::shared_ptr<FileComponent> file(const std::shared_ptr<FileList>& parent, const char16_t* name)
{
    auto entry = FileComponent::create(name);
    parent->addChild(entry);
    return entry;
}

// Gives the direct children only, in their stored order, so that one comparison checks both the
// names and the order.
std::vector<std::string> childNames(const FileEntryBase& entry)
{
    std::vector<std::string> names;
    for (int i = 0; i < entry.getChildCount(); ++i)
        names.push_back(toUtf8(entry.getChild(i)->getName()));
    return names;
}

// Records what it is handed, and walks the folders itself.
class RecordingVisitor : public FolderVisitor {
public:
    void visitFile(FileComponent& entry) override { seen.push_back("file " + toUtf8(entry.getName())); }
    // The folder is recorded before its children, so it comes ahead of its contents in the list.
    // Calling accept on a child leads back here for a folder and to visitFile for a file, which is
    // what carries the walk down the tree.
    void visitFolder(FileList& entry) override
    {
        seen.push_back("folder " + toUtf8(entry.getName()));
        if (walk) {
            for (int i = 0; i < entry.getChildCount(); ++i)
                entry.getChild(i)->accept(*this);
        }
    }
    std::vector<std::string> seen;
    // Off by default, so that a test can see what accept does by itself.
    bool walk = false;
};

}  // namespace

// On a file the operations that need children throw, while getChildCount gives 0 and sort does
// nothing. A loop over the child count can therefore run on any entry without asking isFile first.
TEST(ContentTrees, FoldersHoldEntriesAndFilesHoldNothing)
{
    auto root = folder(nullptr, u"");
    auto target = folder(root, u"<TARGETDIR>");
    auto bin = folder(target, u"Bin");
    auto dll = file(bin, u"a.dll");
    EXPECT_EQ(dll->getParent(), bin);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_FALSE(bin->isFile());
    EXPECT_TRUE(dll->isFile());
    EXPECT_EQ(target->findChild(u"Bin"), 0);
    EXPECT_EQ(target->findChild(u"bin"), -1) << "names are exact";
    // A folder ignores a null child without an error, and the count stays at 1.
    target->addChild(nullptr);
    EXPECT_EQ(target->getChildCount(), 1);

    EXPECT_EQ(dll->getChildCount(), 0);
    EXPECT_THROW(dll->getChild(0), std::exception);
    EXPECT_THROW(dll->addChild(FileComponent::create(u"x")), std::exception);
    EXPECT_THROW(dll->findChild(u"x"), std::exception);
    // A file throws here whatever the argument is, even for null.
    EXPECT_THROW(dll->removeChild(nullptr), std::exception);
    EXPECT_THROW(dll->clear(), std::exception);
    EXPECT_NO_THROW(dll->sort());
    // The folder holds one child, so 0 is the only valid index; both neighbours must throw.
    EXPECT_THROW(bin->getChild(1), std::exception);
    EXPECT_THROW(bin->getChild(-1), std::exception);

    bin->removeChild(FileComponent::create(u"a.dll"));
    EXPECT_EQ(bin->getChildCount(), 1) << "only that very object is removed";
    bin->removeChild(dll);
    EXPECT_EQ(bin->getChildCount(), 0);
    target->clear();
    EXPECT_EQ(target->getChildCount(), 0);

    dll->setFlags(FILE_ENTRY_REGISTER);
    // The mark is one bit of the flags, and setMarked leaves the others alone. Since setFlags
    // replaces the whole value, calling it on a marked entry without that bit would clear the
    // mark.
    dll->setMarked(true);
    EXPECT_EQ(dll->getFlags(), FILE_ENTRY_REGISTER | FILE_ENTRY_MARKED);
    dll->setMarked(false);
    EXPECT_EQ(dll->getFlags(), FILE_ENTRY_REGISTER);

    RecordingVisitor visitor;
    // The root has an empty name, hence the bare "folder " in the list. The file was taken out of
    // its folder above and can still be visited.
    root->accept(visitor);
    dll->accept(visitor);
    EXPECT_EQ(visitor.seen, (std::vector<std::string> {"folder ", "file a.dll"})) << "accept does not recurse";
}

TEST(ContentTrees, ClonesAreDeepAndDetached)
{
    auto root = folder(nullptr, u"");
    auto target = folder(root, u"<TARGETDIR>");
    target->setFlags(4);
    target->setLastWriteTime(0x01D0000000000000ull);
    // Passing true makes the attributes if the folder has none yet. The folder keeps them, so the
    // pointer must not be used after getAttributes(false) has dropped them.
    DynamicFolderAttributes* attributes = target->getAttributes(true);
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(*attributes, DynamicFolderAttributes {}) << "made with the defaults";
    EXPECT_TRUE(attributes->includeSubFolders);
    EXPECT_TRUE(attributes->includeAllFiles);
    EXPECT_FALSE(attributes->selfRegister);
    attributes->sourceFolder = u"C:\\build\\out";
    attributes->filterExclude = u"*.pdb";
    auto exe = file(target, u"app.exe");
    exe->setOrigPath(u"C:\\build\\out\\app.exe");
    // Each 16-bit group has a different value, so a copy that loses or swaps a half would be
    // noticed.
    exe->setFileVersion(0x0001000200030004ull);
    exe->setFlags(FILE_ENTRY_REGISTER);
    exe->setLastWriteTime(77);
    folder(target, u"Sub");

    auto copy = std::static_pointer_cast<FileList>(target->clone());
    // The original sits below a root, but its clone starts a tree of its own. Only the entries
    // inside the clone get a parent, namely their copied folder.
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getName().str(), u"<TARGETDIR>");
    EXPECT_EQ(copy->getFlags(), 4u);
    EXPECT_EQ(copy->getLastWriteTime(), 0x01D0000000000000ull);
    ASSERT_NE(copy->findAttributes(), nullptr);
    EXPECT_EQ(*copy->findAttributes(), *attributes);
    EXPECT_NE(copy->findAttributes(), attributes);
    EXPECT_EQ(childNames(*copy), (std::vector<std::string> {"app.exe", "Sub"}));
    // The cast is not checked. It relies on the clone keeping the child order, in which the file
    // comes before the folder "Sub".
    auto exeCopy = std::static_pointer_cast<FileComponent>(copy->getChild(0));
    EXPECT_NE(exeCopy, exe);
    EXPECT_EQ(exeCopy->getParent(), copy);
    EXPECT_EQ(exeCopy->getOrigPath().str(), u"C:\\build\\out\\app.exe");
    EXPECT_EQ(exeCopy->getFileVersion(), 0x0001000200030004ull);
    EXPECT_EQ(exeCopy->getFlags(), FILE_ENTRY_REGISTER);
    EXPECT_EQ(exeCopy->getLastWriteTime(), 77u);

    // Without the create flag the attributes are dropped.
    EXPECT_EQ(target->getAttributes(false), nullptr);
    // Looking with findAttributes does not create anything, so it can tell whether a folder has
    // attributes at all.
    EXPECT_EQ(target->findAttributes(), nullptr);
    EXPECT_NE(copy->findAttributes(), nullptr);
}

// One call on the root also sorts the folders below it. In the folder "A" a comparison by
// character code would put Z.dll before x.dll, as capitals have the lower codes.
TEST(ContentTrees, SortPutsFoldersFirstThroughTheWholeTree)
{
    auto root = folder(nullptr, u"");
    file(root, u"b.txt");
    auto upper = folder(root, u"A");
    file(root, u"a.txt");
    folder(root, u"c");
    file(upper, u"Z.dll");
    folder(upper, u"y");
    file(upper, u"x.dll");
    root->sort();
    EXPECT_EQ(childNames(*root), (std::vector<std::string> {"A", "c", "a.txt", "b.txt"}));
    EXPECT_EQ(childNames(*upper), (std::vector<std::string> {"y", "x.dll", "Z.dll"})) << "without regard to case";

    RecordingVisitor walker;
    walker.walk = true;
    root->accept(walker);
    // The root, its four entries and the three entries in "A" make eight.
    EXPECT_EQ(walker.seen.size(), 8u);
}

// The unnamed root adds nothing to a path, not even a slash. Splitting makes the topmost named
// entry the token and the rest the relative path, so a file directly below the root becomes a
// token itself.
TEST(ContentTrees, ItemPaths)
{
    auto root = folder(nullptr, u"");
    auto target = folder(root, u"<TARGETDIR>");
    auto bin = folder(target, u"bin");
    auto dll = file(bin, u"a.dll");
    auto top = file(root, u"loose.txt");
    auto detached = FileComponent::create(u"alone.txt");

    EXPECT_EQ(getItemPath(*dll).str(), u"<TARGETDIR>/bin/a.dll");
    EXPECT_EQ(getItemPath(*target).str(), u"<TARGETDIR>");
    EXPECT_EQ(getItemPath(*detached).str(), u"alone.txt");

    // The bar marks where the path was split; an empty relative part shows as a bar at the end.
    const auto split = [](const FileEntryBase& entry) {
        const auto [token, relative] = splitItemPath(entry);
        return toUtf8(token) + "|" + toUtf8(relative);
    };
    EXPECT_EQ(split(*dll), "<TARGETDIR>|bin/a.dll");
    EXPECT_EQ(split(*bin), "<TARGETDIR>|bin");
    EXPECT_EQ(split(*target), "<TARGETDIR>|");
    EXPECT_EQ(split(*top), "loose.txt|");
    // Without a parent there is no topmost entry to serve as token, so the split falls back to
    // <TARGETDIR> and the entry's own name does not appear in it, although getItemPath still gives
    // that name.
    EXPECT_EQ(split(*detached), "<TARGETDIR>|");
    EXPECT_EQ(split(*root), "<TARGETDIR>|");
}
