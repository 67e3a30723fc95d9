// What installed features register in the device's registry store and what their removal leaves:
// registry trees with every value kind, file associations, Start-menu icons of shortcuts.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kxinstlogic/registration/RegistrationTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/registry/RegistryValue.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"

namespace {

// Models of features are built in memory, handed to an InstallationRegistrar and read back from
// the emulated device's registry store and file tree. The first two tests go on to remove the same
// model and check that what belongs to other programs is still there. Foreign values are written
// before the registration, so that both registering and removing have to work around them. The
// helpers build registry models, and the fixture ties device, file registrar and registrar
// together.
std::shared_ptr<RegistryKey> addKey(const std::shared_ptr<RegistryKey>& parent, const CString& name)
{
    auto key = RegistryKey::create(name);
    parent->addChild(key);
    return key;
}

// The data is text for numbers too: a Dword is given as "42" or "-1" and turned into a number when
// the tree is written.
void addValue(const std::shared_ptr<RegistryKey>& key, const CString& name, RegistryFormat format, const CString& data)
{
    key->addChild(RegistryValue::create(name, format, data));
}

// Searches the whole tree below the root and stops at the first entry with exactly this name, so a
// test need not know the folder. The iterator throws when the root does not exist.
bool hostFileNamed(const std::filesystem::path& root, const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return true;
    return false;
}

// GoogleTest makes a new fixture object for each test, so a test starts with its own device and
// registry store.
class Registrar : public ::testing::Test {
protected:
    HalInterface& hal() { return *device.fixed; }
    // Without a name this reads the key's default value, which is how the file association checks
    // use it.
    StoredValue value(HalRegKey root, const CString& path, const CString& name = CString())
    {
        return storedValue(hal(), root, path, name);
    }

    // Device and file registrar are declared before the registrar because its initializer uses
    // them. Members are built in this order and destroyed in reverse, so a reordering would hand
    // the registrar objects that do not exist yet.
    RegistrationDevice device;
    FileRegistrar files;
    InstallationRegistrar registrar {device.controller, *device.fixed, files, nullptr};
};

}  // namespace

TEST_F(Registrar, WritesEveryValueKindAndItsRemovalLeavesOnlyOtherProductsValues)
{
    auto feature = Feature::create(u"Main");
    const auto& registry = *feature->getRegistry();
    // addKey returns the new child, so nested calls build a path from the inside out: Software
    // first, then Acme beneath it.
    auto acme = addKey(addKey(registry.getHive(REGISTRY_HIVE_LOCAL_MACHINE), u"Software"), u"Acme");
    acme->setDefaultValue(u"Acme Tools");
    addValue(acme, u"Folder", RegistryFormat::String, u"<TARGETDIR>");
    addValue(acme, u"Count", RegistryFormat::Dword, u"42");
    addValue(acme, u"Minus", RegistryFormat::Dword, u"-1");
    addValue(acme, u"Search", RegistryFormat::Expand, u"%PATH%;x");
    // The name has 256 characters, one more than the 255 the Windows registry allows for a key
    // name. The table below leaves this key out, but its sibling Plugins, added after it, must
    // still be written.
    addValue(addKey(acme, CString(std::u16string(256, u'k'))), u"Lost", RegistryFormat::String, u"never");
    addValue(addKey(acme, u"Plugins"), u"A", RegistryFormat::Dword, u"1");
    addValue(addKey(addKey(registry.getHive(REGISTRY_HIVE_USER_DEP), u"Software"), u"AcmeUser"), u"Who",
             RegistryFormat::String, u"all");
    addKey(registry.getHive(REGISTRY_HIVE_CLASSES_ROOT), u".acme")->setDefaultValue(u"Acme.File");

    // Another product's value in a shared key, and its own key beside ours.
    ASSERT_TRUE(
            writeRegistryStringValue(hal(), HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", 0, u"Other", u"keep", false));
    // Zeta is a neighbour of Acme under Software and not part of the model. It shows that the
    // removal does not clear the shared parent key.
    ASSERT_TRUE(writeRegistryDwordValue(hal(), HAL_HKEY_LOCAL_MACHINE, u"Software\\Zeta", 0, u"Z", 7));

    registrar.writeRegistryTree(registry);
    // The table serves twice: after the writing with the expected values, and after the removal,
    // when the same places must be empty. The folder token has become the install folder and "-1"
    // is stored as 0xFFFFFFFF, while the expandable string keeps %PATH% as it is.
    const struct {
        HalRegKey root;
        const char16_t* path;
        const char16_t* name;
        StoredValue expected;
    } written[] = {
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"", textValue(u"Acme Tools")},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Folder", textValue(u"\\Program Files\\App")},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Count", dwordValue(42)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Minus", dwordValue(0xFFFFFFFF)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Search", textValue(u"%PATH%;x", REG_EXPAND_SZ)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme\\Plugins", u"A", dwordValue(1)},
            {HAL_HKEY_LOCAL_MACHINE, u"Software\\AcmeUser", u"Who", textValue(u"all")},
            {HAL_HKEY_CLASSES_ROOT, u".acme", u"", textValue(u"Acme.File")},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(narrow(std::u16string(c.path) + u" " + c.name));
        EXPECT_EQ(value(c.root, c.path, c.name), c.expected);
    }
    EXPECT_EQ(value(HAL_HKEY_CURRENT_USER, u"Software\\AcmeUser", u"Who"), StoredValue {})
            << "the user-dependent hive goes to the local machine for all users";

    // Taken directly before the removal so that the difference counts the removal alone. Eight
    // values and several keys go, yet the counter may rise by one only, so the changes have to be
    // gathered into a single write of the store.
    const std::uint64_t writes = device.registryWrites();
    registrar.removeRegistryTree(registry);
    EXPECT_EQ(device.registryWrites(), writes + 1) << "the removal writes the store once";
    for (const auto& c : written) {
        SCOPED_TRACE(narrow(std::u16string(c.path) + u" " + c.name));
        EXPECT_EQ(value(c.root, c.path, c.name), StoredValue {});
    }
    // Keys left empty by the removal go as well. Software\Acme has to stay, because the other
    // product's value is still in it, so its own values are taken out one by one.
    EXPECT_FALSE(keyExists(hal(), HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme\\Plugins"));
    EXPECT_FALSE(keyExists(hal(), HAL_HKEY_LOCAL_MACHINE, u"Software\\AcmeUser"));
    EXPECT_FALSE(keyExists(hal(), HAL_HKEY_CLASSES_ROOT, u".acme"));
    EXPECT_EQ(value(HAL_HKEY_LOCAL_MACHINE, u"Software\\Acme", u"Other"), textValue(u"keep"));
    EXPECT_EQ(value(HAL_HKEY_LOCAL_MACHINE, u"Software\\Zeta", u"Z"), dwordValue(7));
}

TEST_F(Registrar, RegistersAssociationsAndRemovesOnlyTheExtensionsItStillOwns)
{
    // The model covers three kinds of extension: one with a command and two actions, one without a
    // command, and one with a command but no action.
    auto feature = Feature::create(u"Main");
    auto document = std::make_shared<FileAssociation>();
    document->setProgId(u"Acme.Doc");
    document->setDescription(u"Acme document");
    document->setIconPath(u"<TARGETDIR>/bin/acme.exe");
    // The index ends up behind the icon's path, so the stored text closes with ",2".
    document->setIconIndex(2);
    auto withCommand = std::make_shared<FileExtension>();
    withCommand->setName(u"acd");  // no dot
    withCommand->setExtensionCommand(u"<TARGETDIR>/bin/acme.exe");
    withCommand->addAction(FILE_VERB_OPEN, u"\"%1\"");
    withCommand->addAction(FILE_VERB_PRINT, u"/p \"%1\"");
    auto noCommand = std::make_shared<FileExtension>();
    noCommand->setName(u".acx");
    document->addExtension(withCommand);
    document->addExtension(noCommand);
    auto plain = std::make_shared<FileAssociation>();
    plain->setProgId(u"Acme.Plain");
    plain->setIconPath(u"\\Windows\\plain.ico");  // no folder token: taken as it is
    auto plainExtension = std::make_shared<FileExtension>();
    plainExtension->setName(u".apl");
    plainExtension->setExtensionCommand(u"\\Windows\\pword.exe");
    plain->addExtension(plainExtension);
    feature->addFileAssociation(document);
    feature->addFileAssociation(plain);
    // Another program owns ".acx": our extension without a command never takes it.
    ASSERT_TRUE(writeRegistryStringValue(hal(), HAL_HKEY_CLASSES_ROOT, u".acx", 0, CString(), u"Other.File", false));

    registrar.registerFileAssociations({feature});
    // The slash from the model is kept behind the expanded token, so the text mixes both kinds of
    // separator, and the comparison is exact.
    const CString exe = u"\\Program Files\\App/bin/acme.exe";  // folder token and path joined as given
    // An extension gets a key of its own, named after the program id and the extension: Acme.Doc
    // and "acd" give Acme.Doc.acd, with the missing dot supplied. Acme.Plain has no description,
    // so its key has no default value. Its extension has a command but no action, so no open
    // command is written. The row for ".acx" shows that the other program's entry was left as it
    // was.
    const struct {
        const char16_t* path;
        StoredValue expected;
    } written[] = {
            {u"Acme.Doc.acd", textValue(u"Acme document")},
            {u"Acme.Doc.acd\\DefaultIcon", textValue(exe + u",2")},
            {u"Acme.Doc.acd\\shell\\open\\command", textValue(u"\"" + exe + u"\" \"%1\"")},
            {u"Acme.Doc.acd\\shell\\print\\command", textValue(u"\"" + exe + u"\" /p \"%1\"")},
            {u".acd", textValue(u"Acme.Doc.acd")},
            {u"Acme.Doc.acx", textValue(u"Acme document")},
            {u".acx", textValue(u"Other.File")},
            {u"Acme.Plain.apl", StoredValue {}},
            {u"Acme.Plain.apl\\DefaultIcon", textValue(u"\\Windows\\plain.ico")},
            {u"Acme.Plain.apl\\shell\\open\\command", StoredValue {}},
            {u".apl", textValue(u"Acme.Plain.apl")},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(narrow(c.path));
        EXPECT_EQ(value(HAL_HKEY_CLASSES_ROOT, c.path), c.expected);
    }
    // Without an extension command there is nothing to run, so not even the shell key may be
    // created.
    EXPECT_FALSE(keyExists(hal(), HAL_HKEY_CLASSES_ROOT, u"Acme.Doc.acx\\shell"));

    registrar.removeFileAssociations(*feature);
    // Acme.Doc.acx is on this list although ".acx" is not. The key named after our program id is
    // ours to delete, while the extension still points to Other.File and must stay.
    for (const char16_t* gone : {u"Acme.Doc.acd", u".acd", u"Acme.Doc.acx", u"Acme.Plain.apl", u".apl"}) {
        SCOPED_TRACE(narrow(gone));
        EXPECT_FALSE(keyExists(hal(), HAL_HKEY_CLASSES_ROOT, gone));
    }
    EXPECT_EQ(value(HAL_HKEY_CLASSES_ROOT, u".acx"), textValue(u"Other.File"));
}

// Runs the same feature on two devices. The link file is expected on both, the registry icon on
// the Windows Mobile 6 device alone.
TEST(RegistrarShortcuts, StartMenuIconsOnlyOnWindowsMobile6)
{
    for (const DeviceCode code : {DeviceCode::GenericWinMobile6, DeviceCode::Dv71}) {
        SCOPED_TRACE(static_cast<int>(code));
        RegistrationDevice device(code);
        FileRegistrar files;
        InstallationRegistrar registrar(device.controller, *device.fixed, files, nullptr);
        auto feature = Feature::create(u"Main");
        auto shortcut = std::make_shared<Shortcut>();
        shortcut->setName(u"Acme");
        shortcut->setLinkPos(SHORTCUT_MENU_PROGRAMS);
        shortcut->setLinkedTo(u"<TARGETDIR>/acme.exe");
        shortcut->setIconPath(u"<TARGETDIR>/icons/acme.ico");
        auto untargeted = std::make_shared<Shortcut>();
        untargeted->setName(u"Loose");
        untargeted->setLinkedTo(u"acme.exe");  // no folder token: skipped
        feature->addShortcut(shortcut);
        feature->addShortcut(untargeted);

        // The paths are asked of the device instead of being spelled out here, so the loop fits
        // both devices. The folders are made before the registration that puts the link there.
        for (int folder : {2, 11}) {  // the programs folder and the start menu
            CString path;
            ASSERT_TRUE(device.fixed->getSpecialFolderPath(folder, path));
            device.makeFolder(path.GetString());
        }

        registrar.registerShortcuts({feature});
        const StoredValue icon = storedValue(*device.fixed, HAL_HKEY_LOCAL_MACHINE,
                                             u"Security\\Shell\\StartInfo\\Start\\Acme.lnk", u"Icon");
        // The link's name with ".lnk" forms the last part of the key. The icon path is stored with
        // backslashes throughout, unlike the paths of file associations, which keep the slash from
        // the model.
        if (code == DeviceCode::GenericWinMobile6)
            EXPECT_EQ(icon, textValue(u"\\Program Files\\App\\icons\\acme.ico"));
        else
            EXPECT_EQ(icon, StoredValue {});
        EXPECT_TRUE(hostFileNamed(device.root(), "Acme.lnk"));
        EXPECT_FALSE(hostFileNamed(device.root(), "Loose.lnk"));
    }
}
