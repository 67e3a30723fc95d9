// Paths of package items and actions resolved through a path context: the folder token, the base
// folder standing for the installation folder, and the empty text of a path that cannot be made.
// Joined pieces keep their "/": the platform takes both separators.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kxcore/DeviceFixture.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

// Checks how folder tokens and content items become device paths, first on HalPathContext alone
// and then through the InstallerController that owns one. The fixture gives the tests a device, a
// hal and a controller; the tests set a base folder and compare the resolved text, turned to UTF-8
// here so that a failure prints readably. The last test leaves paths aside and checks how the
// controller's restore result changes over successive marks.
std::string utf8(const CString& text)
{
    return platform::utf16ToUtf8Lossy(text.str());
}

// Members are built in the order they are declared, so the hal must stay above the controller that
// takes it for both of its sides.
class HalPathContextTest : public ::testing::Test {
protected:
    DeviceFixture device;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    InstallerController controller {hal, hal};
};

}  // namespace

TEST(HalPathContextSplit, SplitsAtTheFirstSlash)
{
    // Only "/" splits. With a backslash or an empty path the call returns false and must leave
    // both outputs alone, which the preset "keep" shows. "/a" does split, into an empty token and
    // "a".
    struct Case {
        const char16_t* path;
        bool split;
        const char* token;
        const char* rest;
    } cases[] = {
            {u"<TARGETDIR>/bin/a.dll", true, "<TARGETDIR>", "bin/a.dll"},
            {u"<TARGETDIR>/", true, "<TARGETDIR>", ""},
            {u"/a", true, "", "a"},
            {u"<WINDOWS>\\a.dll", false, "keep", "keep"},
            {u"", false, "keep", "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        CString token = u"keep";
        CString rest = u"keep";
        EXPECT_EQ(HalPathContext::splitFolderToken(c.path, token, rest), c.split);
        EXPECT_EQ(utf8(token), c.token);
        EXPECT_EQ(utf8(rest), c.rest);
    }
}

TEST_F(HalPathContextTest, ResolvesAgainstTheBaseFolder)
{
    HalPathContext context(controller, hal);
    context.setBaseFolder(u"\\Program Files\\App");
    // Both tokens stand for the base folder, and an empty relative part adds no trailing
    // separator. A folder without a token is used as it is. An unknown token has to empty the
    // output, so "stale" must not survive.
    struct Case {
        const char16_t* folder;
        const char16_t* relative;
        const char* expected;
    } cases[] = {
            {u"<TARGETDIR>", u"bin/a.dll", "\\Program Files\\App/bin/a.dll"},
            {u"<INSTALLDIR>", u"", "\\Program Files\\App"},
            {u"\\Temp\\x", u"a.txt", "\\Temp\\x/a.txt"},
            {u"<NOSUCHTOKEN>", u"a.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.folder));
        CString path = u"stale";
        EXPECT_EQ(utf8(context.resolve(path, c.folder, c.relative)), c.expected);
    }
}

TEST_F(HalPathContextTest, ResolvesItemsOfAContentTree)
{
    // An item's path is put together from its parents: "a.dll" in "bin" in "<TARGETDIR>" gives the
    // base folder, "/bin" and "/a.dll". The unnamed root adds nothing.
    auto root = FileList::create();
    auto target = FileList::create(u"<TARGETDIR>");
    auto bin = FileList::create(u"bin");
    auto dll = FileComponent::create(u"a.dll");
    root->addChild(target);
    target->addChild(bin);
    bin->addChild(dll);

    HalPathContext context(controller, hal);
    context.setBaseFolder(u"\\Storage Card\\App");
    CString path;
    EXPECT_EQ(utf8(context.resolveItemPath(path, *dll)), "\\Storage Card\\App/bin/a.dll");
    EXPECT_EQ(utf8(context.resolveItemPath(path, *target)), "\\Storage Card\\App");
}

TEST_F(HalPathContextTest, ControllerSolvesFoldersOnEachSide)
{
    // The base folder set on the controller's own context also drives solveHalFolder, which
    // accepts a backslash after the token although splitFolderToken does not split there.
    controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
    EXPECT_EQ(utf8(controller.solveHalFolder(false, u"<TARGETDIR>\\x.txt")), "\\Program Files\\App\\x.txt");
    EXPECT_EQ(utf8(controller.solveHalFolder(true, u"<UNKNOWN>\\x.txt")), "");
    EXPECT_FALSE(controller.getWorkFolder().IsEmpty());
    EXPECT_TRUE(hal->exists(controller.getWorkFolder(), nullptr)) << "the work folder is made";
    ASSERT_NE(controller.getInstalledLog(), nullptr);
    EXPECT_EQ(controller.getInstalledLog()->getFeatureCount(), 0);
}

TEST_F(HalPathContextTest, RestoreResultKeepsAFailure)
{
    EXPECT_EQ(controller.getRestoreResult(), InstallerController::kRestoreNone);
    // Done replaces none and failed replaces done, but a later done does not replace failed. One
    // bad file therefore decides the result, whatever order the files are restored in.
    controller.markRestoreDone();
    EXPECT_EQ(controller.getRestoreResult(), InstallerController::kRestoreDone);
    controller.markRestoreFailed();
    controller.markRestoreDone();
    EXPECT_EQ(controller.getRestoreResult(), InstallerController::kRestoreFailed) << "a failed file stays reported";
}
