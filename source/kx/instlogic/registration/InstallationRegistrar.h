// Writes what installed features register on the target, and takes it away again: shortcuts with
// their Start-menu icons, file associations, the registry tree of a feature and the registration
// of flagged files. Every write goes on after a failure and logs it; a step reports only whether
// its registry changes reached the registry store. Registry keys are written through the
// output-side device access.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"

class Feature;
class FileAssociation;
class FileEntryBase;
class FileExtension;
class FileRegistrar;
class InstalledItemsRecorder;
class RegistryKey;
class RegistryRoot;

// Ends a step's run of registry changes, which writes them to the store. False when they did not
// all reach it (refused by a store that cannot be read, or not written): the store's cause is
// logged after `what` and kept as the run's failure reason. A key the store refused for its own
// sake (a name too long) is no failure of the run.
bool endRegistryChanges(platform::RegistryChangeRun& changes, const CString& what);

class InstallationRegistrar {
public:
    // Nothing is owned; the recorder may be null (nothing is recorded).
    InstallationRegistrar(DeviceServices& device, FolderServices& folders, HalInterface& hal, FileRegistrar& files,
                          InstalledItemsRecorder* recorder);
    template <Offers<DeviceServices, FolderServices> Run>
    InstallationRegistrar(Run& run, HalInterface& hal, FileRegistrar& files, InstalledItemsRecorder* recorder)
        : InstallationRegistrar(run, run, hal, files, recorder)
    {
    }

    // Each feature's shortcuts, with the icon key of the Start menu on Windows Mobile 6.
    void registerShortcuts(const std::vector<std::shared_ptr<Feature>>& features);
    // Each feature's file associations: class key, icon, verbs and the extension key.
    void registerFileAssociations(const std::vector<std::shared_ptr<Feature>>& features);
    // Each feature's registry tree, recorded as written.
    void registerRegistry(const std::vector<std::shared_ptr<Feature>>& features);
    // The keys and values of a registry tree, tokens expanded. A key that cannot be created is
    // passed over with everything below it.
    void writeRegistryTree(const RegistryRoot& root);
    // Files with the register flag in the feature's content tree, folders passed to the registrar.
    void registerFiles(const Feature& feature, bool installing);

    // The values of the tree, then each key that is left empty; written to the store together.
    // False when they did not reach the store (see endRegistryChanges).
    bool removeRegistryTree(const RegistryRoot& root);
    // The class key and the extension key of every extension of the feature's associations;
    // written to the store together. False as removeRegistryTree.
    bool removeFileAssociations(const Feature& feature);

    // Where associations live: HKEY_CLASSES_ROOT on the device; on a desktop the local machine
    // with administrator rights, else the current user, below "Software\Classes".
    HalRegKey associationRoot() const;
    // The extension with its dot and the class and extension key paths below associationRoot().
    void associationKeys(const FileAssociation& association, const FileExtension& extension, CString& ext,
                         CString& classKey, CString& extensionKey) const;

private:
    void registerExtension(const FileAssociation& association, const FileExtension& extension);
    void resetExplorerChoice(const CString& ext);
    void writeKey(HalRegKey root, const RegistryKey& key);
    void removeKey(HalRegKey root, const RegistryKey& key);
    void registerEntry(const FileEntryBase& node, bool installing);
    // A path with its folder token resolved through the path context; false without a token or
    // when the token cannot be expanded.
    bool resolveTokenPath(const CString& path, CString& resolved) const;
    CString expanded(const CString& text) const;

    DeviceServices& device_;
    FolderServices& folders_;
    HalInterface& hal_;
    FileRegistrar& files_;
    InstalledItemsRecorder* recorder_;
};
