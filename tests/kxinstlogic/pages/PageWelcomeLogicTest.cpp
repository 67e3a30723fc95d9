// The welcome page logic on an emulated device: what it offers for the installed state the
// controller found, the user's choice turned into the run's wizard mode, the list of missing
// files, and the check of a full backup chosen for restoring.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "kxinstlogic/pages/PageTestSupport.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"
#include "source/kx/instlogic/sevenzip/SevenZipWriter.h"

namespace {

// The welcome logic the page switch makes for the run's current wizard mode.
PageWelcomeLogic& switchToWelcome(InstallerController& controller)
{
    controller.switchPage(PAGE_WELCOME);
    auto* page = dynamic_cast<PageWelcomeLogic*>(controller.getCurrentPage());
    EXPECT_NE(page, nullptr);
    return *page;
}

// Splits at CR LF and always adds the rest after the last break. "a\r\nb" gives two lines, a text
// without a break gives one, and an empty text gives one empty line. A break at the very end would
// yield an extra empty line, which the line count in the missing files test would catch.
std::vector<std::u16string> splitLines(const CString& text)
{
    std::vector<std::u16string> lines;
    const std::u16string& all = text.str();
    size_t start = 0;
    for (size_t end = all.find(u"\r\n"); end != std::u16string::npos; end = all.find(u"\r\n", start)) {
        lines.push_back(all.substr(start, end - start));
        // Steps over both characters of the break; the next search begins there, so two breaks in
        // a row give an empty line between them.
        start = end + 2;
    }
    lines.push_back(all.substr(start));
    return lines;
}

}  // namespace

// Takes the controller through the steps of a real start: installed log, initialisation, wizard
// mode, item records and feature scan, and then asks the page. The order matters, as each step
// works on what the ones before it left in the controller.
TEST(PageWelcome, OffersWhatTheInstalledStateAllows)
{
    struct Case {
        const char* what;
        bool installed;
        // Facts that differ from the defaults change the offer. An installation by installer 5.0
        // can be updated but neither changed nor repaired. A file missing on the target turns the
        // mode into WIZARD_MODE_REPAIR_BROKEN.
        InstalledFacts facts;
        InstallerOptions options;
        // For an existing installation, repair is offered only if packages can be found. With
        // nothing installed canRepair() is true even without them.
        bool packagesAvailable;
        int installerType;  // 1 for a web installer
        bool bulletin;
        int mode;
        // The plain numbers are the page's kinds, as the next test ties them to the modes: 0 for
        // kNewInstallation, 1 for kMaintenance, 3 for kUpdate and 4 for kBrokenInstallation.
        int kind;
        bool canUpdate;
        bool canChange;
        bool canRepair;
    };
    InstallerOptions update;
    update.updateMode = UPDATE_MODE_FEATURES;
    const Case cases[] = {
            {"nothing installed", false, {}, {}, false, 0, false, WIZARD_MODE_NEW_INSTALL, 0, true, true, true},
            {"same version with packages", true, {}, {}, true, 0, false, WIZARD_MODE_CHANGE, 1, true, true, true},
            {"same version without packages", true, {}, {}, false, 0, false, WIZARD_MODE_CHANGE, 1, true, true, false},
            {"installed by an older installer",
             true,
             {.installer = u"5.0"},
             {},
             true,
             0,
             false,
             WIZARD_MODE_CHANGE,
             1,
             true,
             false,
             false},
            {"a file is missing",
             true,
             {.fileOnTarget = false},
             {},
             true,
             0,
             false,
             WIZARD_MODE_REPAIR_BROKEN,
             4,
             true,
             true,
             true},
            {"a file is missing and no package",
             true,
             {.fileOnTarget = false},
             {},
             false,
             0,
             false,
             WIZARD_MODE_REPAIR_BROKEN,
             4,
             true,
             true,
             false},
            {"an update run", true, {}, update, true, 0, false, WIZARD_MODE_UPDATE, 3, true, true, true},
            {"a web installer without a bulletin",
             true,
             {},
             {},
             true,
             1,
             false,
             WIZARD_MODE_CHANGE,
             1,
             false,
             true,
             true},
            {"a web installer with a bulletin", true, {}, {}, true, 1, true, WIZARD_MODE_CHANGE, 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each row, because the installed log is written to it and would
        // otherwise still be there for the next row.
        ControllerDevice device;
        if (c.installed)
            device.writeInstalledLog(c.facts);
        auto controller = device.makeController(c.options);
        // The configuration is taken, changed in one field and set back, so its other fields keep
        // the values the device's controller was given.
        InstallerConfiguration configuration = controller->getInstallerInfo();
        configuration.installerType = c.installerType;
        controller->setInstallerInfo(configuration);
        // A feature with content has a package to be had from somewhere.
        controller->getInstallData()->findNode(u"Feature/Main")->setRequiredSpace(4096);
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        controller->decideWizardMode(false);
        // A bulletin matters to the web installer rows: without one canUpdate() is false, with one
        // it is true. The other rows may update without a bulletin.
        if (c.bulletin) {
            auto bulletin = std::make_shared<UpdateBulletin>();
            bulletin->addVersion(std::make_shared<BulletinVersion>(VersionNumber(u"2.0"), VersionNumber()));
            controller->setUpdateBulletin(bulletin);
        }
        if (c.packagesAvailable) {
            // Gives every installed feature an item record, which stands for a package that can be
            // had. This comes before the scan and before the page is made, so both see the
            // records.
            for (int i = 0; i < controller->getInstalledLog()->getFeatureCount(); ++i)
                controller->getItemMap().addItem(*controller->getInstalledLog()->getFeature(i), 1, u"Main", 0);
        }
        controller->scanInstalledFeatures();

        PageWelcomeLogic& page = switchToWelcome(*controller);
        EXPECT_EQ(page.getWizardMode(), c.mode);
        EXPECT_EQ(page.getPageKind(), c.kind);
        EXPECT_EQ(page.canUpdate(), c.canUpdate);
        EXPECT_EQ(page.canChange(), c.canChange);
        EXPECT_EQ(page.canRepair(), c.canRepair);
        EXPECT_TRUE(page.canGoBack());
        EXPECT_TRUE(page.canGoNext());
        EXPECT_TRUE(page.runUnattended());
    }
}

// Builds pages directly with a given mode on a controller that was never initialised, so the
// answers come from the mode and the run's options and not from an installed state.
TEST(PageWelcome, PageKindsAndUpdatesByWizardMode)
{
    ControllerDevice device;
    auto controller = device.makeController();
    const struct {
        int mode;
        int kind;
        bool canUpdate;
    } cases[] = {
            {WIZARD_MODE_NONE, PageWelcomeLogic::kNewInstallation, true},
            {WIZARD_MODE_NEW_INSTALL, PageWelcomeLogic::kNewInstallation, true},
            {WIZARD_MODE_UPDATE, PageWelcomeLogic::kUpdate, true},
            {WIZARD_MODE_ADD_REMOVE, PageWelcomeLogic::kUpdate, true},
            {WIZARD_MODE_UNINSTALL, PageWelcomeLogic::kMaintenance, false},
            {WIZARD_MODE_CHANGE, PageWelcomeLogic::kMaintenance, true},
            {WIZARD_MODE_REPAIR, PageWelcomeLogic::kMaintenance, true},
            {WIZARD_MODE_CHANGE_DEVICE_INSTALL, PageWelcomeLogic::kChangeDeviceInstallation, true},
            {WIZARD_MODE_REPAIR_BROKEN, PageWelcomeLogic::kBrokenInstallation, true},
            {WIZARD_MODE_NEWER_INSTALLER, PageWelcomeLogic::kNewInstallation, true},
            {WIZARD_MODE_FULL_BACKUP, PageWelcomeLogic::kNewInstallation, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PageWelcomeLogic page(*controller, c.mode);
        EXPECT_EQ(page.getPageKind(), c.kind);
        EXPECT_EQ(page.canUpdate(), c.canUpdate);
        // Uninstalling is the one mode in the table that closes the way back.
        EXPECT_EQ(page.canGoBack(), c.mode != WIZARD_MODE_UNINSTALL);
    }

    // A run started for removal never offers an update, whatever mode the page shows.
    InstallerOptions removal;
    removal.uninstallMode = true;
    auto removing = device.makeController(removal);
    // WIZARD_MODE_CHANGE allows an update in the table above, so the refusal here comes from the
    // run's uninstall option alone.
    EXPECT_FALSE(PageWelcomeLogic(*removing, WIZARD_MODE_CHANGE).canUpdate());

    // A page made before the mode was decided takes the sequence's mode once.
    PageWelcomeLogic early(*controller, WIZARD_MODE_NONE);
    controller->getPageSequence().setWizardMode(WIZARD_MODE_REPAIR_BROKEN);
    early.refreshWizardMode();
    EXPECT_EQ(early.getWizardMode(), WIZARD_MODE_REPAIR_BROKEN);
    // The page already has a mode, so this second change must not reach it. If it did, the page
    // could turn into another kind while the user is looking at it.
    controller->getPageSequence().setWizardMode(WIZARD_MODE_CHANGE);
    early.refreshWizardMode();
    EXPECT_EQ(early.getWizardMode(), WIZARD_MODE_REPAIR_BROKEN);
}

TEST(PageWelcome, TheChosenRunBecomesTheRunsWizardMode)
{
    ControllerDevice device;
    // A log with the default facts makes decideWizardMode settle on WIZARD_MODE_CHANGE, the
    // starting point from which the user's choices are made.
    device.writeInstalledLog({});
    auto controller = device.makeController();
    int code = -1;
    ASSERT_TRUE(controller->initialize(code));
    controller->decideWizardMode(false);
    ASSERT_EQ(controller->getWizardMode(), WIZARD_MODE_CHANGE);
    // Asserted first, because the empty selection expected after selectUninstall means something
    // only if there was a selection before.
    ASSERT_FALSE(controller->getSelectedFeatures().empty());

    PageWelcomeLogic& page = switchToWelcome(*controller);
    page.selectWizardMode(WIZARD_MODE_REPAIR);
    // The installation reads the controller's mode and the wizard the sequence's: both follow.
    EXPECT_EQ(controller->getWizardMode(), WIZARD_MODE_REPAIR);
    EXPECT_EQ(controller->getPageSequence().getWizardMode(), WIZARD_MODE_REPAIR);
    EXPECT_EQ(page.getWizardMode(), WIZARD_MODE_REPAIR);
    EXPECT_FALSE(controller->getSelectedFeatures().empty());
    EXPECT_TRUE(page.canGoBack());

    // Choosing removal does more than set the mode: the selected features are emptied and the
    // argument is kept as the controller's destination choice. The page then counts as maintenance
    // with no way back and no update.
    page.selectUninstall(true);
    EXPECT_EQ(controller->getWizardMode(), WIZARD_MODE_UNINSTALL);
    EXPECT_EQ(controller->getPageSequence().getWizardMode(), WIZARD_MODE_UNINSTALL);
    EXPECT_EQ(page.getPageKind(), PageWelcomeLogic::kMaintenance);
    EXPECT_TRUE(controller->getSelectedFeatures().empty());
    EXPECT_TRUE(controller->getDestinationChoice());
    EXPECT_FALSE(page.canGoBack());
    EXPECT_FALSE(page.canUpdate());
}

TEST(PageWelcome, MissingFilesTextShowsTheFirstHundred)
{
    // The counts cover no text at all, a single line without a separator, and more files than the
    // page shows.
    for (const size_t count : {size_t(0), size_t(1), size_t(150)}) {
        SCOPED_TRACE(count);
        ControllerDevice device;
        auto controller = device.makeController();
        auto log = std::make_shared<InstalledLog>();
        auto feature = Feature::create(u"Feature/Main");
        // The new feature's content tree is emptied, so that the files added below are the only
        // ones the check can find missing.
        feature->getContentTree()->clear();
        auto target = FileList::create(u"<TARGETDIR>");
        for (size_t i = 0; i < count; ++i) {
            CString name;
            // Three padded digits give file000.dat to file149.dat, names of equal length that sort
            // in the order in which they are added.
            name.Format(u"file%03u.dat", static_cast<unsigned>(i));
            target->addChild(FileComponent::create(name));
        }
        feature->addFile(target);
        log->addFeature(feature);
        controller->setInstalledLog(log);
        // None of the listed files was ever written to the device, so the check has to report
        // every one. The log must be set before, as it names the files to look for.
        controller->checkInstalledFiles();
        ASSERT_EQ(controller->getMissingFiles().size(), count);

        PageWelcomeLogic page(*controller, WIZARD_MODE_REPAIR_BROKEN);
        // Old content, to show that the method clears the text when nothing is missing.
        CString text = u"stale";
        page.getMissingFilesText(text);
        // Handled apart because splitLines() gives one empty line for an empty text, which would
        // not match a count of zero.
        if (count == 0) {
            EXPECT_TRUE(text.IsEmpty());
            continue;
        }
        const auto lines = splitLines(text);
        // For 150 missing files the text stops at kMissingFilesShown lines, with no closing line
        // to say that there are more; for one file it is that one line.
        ASSERT_EQ(lines.size(), std::min<size_t>(count, PageWelcomeLogic::kMissingFilesShown));
        // The lines follow the order of the controller's list, so the text shows its beginning and
        // not some other choice of files.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], controller->getMissingFiles()[i].str());
    }
}

TEST(PageWelcome, AChosenFullBackupMustBeThereAndFitThisProgram)
{
    BackupDevice device;
    // Must be there before the backup below runs, as it is the content that the backup collects.
    device.write(u"\\Data\\Cfg\\a.ini", "settings");
    {
        auto writer = device.controller(R"(<Backup><Option name="Settings">
<ItemDesc folder-mobile="\Data\Cfg" include-filter="*"/></Option></Backup>)");
        ASSERT_EQ(device.backup(*writer), FullBackupWriter::kDone);
    }
    device.write(u"\\Backups\\text.7z", "not an archive");
    device.write(u"\\Staging\\readme.txt", "no configuration here");
    device.write(u"\\Staging\\settings.xml", "<Backup><Option");
    // Builds two real archives that fail in different ways. bare.7z holds just the readme and so
    // lacks the configuration; damaged.7z also holds a settings.xml that breaks off inside a tag.
    for (const bool withSettings : {false, true}) {
        SevenZipWriter writer;
        ASSERT_TRUE(writer.open(device.hal, withSettings ? u"\\Backups\\damaged.7z" : u"\\Backups\\bare.7z"));
        ASSERT_TRUE(writer.addFile(u"\\Staging\\readme.txt", u"readme.txt"));
        if (withSettings) {
            ASSERT_TRUE(writer.addFile(u"\\Staging\\settings.xml", u"settings.xml"));
        }
        ASSERT_TRUE(writer.close(nullptr));
    }

    struct Case {
        const char* what;
        bool restore;
        const char16_t* path;
        const char16_t* programVersion;
        // Going on and being valid are separate answers. canGoNext() merely wants a path once
        // restoring is chosen, so a missing or unreadable archive passes here and is refused by
        // validateFullBackup().
        bool canGoNext;
        // Compared only in rows that can go on. The row without a path stops earlier, so its value
        // here is never looked at.
        bool valid;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
            {"no restore chosen", false, u"", u"2.1.0", true, true, {}},
            {"a restore without a path", true, u"", u"2.1.0", false, true, {}},
            {"the backup of this version", true, BackupDevice::kArchive, u"2.1.0", true, true, {}},
            {"the backup read by a later version", true, BackupDevice::kArchive, u"3.0", true, true, {}},
            {"a backup made by a later version",
             true,
             BackupDevice::kArchive,
             u"2.0",
             true,
             false,
             {"error: The selected full backup is made for a future program version. It cannot be used for this "
              "program version."}},
            {"no file there",
             true,
             u"\\Backups\\missing.7z",
             u"2.1.0",
             true,
             false,
             {"error: The selected full backup is not valid."}},
            {"not an archive",
             true,
             u"\\Backups\\text.7z",
             u"2.1.0",
             true,
             false,
             {"error: The selected full backup is not valid."}},
            {"an archive without the configuration",
             true,
             u"\\Backups\\bare.7z",
             u"2.1.0",
             true,
             false,
             {"error: The selected full backup doesn't contain required configuration files.\nPlease regenerate the "
              "backup."}},
            {"a configuration that does not read",
             true,
             u"\\Backups\\damaged.7z",
             u"2.1.0",
             true,
             false,
             {"error: The selected full backup contains invalid configuration files.\nPlease regenerate the backup."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = device.controller();
        auto questions = std::make_shared<MessageRecorder>(controller.get());
        controller->setQuestions(questions);
        // Sets the version that the backup is measured against. The same archive is accepted by
        // 2.1.0 and by 3.0 but refused by 2.0, for which it comes from a later program.
        controller->getInstallData()->getProperties().setProgramVersion(c.programVersion);
        PageWelcomeLogic page(*controller, WIZARD_MODE_NEW_INSTALL);
        page.setFullBackupMode(c.restore);
        page.setFullBackupPath(c.path);
        // The page writes the choice through to the controller, where it can be read after the
        // page is gone.
        EXPECT_EQ(controller->getFullBackupMode(), c.restore);
        EXPECT_EQ(page.getFullBackupPath(), CString(c.path));
        EXPECT_EQ(page.canGoNext(), c.canGoNext);
        // The silent run answers just as canGoNext() does, so it also says yes for an archive that
        // the validation below refuses.
        EXPECT_EQ(page.runUnattended(), c.canGoNext);
        if (c.canGoNext) {
            EXPECT_EQ(page.validateFullBackup(), c.valid);
        }
        // The whole list is compared, so a refused backup shows exactly one message, and an
        // accepted or unchecked one shows none.
        EXPECT_EQ(questions->shown, c.shown);
    }
}
