// File associations of installed features: the class key with its description, icon and shell
// verbs, and the extension key that names the class.
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The predefined HKEY_USERS root of Windows, with one subkey per loaded user hive;
// resetExplorerChoice walks it.
constexpr HalRegKey kHkeyUsers = 0x80000003u;
const CString kDesktopClasses = u"Software\\Classes\\";
// Relative to a single user's hive, so it fits directly below HKEY_CURRENT_USER and behind a
// user's key name below HKEY_USERS.
const CString kExplorerChoices = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Writes the default value of a key, which the empty value name selects. The failure is logged
// here, so registerExtension ignores the result and goes on with its next value.
bool writeDefault(HalInterface& hal, HalRegKey root, const CString& path, const CString& text)
{
    if (writeRegistryStringValue(hal, root, path, HAL_REG_VIEW_DEFAULT, CString(), text, false))
        return true;
    LogPrintf(u"File association: %s not written", path.GetString());
    return false;
}

}  // namespace

// Registration and removal both ask here, so for the same target and rights they work below the
// same root.
HalRegKey InstallationRegistrar::associationRoot() const
{
    if (!device_.isDesktopTarget())
        return HAL_HKEY_CLASSES_ROOT;
    return device_.isAdministrator() ? HAL_HKEY_LOCAL_MACHINE : HAL_HKEY_CURRENT_USER;
}

// The class key carries the extension, so two extensions of one association get separate classes.
// With the ProgId "Doc" and the extension "txt", ext becomes ".txt", the class key "Doc.txt" and
// the extension key ".txt"; on a desktop both keys get "Software\Classes\" in front. ext stays
// without that prefix because callers append it to the ProgId and to the explorer's path.
void InstallationRegistrar::associationKeys(const FileAssociation& association, const FileExtension& extension,
                                            CString& ext, CString& classKey, CString& extensionKey) const
{
    ext = extension.getName();
    // The test for an empty name comes first, as ext[0] needs a character to look at.
    if (ext.IsEmpty() || ext[0] != u'.')
        ext = u"." + ext;
    classKey = association.getProgId() + ext;
    extensionKey = ext;
    if (device_.isDesktopTarget()) {
        classKey = kDesktopClasses + classKey;
        extensionKey = kDesktopClasses + extensionKey;
    }
}

void InstallationRegistrar::registerFileAssociations(const std::vector<std::shared_ptr<Feature>>& features)
{
    for (const auto& feature : features) {
        for (int a = 0; a < feature->getFileAssociationCount(); ++a) {
            const FileAssociation& association = *feature->getFileAssociation(a);
            for (int e = 0; e < association.getExtensionCount(); ++e)
                registerExtension(association, *association.getExtension(e));
            if (recorder_) {
                recorder_->beginFeature(feature);
                recorder_->addFileAssociation(association);
            }
        }
    }
}

void InstallationRegistrar::registerExtension(const FileAssociation& association, const FileExtension& extension)
{
    const HalRegKey root = associationRoot();
    CString ext, classKey, extensionKey;
    associationKeys(association, extension, ext, classKey, extensionKey);
    HalRegKey handle = 0;
    // Without the class key the rest is skipped, the extension key included, which would otherwise
    // name a class that does not exist.
    if (!hal_.regCreateKey(root, classKey, HAL_REG_VIEW_DEFAULT, handle)) {
        LogPrintf(u"File association: class key %s not created", classKey.GetString());
        return;
    }
    hal_.regCloseKey(handle);
    if (!association.getDescription().IsEmpty())
        writeDefault(hal_, root, classKey, association.getDescription());

    CString icon = association.getIconPath();
    CString resolved;
    // resolved counts only when the call returns true; a path without a folder token is kept as it
    // stands.
    if (resolveTokenPath(icon, resolved))
        icon = resolved;
    // A path "app.exe" with index 2 becomes "app.exe,2"; a negative index leaves the path without
    // a suffix.
    if (association.getIconIndex() >= 0)
        icon.AppendFormat(u",%d", static_cast<int>(association.getIconIndex()));
    writeDefault(hal_, root, classKey + u"\\DefaultIcon", icon);

    // Verbs and the extension key depend on a command. Without one, only the class with its
    // description and icon is written, and the extension keeps its present owner.
    if (!extension.getExtensionCommand().IsEmpty()) {
        CString program = extension.getExtensionCommand();
        if (resolveTokenPath(program, resolved))
            program = resolved;
        const CString shell = classKey + u"\\shell";
        if (hal_.regCreateKey(root, shell, HAL_REG_VIEW_DEFAULT, handle))
            hal_.regCloseKey(handle);
        // Actions without text and verbs outside the known range get no key. For the program
        // "\App\view.exe" and the action "%1" the command is "\App\view.exe" in quotes, a blank
        // and %1.
        for (const auto& [verb, action] : extension.getActions()) {
            if (action.IsEmpty() || verb < FILE_VERB_NONE || verb > FILE_VERB_FIND)
                continue;
            CString command;
            command.Format(u"\"%s\" %s", program.GetString(), action.GetString());
            writeDefault(hal_, root, shell + u"\\" + fileVerbName(verb) + u"\\command", command);
        }
        // The value is the class name without the "Software\Classes\" prefix;
        // removeFileAssociations compares against this same text to recognise its own key.
        writeDefault(hal_, root, extensionKey, association.getProgId() + ext);
    }
    if (extension.getExpAssReset() != FILE_EXTENSION_RESET_NONE && device_.isDesktopTarget())
        resetExplorerChoice(ext);
}

// Forgets the choice of program that the desktop's explorer kept for the extension, so that the
// new association takes effect: for every user, or for the current one.
void InstallationRegistrar::resetExplorerChoice(const CString& ext)
{
    if (!device_.isForAllUsers()) {
        regDeleteKeyTree(hal_, HAL_HKEY_CURRENT_USER, kExplorerChoices + ext, HAL_REG_VIEW_64);
        return;
    }
    HalRegKey users = 0;
    if (!hal_.regOpenKey(kHkeyUsers, CString(), HAL_REG_VIEW_64, 0, users))
        return;
    // The names are collected and the handle closed before anything is deleted, so the deletions
    // cannot disturb the enumeration by index.
    std::vector<CString> names;
    CString name, className;
    for (DWORD i = 0; hal_.regEnumKeys(users, i, name, className); ++i)
        names.push_back(name);
    hal_.regCloseKey(users);
    for (const CString& user : names)
        regDeleteKeyTree(hal_, kHkeyUsers, user + u"\\" + kExplorerChoices + ext, HAL_REG_VIEW_64);
}

bool InstallationRegistrar::removeFileAssociations(const Feature& feature)
{
    const HalRegKey root = associationRoot();
    platform::RegistryChangeRun changes;
    for (int a = 0; a < feature.getFileAssociationCount(); ++a) {
        const FileAssociation& association = *feature.getFileAssociation(a);
        for (int e = 0; e < association.getExtensionCount(); ++e) {
            CString ext, classKey, extensionKey;
            associationKeys(association, *association.getExtension(e), ext, classKey, extensionKey);
            // The class key goes without a look at its owner, since its name already holds the
            // association's ProgId; the shared extension key needs the test below.
            regDeleteKeyTree(hal_, root, classKey, HAL_REG_VIEW_DEFAULT);
            // The extension key is ours only while it names our class: another program may have
            // taken the extension since, or owned it before (an extension without a command never
            // got a key from us).
            CString owner;
            if (readRegistryStringValue(hal_, root, extensionKey, HAL_REG_VIEW_DEFAULT, CString(), owner) &&
                owner == association.getProgId() + ext)
                regDeleteKeyTree(hal_, root, extensionKey, HAL_REG_VIEW_DEFAULT);
        }
    }
    return endRegistryChanges(changes, u"The removals of file associations");
}
