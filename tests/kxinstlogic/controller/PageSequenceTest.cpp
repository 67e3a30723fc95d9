// The page lists of the wizard modes, the custom pages placed in them, and moving through a list
// around the current position.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/instlogic/controller/PageSequence.h"

namespace {

// The conditions a case varies, named with designated initializers. The defaults describe a device
// run with nothing optional, so a case states only what differs.
struct RunFacts {
    bool useConfig = false;
    bool updateNewVersion = false;
    bool eula = false;
    bool eulaAccepted = false;
    bool choosable = false;
    bool newer = false;
    // Handed out as the installed version's order. With -1 the newer installer page, 3, stays out
    // of the list even when newer is set.
    int versionOrder = 0;
    bool redistributables = false;
    bool desktop = false;
    const char16_t* users = u"For Everyone";
    PlatformId installerPlatform = PLATFORM_WM6;
};

// Answers the sequence from the facts and records what the sequence does in return: page switches,
// the all-users choice and the number of redistributable queries.
class FakeSequenceHost : public PageSequenceHost {
public:
    // useConfig, updateNewVersion and users are turned into options and a project property once,
    // here, so changing them in facts later has no effect. The other facts are read at each call,
    // which lets a test change them on a living host.
    explicit FakeSequenceHost(const RunFacts& facts = {}) : facts(facts), project(ProjectInstallData::create())
    {
        if (facts.useConfig)
            options.configMode = CONFIG_MODE_USE;
        if (facts.updateNewVersion)
            options.updateMode = UPDATE_MODE_NEW_VERSION;
        project->getProperties().setValue(ProjectProperty::AskForWhichUsers, facts.users);
    }

    const InstallerOptions& getOptions() const override { return options; }
    const InstallData* getInstallData() const override { return project.get(); }
    bool hasEula() const override { return facts.eula; }
    bool isEulaAlreadyAccepted() const override { return facts.eulaAccepted; }
    bool hasChoosableFeature() const override { return facts.choosable; }
    bool hasNewerInstaller() override { return facts.newer; }
    int getInstalledVersionOrder() const override { return facts.versionOrder; }
    bool hasRedistributablesToInstall() override
    {
        // Counted because the tests also fix when the question may be asked, not just how its
        // answer is used.
        ++redistributableQueries;
        return facts.redistributables;
    }
    bool isDesktopTarget() const override { return facts.desktop; }
    // The bool is stored in an int, so 0 and 1 stay distinct from the untouched -1.
    void setForAllUsers(bool value) override { forAllUsers = value; }
    PlatformId getInstallerPlatformId() const override { return facts.installerPlatform; }
    // Only records the id. An empty list thus proves that the sequence changed its state without
    // asking for a page to be shown.
    void switchPage(int id) override { switches.push_back(id); }

    // modes is a set of the bits that getCustomPageModeBit() returns, so 8 | 1 means change or new
    // installation. The tests then name the page in setCustomPagesSequence() to give it a place.
    void addCustomPage(const char16_t* name, std::uint32_t modes, PlatformMask platforms = PLATFORM_MASK_ALL)
    {
        auto page = std::make_shared<CustomPage>();
        page->setName(name);
        page->setSupportedModes(modes);
        page->setTargetPlatMask(platforms);
        project->addCustomPage(page);
    }

    RunFacts facts;
    InstallerOptions options;
    std::shared_ptr<ProjectInstallData> project;
    int redistributableQueries = 0;
    int forAllUsers = -1;  // -1 untouched
    std::vector<int> switches;
};

}  // namespace

TEST(PageSequence, EachWizardModeListsItsPages)
{
    // pages is compared in order as well as in content: a change lists 4 before 3, a new
    // installation lists 3 before 4. The last two fields hold the expected side effects, -1
    // meaning that the all-users choice was not made.
    struct Case {
        const char* what;
        int mode;
        RunFacts facts;
        std::vector<int> pages;
        int forAllUsers;
        int redistributableQueries;
    } cases[] = {
            {"prerequisites", 1, {}, {1, 2}, -1, 0},
            {"prerequisites, use config", 1, {.useConfig = true}, {2}, -1, 0},
            {"new, device, nothing optional", 2, {}, {1, 2, 4, 7, 11, 12}, -1, 0},
            {"new, device, all optional",
             2,
             {.eula = true, .choosable = true, .newer = true, .redistributables = true},
             {1, 2, 3, 4, 5, 7, 9, 11, 12},
             -1,
             0},
            {"new, newer installer but installed version differs",
             2,
             {.newer = true, .versionOrder = -1},
             {1, 2, 4, 7, 11, 12},
             -1,
             0},
            {"new, desktop, for everyone", 2, {.desktop = true}, {1, 2, 4, 8, 11, 12}, 1, 0},
            {"new, desktop, for the current user",
             2,
             {.desktop = true, .users = u"For Current"},
             {1, 2, 4, 8, 11, 12},
             0,
             0},
            {"new, desktop, ask", 2, {.desktop = true, .users = u"Prompt"}, {1, 2, 4, 6, 8, 11, 12}, -1, 0},
            {"new, use config",
             2,
             {.useConfig = true, .eula = true, .choosable = true, .newer = true},
             {2, 11, 12},
             -1,
             0},
            {"update, licence not yet accepted", 3, {.eula = true}, {2, 4, 5, 11, 12}, -1, 0},
            {"update, licence accepted before", 3, {.eula = true, .eulaAccepted = true}, {2, 4, 11, 12}, -1, 0},
            {"add/remove with licence", 4, {.eula = true, .eulaAccepted = true}, {4, 5, 9, 11, 12}, -1, 0},
            {"add/remove without licence", 4, {}, {4, 9, 11, 12}, -1, 0},
            {"uninstall", 5, {.eula = true, .choosable = true}, {4, 11, 12}, -1, 0},
            {"change, features to choose",
             6,
             {.eula = true, .choosable = true, .newer = true, .redistributables = true},
             {1, 2, 4, 3, 5, 9, 11, 12},
             -1,
             0},
            {"change, redistributables", 6, {.redistributables = true}, {1, 2, 4, 10, 11, 12}, -1, 1},
            {"change, nothing optional", 6, {}, {1, 2, 4, 11, 12}, -1, 1},
            {"change, use config", 6, {.useConfig = true, .redistributables = true}, {2, 11, 12}, -1, 0},
            {"change of a device installation, desktop",
             7,
             {.eula = true, .choosable = true, .desktop = true, .users = u"Prompt"},
             {1, 2, 4, 5, 8, 9, 11, 12},
             -1,
             0},
            {"change of a device installation, device", 7, {}, {1, 2, 4, 7, 11, 12}, -1, 1},
            {"change of a device installation, use config", 7, {.useConfig = true}, {2, 11, 12}, -1, 0},
            {"newer installer from update_mode newversion", 8, {.updateNewVersion = true}, {2, 11, 12}, -1, 0},
            {"newer installer", 8, {}, {3, 11, 12}, -1, 0},
            {"repair of a broken installation", 9, {.redistributables = true}, {2, 4, 10, 11, 12}, -1, 1},
            {"repair", 10, {.choosable = true}, {2, 4, 11, 12}, -1, 1},
            {"full backup", 11, {.eula = true}, {11, 12}, -1, 0},
            {"unknown mode", 12, {.eula = true}, {}, -1, 0},
            {"negative mode", -3, {}, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, so the query count starts at 0 and forAllUsers at -1.
        FakeSequenceHost host(c.facts);
        PageSequence sequence(host);
        sequence.setWizardMode(c.mode);
        EXPECT_EQ(sequence.getPages(), c.pages);
        EXPECT_EQ(sequence.getWizardMode(), c.mode);
        // A fresh sequence starts on the first page of its list.
        EXPECT_EQ(sequence.getPosition(), 0u);
        EXPECT_EQ(host.forAllUsers, c.forAllUsers);
        // Redistributables are not asked about in every mode: a new installation never asks, and a
        // change asks only when there is no feature to choose, which is why the full change case
        // expects 0 and the plain one 1.
        EXPECT_EQ(host.redistributableQueries, c.redistributableQueries);
        // Setting the mode builds the list but shows nothing.
        EXPECT_TRUE(host.switches.empty());
    }
}

TEST(PageSequence, PlacesCustomPagesByAnchorModeAndPlatform)
{
    FakeSequenceHost host({.eula = true, .choosable = true, .newer = true, .desktop = true});
    host.addCustomPage(u"Port", 8);
    host.addCustomPage(u"Serial", 8 | 1);
    host.addCustomPage(u"NewOnly", 1);
    // Carries the change bit like Port, but only for Win32, so the change case on WM6 must leave
    // it out.
    host.addCustomPage(u"Desk", 8, platformMaskFromId(PLATFORM_WIN32));
    host.addCustomPage(u"Last", 8);
    // Each bracketed anchor is followed by names split by commas and closed by a semicolon. "port"
    // must find the page Port despite its case, and "Missing" matches no page and must use up no
    // id.
    host.project->setCustomPagesSequence(
            u"[Welcome page]port,Missing,Serial,NewOnly;[Destination page]Desk;[End install page]Last;");

    struct Case {
        const char* what;
        int mode;
        PlatformId platform;
        // Ids count up from 13 over the pages really placed. In the WM6 change, Port and Serial
        // take 13 and 14, NewOnly fails on mode and Desk on platform, so Last gets 15; on Win32
        // Desk takes 15 and Last moves to 16.
        std::vector<int> pages;
        std::vector<const char16_t*> names;  // of ids 13, 14, ...
    } cases[] = {
            // After the welcome page, before the first standard page that follows it.
            {"change on a device",
             6,
             PLATFORM_WM6,
             {1, 2, 4, 3, 13, 14, 5, 9, 11, 12, 15},
             {u"Port", u"Serial", u"Last"}},
            {"change of a device installation on a desktop",
             7,
             PLATFORM_WIN32,
             {1, 2, 4, 3, 13, 14, 5, 8, 15, 9, 11, 12, 16},
             {u"Port", u"Serial", u"Desk", u"Last"}},
            {"new installation", 2, PLATFORM_WM6, {1, 2, 3, 4, 13, 14, 5, 8, 9, 11, 12}, {u"Serial", u"NewOnly"}},
            {"full backup takes none", 11, PLATFORM_WM6, {11, 12}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host is shared by the cases, and its platform is read when the list is built, so it
        // has to be set before setWizardMode().
        host.facts.installerPlatform = c.platform;
        PageSequence sequence(host);
        sequence.setWizardMode(c.mode);
        EXPECT_EQ(sequence.getPages(), c.pages);
        for (size_t i = 0; i < c.names.size(); ++i) {
            const auto page = sequence.getCustomPage(PAGE_CUSTOM_FIRST + static_cast<int>(i));
            ASSERT_TRUE(page);
            EXPECT_EQ(page->getName(), c.names[i]);
        }
        // The id after the last placed page has no page behind it, which shows that skipped names
        // left no gap or extra entry. A standard page's id gives none either.
        EXPECT_FALSE(sequence.getCustomPage(PAGE_CUSTOM_FIRST + static_cast<int>(c.names.size())));
        EXPECT_FALSE(sequence.getCustomPage(PAGE_WELCOME));
    }
}

TEST(PageSequence, PlacesAtMostTenCustomPages)
{
    FakeSequenceHost host;
    CString sequenceText = u"[Welcome page]";
    // Makes Page0 to Page10, one more than the ids 13 to 22 can hold.
    for (int i = 0; i < 11; ++i) {
        CString name;
        name.Format(u"Page%d", i);
        // Bit 2 is the one for uninstall, the mode set below.
        host.addCustomPage(name, 2);
        sequenceText += name + u",";
    }
    // Names Page0 a second time under another anchor; the expected list has no further entry for
    // it after page 11.
    host.project->setCustomPagesSequence(sequenceText + u";[Installation page]Page0;");
    PageSequence sequence(host);
    sequence.setWizardMode(WIZARD_MODE_UNINSTALL);
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {4, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 11, 12}));
    // The tenth page, Page9, holds the last id, and Page10 is dropped.
    EXPECT_EQ(sequence.getCustomPage(22)->getName(), u"Page9");
}

TEST(PageSequence, MovesAroundTheCurrentPage)
{
    FakeSequenceHost host;
    PageSequence sequence(host);
    // Before a mode is set the list is empty: both ids are PAGE_NONE, and moving either way must
    // do nothing.
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_NONE);
    EXPECT_EQ(sequence.getNextPageId(), PAGE_NONE);
    sequence.next();
    sequence.previous();
    EXPECT_TRUE(host.switches.empty());

    sequence.setWizardMode(WIZARD_MODE_UNINSTALL);  // 4, 11, 12
    // Already on the first page, so no switch is asked for.
    sequence.previous();
    EXPECT_TRUE(host.switches.empty());
    // Looks ahead without moving; next() below is what goes to 11.
    EXPECT_EQ(sequence.getNextPageId(), 11);
    sequence.next();
    sequence.next();
    sequence.next();  // already on the last page
    EXPECT_EQ(host.switches, (std::vector<int> {11, 12}));
    EXPECT_EQ(sequence.getCurrentPageId(), 12);
    // On the last page the next page is the page itself, not PAGE_NONE.
    EXPECT_EQ(sequence.getNextPageId(), 12);

    // A page that is not in the list is ignored, so the switches below gain only the 4.
    sequence.jumpTo(9);  // not listed
    sequence.jumpTo(4);
    EXPECT_EQ(host.switches, (std::vector<int> {11, 12, 4}));
    sequence.previous();
    EXPECT_EQ(host.switches.size(), 3u);

    sequence.insertPage(10);  // right after the current page
    sequence.insertPage(11);  // listed already
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {4, 10, 11, 12}));
    sequence.jumpTo(11);
    // In 4, 10, 11, 12 the current position is 2. It has to drop to 1 with the removal, or the
    // current page would silently become 12.
    sequence.removePage(10);  // before the current page: still on 11
    EXPECT_EQ(sequence.getCurrentPageId(), 11);
    // Page 7 is not listed, so nothing changes.
    sequence.removePage(7);
    EXPECT_EQ(sequence.getCurrentPageId(), 11);
    sequence.removePage(12);  // after it
    EXPECT_EQ(sequence.getCurrentPageId(), 11);
    // The list is 4, 11 with position 1. Removing 11 leaves one entry, so the position is pulled
    // back to 0.
    sequence.removePage(11);  // the current page, the last one: back within the list
    EXPECT_EQ(sequence.getCurrentPageId(), 4);
    // Removing the only page empties the list; the position stays at 0 and the current page
    // becomes PAGE_NONE.
    sequence.removePage(4);
    EXPECT_EQ(sequence.getPosition(), 0u);
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_NONE);
    // Inserting into an empty list has no current page to follow, so the page becomes the only
    // entry.
    sequence.insertPage(12);
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {12}));
    // The last 11 comes from jumpTo(). Removals and insertions ask for no switch, even where they
    // changed the current page.
    EXPECT_EQ(host.switches, (std::vector<int> {11, 12, 4, 11}));

    // Replaces the whole list by one page and asks for a switch to it, but keeps the wizard mode.
    sequence.resetTo(PAGE_PREREQUISITES);
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {2}));
    EXPECT_EQ(sequence.getWizardMode(), WIZARD_MODE_UNINSTALL);
    EXPECT_EQ(host.switches.back(), 2);

    // Removing the current page leaves the position where it is: the page after it is current.
    sequence.insertPage(4);
    // Each insertion goes right after the current page 2, so the page inserted last stands first:
    // 11 before 4.
    sequence.insertPage(11);
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {2, 11, 4}));
    sequence.jumpTo(11);
    // Position 1 is kept, and in the remaining 2, 4 it now means page 4.
    sequence.removePage(11);
    EXPECT_EQ(sequence.getCurrentPageId(), 4);
}

TEST(PageSequence, ModeChangeFollowsTheCurrentPageWithoutSwitching)
{
    FakeSequenceHost host({.eula = true});
    // Supports change (8) as well as update and add/remove (4), so it survives the move from
    // change to add/remove below but not the one to uninstall.
    host.addCustomPage(u"Port", 8 | 4);
    host.project->setCustomPagesSequence(u"[Welcome page]Port;");
    PageSequence sequence(host);
    sequence.resetTo(PAGE_PREREQUISITES);
    // Page 2 was at position 0 after resetTo(). In the new list 1, 2 it is at 1, and the position
    // follows the page.
    sequence.setWizardMode(WIZARD_MODE_PREREQUISITES);  // 1, 2
    EXPECT_EQ(sequence.getPosition(), 1u);
    sequence.setWizardMode(WIZARD_MODE_CHANGE);  // 1, 2, 4, 13, 5, 11, 12
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_PREREQUISITES);
    sequence.jumpTo(PAGE_LICENSE);
    // The licence page moves from position 4 in the change list to position 2 here.
    sequence.setWizardMode(WIZARD_MODE_ADD_REMOVE);  // 4, 13, 5, 9, 11, 12
    EXPECT_EQ(sequence.getPosition(), 2u);
    EXPECT_EQ(sequence.getCurrentPageId(), PAGE_LICENSE);
    ASSERT_TRUE(sequence.getCustomPage(13));

    // The same mode again keeps everything, even when the conditions have changed.
    host.facts.eula = false;
    sequence.setWizardMode(WIZARD_MODE_ADD_REMOVE);
    EXPECT_EQ(sequence.getPages(), (std::vector<int> {4, 13, 5, 9, 11, 12}));
    EXPECT_TRUE(sequence.getCustomPage(13));

    sequence.setWizardMode(WIZARD_MODE_UNINSTALL);  // no licence page: back to the first page
    EXPECT_EQ(sequence.getPosition(), 0u);
    // The custom pages belong to the list in force, so id 13 is unknown once uninstall has placed
    // none.
    EXPECT_FALSE(sequence.getCustomPage(13));
    // Only resetTo() and jumpTo() caused switches. None of the mode changes did, not even the last
    // one, which made another page current.
    EXPECT_EQ(host.switches, (std::vector<int> {2, 5}));
}

TEST(PageSequence, StepText)
{
    // The number in the text is the page's position counted from 0. A new installation lists 1, 2,
    // 4, 7, 11, 12, so page 4 is step 2 and page 12 step 5, shown with the last position as the
    // total: "2/5" and "5/5". Uninstall and repair show the number alone. Pages 1 and 2 have no
    // text, nor does any page tried in mode 8.
    struct Case {
        int mode;
        int page;
        const char16_t* text;
    } cases[] = {
            {2, 1, u""},   {2, 2, u""}, {2, 4, u"2/5"}, {2, 12, u"5/5"}, {5, 4, u"0"},
            {5, 12, u"2"}, {8, 3, u""}, {8, 12, u""},   {9, 2, u""},     {9, 4, u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", page " << c.page);
        FakeSequenceHost host;
        PageSequence sequence(host);
        sequence.setWizardMode(c.mode);
        // Every page in the table is in its mode's list with the default facts. This matters
        // because jumpTo() ignores others, and the text would then be that of the first page.
        sequence.jumpTo(c.page);
        EXPECT_EQ(sequence.getStepText(), c.text);
    }
}

TEST(WizardPages, NamesAndModeBits)
{
    // Both destination pages answer to one name, the kind of text that the bracketed anchors of a
    // custom page sequence use.
    EXPECT_EQ(getPageName(PAGE_DEVICE_DESTINATION), getPageName(PAGE_DESTINATION));
    EXPECT_EQ(getPageName(PAGE_END), u"End install page");
    // 22 is the last custom id, so 23 and 0 lie just outside the known pages and have an empty
    // name.
    EXPECT_EQ(getPageName(22), u"Custom page");
    EXPECT_EQ(getPageName(0), u"");
    EXPECT_EQ(getPageName(23), u"");
    // Indexed by wizard mode. Related modes share a bit, such as 8 for modes 6 and 7, and a 0
    // means that the mode takes no custom pages, as with full backup, 11.
    const std::uint32_t bits[] = {0, 0, 1, 4, 4, 2, 8, 8, 16, 32, 32, 0, 0};
    for (int mode = 0; mode <= 12; ++mode)
        EXPECT_EQ(getCustomPageModeBit(mode), bits[mode]) << mode;
}
