// What this run put on the target, per feature: a record per feature tree path holding the folders
// and files written, the registry, shortcuts, file associations and scripts, and the bytes copied.
// At the end of the run the records go into the installed log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/content/ChildNameTable.h"

class Feature;
class FeatureScript;
class FileAssociation;
class FileComponent;
class FileEntryBase;
class FileList;
class InstalledLog;
class RegistryRoot;
class Shortcut;

class InstalledItemsRecorder {
public:
    explicit InstalledItemsRecorder(std::shared_ptr<InstalledLog> log) : log_(std::move(log)) { }
    InstalledItemsRecorder(const InstalledItemsRecorder&) = delete;
    InstalledItemsRecorder& operator=(const InstalledItemsRecorder&) = delete;

    // The feature's record (made on first use) becomes the current one; every recording step
    // names its feature first.
    void beginFeature(const std::shared_ptr<Feature>& feature);
    const std::shared_ptr<Feature>& getCurrentFeature() const { return feature_; }
    // The current feature was skipped: its record is marked failed and counts no bytes.
    void markFailed();
    void addBytes(std::uint64_t count);
    void addRegistry(const RegistryRoot& root);
    void addShortcut(const Shortcut& shortcut, const CString& resolvedPath);
    void addFileAssociation(const FileAssociation& association);
    void addScript(const FeatureScript& script);
    // Finds or makes the node of a device path ("\" or "/" separated) in the current record's
    // tree; an existing node of the other kind is left alone. A folder made here takes room for
    // `children` entries at once (a package folder's count of children, which it is about to write).
    void addFolder(const CString& path, std::uint32_t attributes, size_t children = 0);
    // `source`, when given, is the file's entry in the tree it was written from: the record takes
    // its name's text from it rather than copying it (a package's files are many).
    void addFile(const CString& path, std::uint32_t attributes, const FileComponent* source = nullptr);
    // Every record, with its byte total as required space, goes into the installed log.
    void commit();
    void collectFeatures(std::set<std::shared_ptr<Feature>>& features) const;

    // A file of that name (compared without case) was recorded in this run, for any feature.
    bool holdsFileNamed(const CString& name) const;
    // A record of the feature at that tree path was begun in this run.
    bool hasRecord(const CString& treePath) const { return records_.count(treePath) != 0; }
    // The current record's byte total (0 without a current record).
    std::uint32_t getCurrentBytes() const;

private:
    struct Record {
        std::shared_ptr<Feature> feature;
        std::uint32_t bytes = 0;
    };

    // A folder on the way to the last node, with its children by name: files arrive folder by
    // folder, so a folder's next child is found without a look at the others, and the next
    // folder of a folder of many (a product of a thousand folders) without a look at its sisters.
    struct OpenFolder {
        std::shared_ptr<FileList> node;
        ChildNameTable children;  // its children's names do not change while the run records
    };
    // The folders from the record's tree down to the one the last node went into.
    struct LastFolder {
        const Record* record = nullptr;
        std::vector<CString> path;
        std::vector<OpenFolder> folders;  // the tree first, then one per name of `path`
    };

    // Opens the folder `node` below the last one of last_.
    void openFolder(std::shared_ptr<FileList> node);

    void addNode(const CString& path, std::uint32_t attributes, bool file, size_t children = 0,
                 const FileComponent* source = nullptr);
    // The folder node of `path` in the current record, made with `attributes` where missing; null
    // when a file stands where a folder is wanted.
    std::shared_ptr<FileList> folderNode(const std::vector<CString>& path, std::uint32_t attributes);

    std::shared_ptr<InstalledLog> log_;
    std::shared_ptr<Feature> feature_;
    Record* current_ = nullptr;
    std::map<CString, Record> records_;
    LastFolder last_;
    // The last folder made with room for its children, and that room, for its table of names.
    const FileEntryBase* roomy_ = nullptr;
    size_t room_ = 0;
};

// A file entry of that name (compared without case) anywhere below the node.
bool treeHoldsFileNamed(const FileEntryBase& node, const CString& name);
