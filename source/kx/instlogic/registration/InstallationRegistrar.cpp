/*
 * Carries a feature's shortcuts, registry tree and flagged files to the target, and takes registry
 * trees away again. Writing and removing a tree both start from forEachTopKey, which picks the
 * device hive, and then recurse key by key with writeKey or removeKey. Paths and texts pass
 * through the folder services first, because the model holds them with tokens. Writing logs a
 * failure and goes on, while a removal collects its changes in a RegistryChangeRun whose end
 * decides the result. The optional recorder is told the feature before that feature's items.
 */
#include "source/kx/instlogic/registration/InstallationRegistrar.h"

#include <functional>

#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/registry/RegistryValue.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// Below HKEY_LOCAL_MACHINE; the name of the shortcut's link file follows as the last part.
const CString kStartMenuIcons = u"Security\\Shell\\StartInfo\\Start\\";

// The platform of the connected device; PLATFORM_UNKNOWN when it cannot be told.
PlatformId devicePlatform(HalInterface& hal)
{
    DeviceCode code {};
    if (hal.getDeviceType(code, false) != DetectionResult::DeviceConnected)
        return PLATFORM_UNKNOWN;
    return deviceCodeToPlatformId(code);
}

// The keys right below each hive that has content, with the device key of their hive. The hive
// keys themselves are the device's and are never written or removed.
void forEachTopKey(const RegistryRoot& root, bool forAllUsers,
                   const std::function<void(HalRegKey, const RegistryKey&)>& visit)
{
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive) {
        if (!root.hiveHasContent(hive))
            continue;
        const HalRegKey hkey = registryHiveToHkey(hive, forAllUsers);
        const auto& top = root.getHive(hive);
        for (int i = 0; i < top->childCount(); ++i) {
            const auto child = top->childAt(i);
            // Values directly below a hive are passed over: they would belong to the hive key
            // itself. The cast relies on a child that is not a value being a key.
            if (!child->isValue())
                visit(hkey, static_cast<const RegistryKey&>(*child));
        }
    }
}

}  // namespace

// To be called once the last change of the step is made, since the result of end() speaks for the
// whole run.
bool endRegistryChanges(platform::RegistryChangeRun& changes, const CString& what)
{
    const LONG rc = changes.end();
    if (rc == ERROR_SUCCESS)
        return true;
    const auto code = static_cast<DWORD>(rc);
    // Three store errors get their own wording; other codes share the last text and are told apart
    // by the number in the message.
    const WCHAR* cause = code == ERROR_OUTOFMEMORY ? u"the registry is full"
                         : code == ERROR_BADDB     ? u"the registry store cannot be read"
                         : code == ERROR_CANTWRITE ? u"the registry store cannot be written"
                                                   : u"the registry store refused them";
    LogFailureReason(u"%s were not written to the registry: %s (error %ld)", what.GetString(), cause,
                     static_cast<long>(rc));
    return false;
}

InstallationRegistrar::InstallationRegistrar(DeviceServices& device, FolderServices& folders, HalInterface& hal,
                                             FileRegistrar& files, InstalledItemsRecorder* recorder)
    : device_(device), folders_(folders), hal_(hal), files_(files), recorder_(recorder)
{
}

// Tries the path context's own split first, then the form with a backslash. For "<App>\bin\a.exe"
// the separator is at 5 and the character at 4 is ">", so the token is "<App>" and the rest
// "bin\a.exe". Callers may use resolved only after true.
bool InstallationRegistrar::resolveTokenPath(const CString& path, CString& resolved) const
{
    CString token, rest;
    if (!HalPathContext::splitFolderToken(path, token, rest)) {
        // Projects also write the token followed by a backslash; it ends there as well.
        const int separator = path.Find(u'\\');
        // The order of the tests matters: once the first character is known to be "<", a separator
        // that was found is at least 1, so path[separator - 1] stays inside the text.
        if (path.IsEmpty() || path[0] != u'<' || separator < 0 || path[separator - 1] != u'>')
            return false;
        token = path.Left(separator);
        rest = path.Mid(separator + 1);
    }
    folders_.getPathContext().resolve(resolved, token, rest);
    // An empty result is the sign that the token could not be expanded.
    return !resolved.IsEmpty();
}

CString InstallationRegistrar::expanded(const CString& text) const
{
    CString out;
    if (!folders_.expandTokens(text, hal_, out)) {
        LogPrintf(u"Registration: cannot expand \"%s\"", text.GetString());
        out.Empty();
    }
    return out;
}

void InstallationRegistrar::registerShortcuts(const std::vector<std::shared_ptr<Feature>>& features)
{
    // Asked once before the loop, as it queries the device and the answer holds for all the
    // shortcuts.
    const bool wm6 = devicePlatform(hal_) == PLATFORM_WM6;
    for (const auto& feature : features) {
        if (recorder_)
            recorder_->beginFeature(feature);
        for (int i = 0; i < feature->getShortcutCount(); ++i) {
            const Shortcut& shortcut = *feature->getShortcut(i);
            CString target;
            // A shortcut whose target cannot be resolved is neither created nor recorded.
            if (!resolveTokenPath(shortcut.getLinkedTo(), target)) {
                LogPrintf(u"Shortcut %s: no target in \"%s\"", shortcut.getName().GetString(),
                          shortcut.getLinkedTo().GetString());
                continue;
            }
            if (!hal_.createShortcut(shortcut, device_.isForAllUsers(), target))
                LogPrintf(u"Shortcut %s was not created", shortcut.getName().GetString());
            // Recorded with the resolved target, and also when the creation above reported a
            // failure.
            if (recorder_)
                recorder_->addShortcut(shortcut, target);
            CString icon;
            // The icon key is for Windows Mobile 6 only; on other platforms the path is not even
            // resolved. An icon path that cannot be resolved ends this shortcut without a log
            // line.
            if (shortcut.getIconPath().IsEmpty() || !wm6 || !resolveTokenPath(shortcut.getIconPath(), icon))
                continue;
            icon.Replace(u'/', u'\\');
            // A shortcut named "Editor" gets its "Icon" value in the key that ends in
            // "Start\Editor.lnk".
            if (!writeRegistryStringValue(hal_, HAL_HKEY_LOCAL_MACHINE, kStartMenuIcons + shortcut.getName() + u".lnk",
                                          HAL_REG_VIEW_DEFAULT, u"Icon", icon, false))
                LogPrintf(u"Shortcut %s: icon not registered", shortcut.getName().GetString());
        }
    }
}

// Features without registry content are skipped before the recorder hears of them. The tree is
// recorded after the writing, whatever single keys or values failed, as writeRegistryTree reports
// no result.
void InstallationRegistrar::registerRegistry(const std::vector<std::shared_ptr<Feature>>& features)
{
    for (const auto& feature : features) {
        if (!feature->hasRegistryContent())
            continue;
        if (recorder_)
            recorder_->beginFeature(feature);
        writeRegistryTree(*feature->getRegistry());
        if (recorder_)
            recorder_->addRegistry(*feature->getRegistry());
    }
}

void InstallationRegistrar::writeRegistryTree(const RegistryRoot& root)
{
    forEachTopKey(root, device_.isForAllUsers(),
                  [this](HalRegKey hkey, const RegistryKey& key) { writeKey(hkey, key); });
}

namespace {

// One value under the key's expanded path; a number for Dword values, else a text with its
// tokens expanded.
void writeValue(HalInterface& hal, const FolderServices& folders, HalRegKey root, const CString& keyPath,
                const RegistryValue& value, const CString& name)
{
    bool written = false;
    if (value.getFormat() == RegistryFormat::Dword) {
        unsigned number = 0;
        parseUInt(value.getData().GetString(), number);
        written = writeRegistryDwordValue(hal, root, keyPath, HAL_REG_VIEW_64, name, number);
    } else {
        CString text;
        // A text that cannot be expanded is not written at all, so no raw token reaches the
        // registry.
        if (!folders.expandTokens(value.getData(), hal, text)) {
            LogPrintf(u"Registry value %s\\%s: cannot expand \"%s\"", keyPath.GetString(), name.GetString(),
                      value.getData().GetString());
            return;
        }
        // The last argument is true only for the Expand format; other texts are written as plain
        // strings.
        written = writeRegistryStringValue(hal, root, keyPath, HAL_REG_VIEW_64, name, text,
                                           value.getFormat() == RegistryFormat::Expand);
    }
    if (!written)
        LogPrintf(u"Registry value %s\\%s was not written", keyPath.GetString(), name.GetString());
}

}  // namespace

// Creates the key, then writes its values and subkeys. Only the hive is handed down in the
// recursion, so getPath() has to give the full path below the hive, not a part relative to the
// parent.
void InstallationRegistrar::writeKey(HalRegKey root, const RegistryKey& key)
{
    CString path;
    if (!folders_.expandTokens(key.getPath(), hal_, path) || path.IsEmpty()) {
        LogPrintf(u"Registry key %s: cannot expand its path", key.getPath().GetString());
        return;
    }
    HalRegKey handle = 0;
    // Created even when no value follows, so an empty key of the tree exists on the target as
    // well. The handle is closed at once because the value writers take root and path.
    if (!hal_.regCreateKey(root, path, HAL_REG_VIEW_64, handle)) {
        LogPrintf(u"Registry key %s was not created (%u)", path.GetString(),
                  static_cast<unsigned>(hal_.getLastError()));
        return;
    }
    hal_.regCloseKey(handle);
    // A default value with empty data is not written; the empty name passed on selects the default
    // value.
    if (const auto& standard = key.getDefaultValue(); standard && !standard->getData().IsEmpty())
        writeValue(hal_, folders_, root, path, *standard, CString());
    for (int i = 0; i < key.childCount(); ++i) {
        const auto child = key.childAt(i);
        if (child->isValue())
            writeValue(hal_, folders_, root, path, static_cast<const RegistryValue&>(*child), child->getName());
        else
            writeKey(root, static_cast<const RegistryKey&>(*child));
    }
}

bool InstallationRegistrar::removeRegistryTree(const RegistryRoot& root)
{
    // Must exist before the first deletion and be ended after the last one, so that the removals
    // reach the store together.
    platform::RegistryChangeRun changes;
    forEachTopKey(root, device_.isForAllUsers(),
                  [this](HalRegKey hkey, const RegistryKey& key) { removeKey(hkey, key); });
    return endRegistryChanges(changes, u"The removals of registry values");
}

// Works from the leaves up: values and subkeys go first, so a key whose subkeys were just removed
// can be found empty itself. A path that cannot be expanded leaves the key and all below it in
// place.
void InstallationRegistrar::removeKey(HalRegKey root, const RegistryKey& key)
{
    CString path;
    if (!folders_.expandTokens(key.getPath(), hal_, path) || path.IsEmpty()) {
        LogPrintf(u"Registry key %s: cannot expand its path", key.getPath().GetString());
        return;
    }
    // Opens and closes the key for each value, so no handle of this method is open when the key
    // itself is deleted at the end.
    const auto deleteValue = [&](const CString& name) {
        HalRegKey handle = 0;
        if (!hal_.regCreateKey(root, path, HAL_REG_VIEW_64, handle))
            return;
        hal_.regDeleteValue(handle, name);
        hal_.regCloseKey(handle);
    };
    for (int i = 0; i < key.childCount(); ++i) {
        const auto child = key.childAt(i);
        if (child->isValue())
            deleteValue(child->getName());
        else
            removeKey(root, static_cast<const RegistryKey&>(*child));
    }
    // Deleted whenever the model has a default value, even one with empty data that writeKey left
    // out.
    if (key.getDefaultValue())
        deleteValue(CString());
    // Keys that other programs filled stay.
    bool empty = false;
    // Both parts are needed: when the question itself fails, nothing is known about the content
    // and the key stays.
    if (hal_.regKeyIsEmpty(root, path, HAL_REG_VIEW_64, empty) && empty)
        hal_.regDeleteKey(root, path, HAL_REG_VIEW_64);
}

// Starts with the children of the content tree; the tree's root node itself is not passed to the
// registrar. A feature without a tree has nothing to do.
void InstallationRegistrar::registerFiles(const Feature& feature, bool installing)
{
    const auto& tree = feature.getContentTree();
    if (!tree)
        return;
    for (int i = 0; i < tree->getChildCount(); ++i)
        registerEntry(*tree->getChild(i), installing);
}

void InstallationRegistrar::registerEntry(const FileEntryBase& node, bool installing)
{
    // A folder is announced before its entries, and its own flags are not looked at: only the flag
    // of each file below decides.
    if (!node.isFile()) {
        files_.onFolder(node);
        for (int i = 0; i < node.getChildCount(); ++i)
            registerEntry(*node.getChild(i), installing);
        return;
    }
    if ((node.getFlags() & FILE_ENTRY_REGISTER) == 0)
        return;
    CString path;
    folders_.getPathContext().resolveItemPath(path, node);
    // While installing, the first operand settles the condition and unregisterFile is not called;
    // it runs only on a removal.
    if (installing || files_.unregisterFile(node, path, 0))
        traceLog(u"Registered " + path);
}
