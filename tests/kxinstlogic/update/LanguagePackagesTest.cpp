// Language files beside the installer become language sub-features whose package is that one
// file: from "update" by the template's file-name pattern, from "custom" by the main template's
// extension and the file's title.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/update/LanguagePackages.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

// Runs the controller over language files laid beside the installer and checks the sub-features
// that come out of them. The fixture builds a project with a Languages feature, one English child
// and two language templates; each test then writes files, starts a scan of the "update" or
// "custom" folder and inspects the children of Languages. A resulting package is checked from
// three sides: its content tree, its sizes and timestamp, and its record in the controller's item
// map.
constexpr char kAbcDigest[] = "A9993E364706816ABA3E25717850C26C9CD0D89D";  // SHA-1 of "abc"

class LanguageFiles : public ::testing::Test {
protected:
    LanguageFiles()
    {
        // Both folders are looked up relative to the module folder, so it has to be set before a
        // test starts a scan.
        AppFolders::instance().setModuleFolder(u"\\app", 0);  // the device restores it
        auto root = controller.getInstallData()->getFeatureRoot();
        // The version is set on the parent alone; a language added later is expected to carry the
        // same 7.1.
        languages->setVersion(u"7.1");
        root->addSubFeature(languages);
        auto english = Feature::create(u"English");
        english->setLocaleId(1033);
        languages->addSubFeature(english);
        addTemplate(u"Missing", u"<TARGETDIR>\\X\\%5.txt", false);  // its feature is not in the project
        // The last part of the pattern is what a file name is held against: de-DE.lng fits %5.lng
        // with de-DE in the place of %5. As the main template it also supplies the extension .lng
        // for custom files.
        addTemplate(u"Languages", u"<TARGETDIR>\\Lang\\%5.lng", true);
    }

    void addTemplate(const char16_t* feature, const char16_t* pattern, bool main)
    {
        auto languageTemplate = std::make_shared<LanguageTemplate>();
        languageTemplate->setFeature(feature);
        languageTemplate->setPattern(pattern);
        languageTemplate->setMain(main);
        controller.getInstallData()->addLanguageTemplate(languageTemplate);
    }

    // The single file the sub-feature installs: its folder chain, its name and its source.
    static std::string packagedFile(const Feature& sub)
    {
        // Goes down the tree as long as a folder has exactly one child. An empty folder or one
        // with two entries stops the walk on a node that is no file, which gives "no single file"
        // instead of a path.
        std::string chain;
        std::shared_ptr<FileEntryBase> node = sub.getContentTree();
        while (node && !node->isFile() && node->getChildCount() == 1) {
            node = node->getChild(0);
            const std::u16string name = node->getName().str();
            // Each UTF-16 unit is cut down to one char, which keeps the name intact only because
            // the tests use ASCII names.
            chain += "/" + std::string(name.begin(), name.end());
        }
        if (!node || !node->isFile())
            return "no single file";
        const std::u16string origin = std::static_pointer_cast<FileComponent>(node)->getOrigPath().str();
        return chain + " <- " + std::string(origin.begin(), origin.end());
    }

    // `file` installed as <TARGETDIR>/Lang/file from the installer's `folder`.
    void expectPackage(const Feature& sub, const char* folder, const char* file, std::uint64_t size)
    {
        // The source path is put together from the installer's own folder, so the same check
        // serves "update", "custom" and a program outside the device root.
        const CString source = joinPath(joinPath(controller.getInstallerFolder(), CString(folder)), CString(file));
        const std::u16string wide = source.str();
        EXPECT_EQ(packagedFile(sub),
                  std::string("/<TARGETDIR>/Lang/") + file + " <- " + std::string(wide.begin(), wide.end()));
        // The file is taken as it is, without an archive around it, so the required and the
        // compressed size are both its plain length, for example 3 for "abc".
        EXPECT_EQ(sub.getRequiredSpace(), size);
        EXPECT_EQ(sub.getCompressedSize(), size);
        // The largest possible time, so no other timestamp can be later than that of a language
        // file found here.
        EXPECT_EQ(sub.getTimestamp().getSeconds(), INT64_MAX);
        std::vector<ItemRecord> records;
        // The assertion stops the check when nothing was recorded, because front() on an empty
        // vector is undefined.
        ASSERT_TRUE(controller.getItemMap().findAll(sub, records));
        EXPECT_EQ(records.front(), (ItemRecord {ITEM_SINGLE_FILE, source, size}));
    }

    // Declared before the controller because members are built in this order and the controller
    // takes its hal from the device.
    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<Feature> languages = Feature::create(u"Languages");
};

}  // namespace

TEST_F(LanguageFiles, UpdateFolderFilesJoinTheLanguageTheirNameHolds)
{
    // Of these five entries only two count. de-DE stands for locale 1031 and becomes a new child;
    // en-US stands for 1033 and fills the English child that is already there, so the count goes
    // from 1 to 2.
    device.write(u"\\app\\update\\de-DE.lng", "abc");
    device.write(u"\\app\\update\\en-US.lng", "english!");
    device.write(u"\\app\\update\\readme.txt", "no template");
    device.write(u"\\app\\update\\xx-XX.lng", "no such culture");
    device.write(u"\\app\\update\\fr-FR.lng\\inner.txt", "a folder, not a file");
    controller.scanUpdateFolder();

    ASSERT_EQ(languages->getSubFeatureCount(), 2);
    const auto german = languages->findSubFeatureByLocale(1031);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->getName(), CString(u"German"));
    EXPECT_EQ(german->getVersion(), CString(u"7.1"));
    EXPECT_EQ(german->getDigest(), CString(kAbcDigest));
    expectPackage(*german, "update", "de-DE.lng", 3);
    const auto english = languages->findSubFeatureByLocale(1033);
    expectPackage(*english, "update", "en-US.lng", 8);

    // The same two files are refused when they are handed over directly, so the refusal does not
    // depend on the folder scan.
    EXPECT_FALSE(addLanguagePackage(controller, u"\\app\\update\\readme.txt"));
    EXPECT_FALSE(addLanguagePackage(controller, u"\\app\\update\\xx-XX.lng"));
}

// Run from outside the device root, the program's "update" folder is the one beside it on the host
// ("\Host\update"), not a folder of that name below the root, and the copy reads it there.
TEST_F(LanguageFiles, AProgramOutsideTheRootTakesTheUpdateFolderBesideIt)
{
    const std::filesystem::path update = platform::hostProgramFolder() / "update";
    ASSERT_FALSE(update.parent_path().empty()) << "the test program lies outside the device root";
    // The result is false when the folder was already there, and then the clean-up below leaves it
    // in place.
    const bool madeFolder = std::filesystem::create_directory(update);
    writeHostFile(update / "de-DE.lng", "abc");
    // A decoy with the same device path but other content. Only the file on the host gives the
    // SHA-1 of "abc" and the size 3 expected below.
    device.write(u"\\Host\\update\\de-DE.lng", "below the root");
    AppFolders::instance().setModuleFolder(u"\\Host", 0);
    controller.scanUpdateFolder();
    // Cleared away before the assertions, since a failing ASSERT leaves the test at once. Digest
    // and size must therefore have been taken during the scan.
    std::filesystem::remove(update / "de-DE.lng");
    if (madeFolder)
        std::filesystem::remove(update);

    const auto german = languages->findSubFeatureByLocale(1031);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->getDigest(), CString(kAbcDigest));
    expectPackage(*german, "update", "de-DE.lng", 3);
    // The three steps down lead through <TARGETDIR> and Lang to the file itself.
    const auto file = std::static_pointer_cast<FileComponent>(german->getContentTree()->getChild(0)->getChild(0)->getChild(0));
    // The source path reads the same for the host file and the decoy, so the entry needs this flag
    // to tell which one is meant.
    EXPECT_TRUE(file->isOrigBesideProgram());
}

TEST_F(LanguageFiles, NoUpdateFolderLeavesTheProjectAsItWas)
{
    // A plain file that bears the folder's name must be treated like a folder that is not there;
    // only English remains.
    device.write(u"\\app\\update", "a file named like the folder");
    controller.scanUpdateFolder();
    EXPECT_EQ(languages->getSubFeatureCount(), 1);
}

TEST_F(LanguageFiles, TheLastCustomFileBecomesTheCustomLanguageAndReplacesAnOtherOne)
{
    // A child that already holds the custom language id, so the test can see it give way to the
    // new one.
    auto old = Feature::create(u"Old");
    old->setLocaleId(CUSTOM_LANGUAGE_ID);
    languages->addSubFeature(old);
    // Both .lng files qualify, with the extension matched regardless of case, and Zulu wins over
    // Alpha as the last one. The .txt file sorts after both but has the wrong extension.
    device.write(u"\\app\\custom\\Alpha.lng", "first");
    device.write(u"\\app\\custom\\Zulu.LNG", "abc");
    device.write(u"\\app\\custom\\zzz.txt", "other extension");
    controller.useCustomLanguage();

    EXPECT_FALSE(languages->findSubFeature(u"Old"));
    const auto custom = languages->findSubFeatureByLocale(CUSTOM_LANGUAGE_ID);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->getName(), CString(u"Zulu"));
    EXPECT_EQ(custom->getDigest(), CString(kAbcDigest));
    expectPackage(*custom, "custom", "Zulu.LNG", 3);
    // Once a custom file is in use, its real name is returned, including the capitals of its
    // extension.
    CString name;
    controller.getCustomLanguageFileName(name);
    EXPECT_EQ(name, CString(u"Zulu.LNG"));
}

TEST_F(LanguageFiles, ACustomFileNamedAfterALanguageFillsThatLanguage)
{
    auto old = Feature::create(u"Old");
    old->setLocaleId(CUSTOM_LANGUAGE_ID);
    languages->addSubFeature(old);
    // The title "english" equals the name of the English child except for case, so the file goes
    // to locale 1033 and the custom language is not touched.
    device.write(u"\\app\\custom\\english.lng", "abc");
    controller.useCustomLanguage();
    EXPECT_TRUE(languages->findSubFeature(u"Old")) << "the custom language stays";
    expectPackage(*languages->findSubFeatureByLocale(1033), "custom", "english.lng", 3);
}

TEST_F(LanguageFiles, CustomFileNameFallsBackToTheLanguageNameWithTheMainExtension)
{
    // No custom file has been taken yet, so the name is built from the language name Deutsch and
    // the main template's extension .lng.
    controller.setLanguage(1031, u"Deutsch");
    CString name;
    controller.getCustomLanguageFileName(name);
    EXPECT_EQ(name, CString(u"Deutsch.lng"));
    controller.useCustomLanguage();  // no "custom" folder: nothing happens
    EXPECT_EQ(languages->getSubFeatureCount(), 1);
}
