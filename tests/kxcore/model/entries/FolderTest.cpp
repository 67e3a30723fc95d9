/*
 * Checks how a custom action keeps its content tree of folders and files and its list of
 * redistributable names. The tests build a tree through addFile and addChild, or let setSingleFile
 * build it, and then read the result back. The describe helper flattens a tree into one string, so
 * a whole tree is compared at once. A new action already holds one folder, which the tests reach
 * as getFile(0).
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// "<TARGETDIR>/bin/a.dll, <TARGETDIR>/b.txt, <WINDOWS>/c.dll"
std::string describe(const FileEntryBase& folder)
{
    std::string text;
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        // A file or an empty folder ends the walk, the folder with a closing slash. A folder with
        // children shows only through their paths.
        if (child->isFile() || child->getChildCount() == 0)
            text += (text.empty() ? "" : ", ") + toUtf8(getItemPath(*child)) + (child->isFile() ? "" : "/");
        else {
            const std::string inner = describe(*child);
            text += (text.empty() ? "" : ", ") + inner;
        }
    }
    return text;
}

}  // namespace

TEST(Folder, SingleFileReplacesTheWholeTree)
{
    struct Case {
        const char16_t* path;
        const char16_t* fileName;
        // False when no folder name stands before the file, as in "de.lng" and "\de.lng".
        bool result;
        // An empty file name still succeeds and builds the folders, but yields no file.
        bool fileMade;
        const char* tree;
    } cases[] = {
            {u"<TARGETDIR>\\Lang\\de.lng", u"de-DE.lng", true, true, "<TARGETDIR>/Lang/de-DE.lng"},
            {u"<TARGETDIR>/de.lng", u"x.lng", true, true, "<TARGETDIR>/x.lng"},
            {u"<TARGETDIR>\\\\de.lng", u"x.lng", true, true, "<TARGETDIR>//x.lng"},
            {u"<TARGETDIR>\\Lang\\de.lng", u"", true, false, "<TARGETDIR>/Lang/"},
            {u"de.lng", u"x.lng", false, false, ""},
            {u"\\de.lng", u"x.lng", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.path));
        auto action = CustomAction::create();
        // This file must be gone in every row, even where the call fails and leaves an empty tree.
        action->addFile(FileComponent::create(u"old.txt"));
        const auto [ok, file] = action->setSingleFile(c.path, c.fileName);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(file != nullptr, c.fileMade);
        if (file) {
            EXPECT_EQ(file->getName(), c.fileName);
        }
        EXPECT_EQ(describe(*action->getContentTree()), c.tree);
    }
}

TEST(Folder, TopLevelFilesCountsAndRedistNames)
{
    auto action = CustomAction::create();
    auto target = std::static_pointer_cast<FileList>(action->getFile(0));
    auto bin = FileList::create(u"Bin");
    target->addChild(bin);
    bin->addChild(FileComponent::create(u"a.dll"));
    bin->addChild(FileList::create(u"empty"));
    target->addChild(FileComponent::create(u"b.txt"));
    action->addFile(FileComponent::create(u"top.txt"));
    // Only files count, at any depth: a.dll, b.txt and top.txt, but not the folders.
    EXPECT_EQ(action->countFilesRecursive(), 3);
    EXPECT_EQ(action->findFile(u"top.txt"), 1);
    EXPECT_EQ(action->findFile(u"TOP.txt"), -1) << "exact";
    EXPECT_THROW(action->getFile(2), std::exception);
    // Clearing also removes the folder the action started with.
    action->clearFiles();
    EXPECT_EQ(action->getFileCount(), 0);
    EXPECT_EQ(action->countFilesRecursive(), 0);

    // Empty names and exact repeats are dropped, while "VC" stays because the comparison respects
    // case.
    for (const char16_t* name : {u"vc", u"", u"net", u"vc", u"VC"})
        action->addRequiredRedist(name);
    ASSERT_EQ(action->getRequiredRedistCount(), 3);
    EXPECT_EQ(action->getRequiredRedist(0), u"vc");
    EXPECT_EQ(action->getRequiredRedist(1), u"net");
    EXPECT_EQ(action->getRequiredRedist(2), u"VC");
}

TEST(Folder, CopyFromTakesFieldsTreeAndRedistNames)
{
    auto source = CustomAction::create();
    source->setName(u"Unpack");
    source->setDigest(u"AB");
    source->setRequiredSpace(10);
    source->addRequiredRedist(u"vc");
    std::static_pointer_cast<FileList>(source->getFile(0))->addChild(FileComponent::create(u"a.exe"));
    auto target = CustomAction::create();
    // The old name and the extra folder must not survive the copy.
    target->addRequiredRedist(u"old");
    target->addFile(FileList::create(u"<WINDOWS>"));
    target->copyFrom(*source);
    // Copying an action onto itself must leave its fields, tree and names as they were.
    target->copyFrom(*target);
    EXPECT_EQ(target->getName(), u"Unpack");
    EXPECT_EQ(target->getDigest(), u"AB");
    EXPECT_EQ(target->getRequiredSpace(), 10u);
    EXPECT_EQ(describe(*target->getContentTree()), "<TARGETDIR>/a.exe");
    // The tree is copied node by node, so the two actions share no folder object.
    EXPECT_NE(target->getFile(0), source->getFile(0));
    ASSERT_EQ(target->getRequiredRedistCount(), 1);
    EXPECT_EQ(target->getRequiredRedist(0), u"vc");
}
