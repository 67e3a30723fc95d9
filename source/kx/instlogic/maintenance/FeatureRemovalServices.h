// What other parts of the installer do when a feature goes away: its removal scripts, the
// unregistration of its files, its update script, and the removal of its registry values and file
// associations. Each default does nothing and lets every file go, so that a removal of files alone
// works without them.
#pragma once

#include "platform/base/CString.h"

class Feature;
class RegistryRoot;

class FeatureRemovalServices {
public:
    virtual ~FeatureRemovalServices() = default;
    // The feature's scripts bound to its removal, run by name.
    virtual void runRemovalScripts(const Feature& feature) { (void)feature; }
    // Unregisters the feature's registered files before any of them goes.
    virtual void unregisterFiles(const Feature& feature) { (void)feature; }
    // A folder of the feature is about to be emptied.
    virtual void enterFolder(const CString& path) { (void)path; }
    // False keeps the file: it is still registered elsewhere.
    virtual bool releaseFile(const CString& path)
    {
        (void)path;
        return true;
    }
    virtual void runUpdateScript(const Feature& feature) { (void)feature; }
    // Removes the values of a registry tree that an installation wrote; false when the removals
    // did not reach the registry store (the run's failure reason says why).
    virtual bool removeRegistry(const RegistryRoot& registry)
    {
        (void)registry;
        return true;
    }
    // False as removeRegistry.
    virtual bool removeFileAssociations(const Feature& feature)
    {
        (void)feature;
        return true;
    }
};
