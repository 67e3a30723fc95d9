/*
 * Checks how the module, log and files folders are derived from a program path, and how setters
 * and resets change them. The first two tests build their own AppFolders, while the last one reads
 * the shared instance for the running test program.
 */
#include <gtest/gtest.h>

#include "zellibs/zelutils/fs/AppFolders.h"

TEST(AppFoldersTest, FoldersComeFromTheProgramPath)
{
    // The log and files folders start out as the module folder. The module path joins folder and
    // file name with a slash, whatever separator the program path used. A program in the root has
    // an empty folder but keeps a path, while a bare name without a separator gives an empty path.
    struct Case {
        const char16_t* program;
        const char16_t* folder;
        const char16_t* path;
    } cases[] = {
            {u"\\Program Files\\Setup\\setup.exe", u"\\Program Files\\Setup", u"\\Program Files\\Setup/setup.exe"},
            {u"/Storage Card/setup.exe", u"/Storage Card", u"/Storage Card/setup.exe"},
            {u"\\setup.exe", u"", u"/setup.exe"},
            {u"setup.exe", u"", u""},
            {u"", u"", u""},
    };
    for (const Case& c : cases) {
        AppFolders folders(c.program);
        EXPECT_EQ(folders.getModuleFolder(), CString(c.folder));
        EXPECT_EQ(folders.getModulePath(), CString(c.path));
        EXPECT_EQ(folders.getLogFolder(), CString(c.folder));
        EXPECT_EQ(folders.getFilesFolder(), CString(c.folder));
    }
}

TEST(AppFoldersTest, SettersChangeTheFolderOrItsDefault)
{
    AppFolders folders(u"\\Program Files\\Setup\\setup.exe");
    // With 0 as second argument the current folder changes. With 1 only the default does, and it
    // shows after the next reset.
    folders.setFilesFolder(u"\\My Documents", 0);
    EXPECT_EQ(folders.getFilesFolder(), CString(u"\\My Documents"));
    folders.resetFilesFolder();
    EXPECT_EQ(folders.getFilesFolder(), CString(u"\\Program Files\\Setup"));
    folders.setFilesFolder(u"\\Default Docs", 1);
    EXPECT_EQ(folders.getFilesFolder(), CString(u"\\Program Files\\Setup"));
    folders.resetFilesFolder();
    EXPECT_EQ(folders.getFilesFolder(), CString(u"\\Default Docs"));

    folders.setLogFolder(u"\\logs", 1);
    EXPECT_EQ(folders.getLogFolder(), CString(u"\\Program Files\\Setup"));
    folders.setLogFolder(u"\\logs", 0);
    EXPECT_EQ(folders.getLogFolder(), CString(u"\\logs"));

    folders.setModuleFolder(u"\\Other", 0);
    EXPECT_EQ(folders.getModuleFolder(), CString(u"\\Other"));
    // The module path follows the new folder and keeps the program's file name.
    EXPECT_EQ(folders.getModulePath(), CString(u"\\Other/setup.exe"));
}

TEST(AppFoldersTest, TheRunningProgramIsSeenOnTheDevice)
{
    const CString path = AppFolders::instance().getModulePath();
    EXPECT_EQ(path, CString(u"\\Host/zelutils_tests"));
    EXPECT_EQ(AppFolders::instance().getModuleFolder(), CString(u"\\Host"));
}
