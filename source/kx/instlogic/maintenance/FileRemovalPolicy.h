// What becomes of the files of a removed feature: deleted, or set aside by an update that may have
// to put them back. An empty removeFile deletes the file; an empty enterFolder does nothing.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/CString.h"

class Feature;
class FileEntryBase;

struct FileRemovalPolicy {
    // Before anything of the feature goes (its scripts, registrations, shortcuts, files): a rollback
    // journal names the feature here, so that a kill at any later moment brings all of it back.
    std::function<void()> begin;
    // A folder of the feature, at its device path, is about to be emptied.
    std::function<void(const std::shared_ptr<FileEntryBase>& folder, const CString& path)> enterFolder;
    // Takes the file at the device path away; false when it stays.
    std::function<bool(const std::shared_ptr<FileEntryBase>& file, const CString& path)> removeFile;
    // An emptied folder at the device path stays when this answers true: files set aside come back
    // into it, and a folder made anew would not be the one the user had.
    std::function<bool(const CString& path)> keepFolder;
};

// The policy of each removed feature.
using FileRemovalPolicies = std::function<FileRemovalPolicy(const std::shared_ptr<Feature>&)>;
