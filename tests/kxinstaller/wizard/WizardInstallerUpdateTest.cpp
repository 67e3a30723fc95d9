// Where the wizard saves a newer installer: the default folder when it suits, else the save dialog
// until a folder suits, the user takes a tight one, or gives the update up.
#include <filesystem>

#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

class WizardInstallerUpdate : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        device_.mkdir("Big");
        device_.mkdir("Full");
        device_.mkdir("Ro");
        // A read-only file where the folder check makes its probe: the folder cannot be written.
        device_.write("Ro/testInstaller", "x");
        std::filesystem::permissions(device_.host("Ro/testInstaller"), std::filesystem::perms::owner_read);
    }
    // A fresh controller for this installer's version 1.0, with the newer installer offered or not.
    void prepare(bool offered)
    {
        makeController(InstallerOptions());
        controller_->setTargetPlatform(PLATFORM_WIN32);
        controller_->getInstallData()->getProperties().setProgramVersion(u"1.0");
        if (!offered)
            return;
        auto bulletin = std::make_shared<UpdateBulletin>();
        bulletin->addVersion(std::make_shared<BulletinVersion>(VersionNumber(u"1.0"), VersionNumber()));
        auto next = std::make_shared<BulletinVersion>(VersionNumber(u"2.0"), VersionNumber());
        BulletinFullInstaller installer;
        installer.url = u"http://127.0.0.1/updates/setup2.exe";
        installer.size = 123456;
        next->addFullInstaller(installer);
        next->setLanguageIds({1033});
        bulletin->addVersion(next);
        controller_->setUpdateBulletin(bulletin);
    }
    // The whole device's free bytes: 10 MB suits the installer of 123456 bytes, 200 kB is tight.
    void deviceFree(const char* freeBytes)
    {
        device_.profile(std::string("[Screen]\nWidth=480\nHeight=640\n[DiskSpace]\n\\=") + freeBytes +
                        ",20000000\n\\Big=10000000,20000000\n\\Full=1000,20000000\n");
    }
};

// Steps on the dialogs that saveNewInstaller opens.
// The folder is entered; a name with a folder part names a folder that is not there.
Script::Step chooseFolder(const char16_t* folder, const char16_t* name = u"setup2.exe")
{
    return [folder, name] {
        HWND top = DialogStack::top();
        auto* dialog = dynamic_cast<OpenFileDlgBase*>(CWnd::FromHandlePermanent(top));
        ASSERT_NE(dialog, nullptr) << "no save dialog";
        EXPECT_EQ(windowText(GetDlgItem(top, kOfdNameEditId)), u"setup2.exe");
        dialog->setCurrentFolder(folder);
        SetWindowTextW(GetDlgItem(top, kOfdNameEditId), name);
        PostMessageW(top, WM_COMMAND, IDOK, 0);
    };
}

Script::Step cancelSaveDialog()
{
    return [] {
        HWND top = DialogStack::top();
        ASSERT_NE(dynamic_cast<OpenFileDlgBase*>(CWnd::FromHandlePermanent(top)), nullptr) << "no save dialog";
        PostMessageW(top, WM_COMMAND, IDCANCEL, 0);
    };
}

TEST_F(WizardInstallerUpdate, SavesWhereTheFolderSuitsOrTheUserSaysSo)
{
    const std::u16string cannot = u"Cannot save the installer in the folder you have selected.\n\nPlease select a different folder";
    const std::u16string noSpace = u"There is no enough space to store the installer.\n\nPlease select a different folder";
    const std::u16string readOnly = u"The folder you have selected is read only.\n\nPlease select a different folder";
    const std::u16string tight = u"The folder you have selected could not have enough space available.\n\nDo you want to "
                                 u"save the installer in that folder anyway?";
    const std::u16string abort = u"Are you sure you want to abort the update?";
    std::vector<std::u16string> texts;
    struct Case {
        const char* what;
        bool offered;
        const char* free;
        std::vector<Script::Step> steps;
        bool saved;
        const char16_t* target;
        std::vector<std::u16string> texts;
    } cases[] = {
            {"nothing offered", false, "10000000", {}, false, nullptr, {}},
            {"the default folder suits", true, "10000000", {}, true, u"/setup2.exe", {}},
            {"a chosen folder suits", true, "200000", {chooseFolder(u"\\Big")}, true, u"\\Big\\setup2.exe", {}},
            // The root folder is a folder like any other (its path has no folder part).
            {"each refused folder is said, a tight one taken",
             true,
             "200000",
             {chooseFolder(u"\\", u"Missing\\setup2.exe"), answerBox(texts, IDOK), chooseFolder(u"\\Full"), answerBox(texts, IDOK),
              chooseFolder(u"\\Ro"), answerBox(texts, IDOK), chooseFolder(u"\\"), answerBox(texts, IDYES)},
             true,
             u"\\setup2.exe",
             {cannot, noSpace, readOnly, tight}},
            {"No to a tight folder and to the abort choose again, Yes gives up",
             true,
             "200000",
             {chooseFolder(u"\\"), answerBox(texts, IDNO), cancelSaveDialog(), answerBox(texts, IDNO),
              cancelSaveDialog(), answerBox(texts, IDYES)},
             false,
             nullptr,
             {tight, abort, abort}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        texts.clear();
        prepare(c.offered);
        deviceFree(c.free);
        usePages({PAGE_NEW_VERSION});
        TestWizard wizard(options_, controller_, journal_);
        bool saved = !c.saved;
        std::vector<Script::Step> steps {[&] { saved = wizard.saveNewInstaller(); }};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back([&] {
            // Only the page is left open in the wizard.
            EXPECT_EQ(wizard.openChildren(), 1);
            EXPECT_EQ(DialogStack::top(), wizard.m_hWnd);
            wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        {
            Script script(std::move(steps));
            wizard.DoModal();
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(texts, c.texts);
        CString url, path;
        std::uint32_t size = 0;
        controller_->getInstallerUpdateDownload(url, size, path);
        if (c.target) {
            EXPECT_EQ(controller_->getWizardMode(), WIZARD_MODE_NEWER_INSTALLER);
            EXPECT_EQ(path.str(), std::u16string(c.target));
            EXPECT_EQ(size, 123456u);
        } else {
            EXPECT_NE(controller_->getWizardMode(), WIZARD_MODE_NEWER_INSTALLER);
            EXPECT_TRUE(path.IsEmpty());
        }
    }
}

}  // namespace
