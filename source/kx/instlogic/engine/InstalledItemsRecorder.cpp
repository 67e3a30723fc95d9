/*
 * Collects what a run installs into one record per feature and hands the records to the installed
 * log at the end. A caller names the feature with beginFeature; the add methods then write to the
 * record current_ points at, and record nothing while there is none. Files and folders pass
 * through addNode, which splits the path and asks folderNode for the parent folder. folderNode
 * keeps the chain of folders of the last path open in last_, so neighbouring files skip the walk
 * from the top.
 */
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"

#include <algorithm>
#include <vector>

#include "source/kx/core/model/components/FeatureScript.h"
#include "source/kx/core/model/components/FileAssociation.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// A record starts as the feature without its content: the copy fills the tree. The feature's own
// tree is not copied on the way (for a product of 100,000 files that took 120 ms and 23 MB).
std::shared_ptr<Feature> makeRecordFeature(const Feature& feature, const CString& treePath)
{
    auto record = feature.clone(false, false);
    // The log finds features by name, so the tree path serves as the record's name: two features
    // called the same under different parents would otherwise replace each other there.
    record->setName(treePath);
    record->clearShortcuts();
    record->clearEnvironmentVariables();
    record->clearFileAssociations();
    record->clearScripts();
    return record;
}

std::vector<CString> splitComponents(const CString& path, bool folder)
{
    // Works on a copy with one kind of separator. "C:\app\bin\" as a folder becomes "C:/app/bin"
    // and gives "C:", "app" and "bin"; empty parts between doubled separators are dropped.
    std::u16string text = path.GetString();
    for (auto& c : text)
        if (c == u'\\')
            c = u'/';
    if (folder && !text.empty() && text.back() == u'/')
        text.pop_back();
    std::vector<CString> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string::npos)
            end = text.size();
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

void InstalledItemsRecorder::beginFeature(const std::shared_ptr<Feature>& feature)
{
    feature_ = feature;
    current_ = nullptr;
    if (!feature)
        return;
    const CString treePath = feature->getEntryPath();
    // A feature begun again goes on with its record, bytes and failed mark included. The pointer
    // kept in current_ stays valid as further records come in, because a std::map does not move
    // its elements.
    auto found = records_.find(treePath);
    if (found == records_.end())
        found = records_.emplace(treePath, Record {makeRecordFeature(*feature, treePath), 0}).first;
    current_ = &found->second;
}

void InstalledItemsRecorder::markFailed()
{
    if (current_ == nullptr)
        return;
    current_->feature->setFailed(true);
    if (feature_)
        feature_->setFailed(true);
    current_->bytes = 0;
}

void InstalledItemsRecorder::addBytes(std::uint64_t count)
{
    if (current_ != nullptr)
        current_->bytes += static_cast<std::uint32_t>(count);
}

void InstalledItemsRecorder::addRegistry(const RegistryRoot& root)
{
    if (current_ != nullptr)
        current_->feature->getRegistry()->copyFrom(root);
}

void InstalledItemsRecorder::addShortcut(const Shortcut& shortcut, const CString& resolvedPath)
{
    if (current_ == nullptr)
        return;
    auto copy = shortcut.clone();
    copy->setLinkedTo(resolvedPath);
    current_->feature->addShortcut(copy);
}

void InstalledItemsRecorder::addFileAssociation(const FileAssociation& association)
{
    if (current_ != nullptr)
        current_->feature->addFileAssociation(association.clone());
}

void InstalledItemsRecorder::addScript(const FeatureScript& script)
{
    if (current_ == nullptr)
        return;
    auto copy = std::make_shared<FeatureScript>();
    copy->copyFrom(script);
    current_->feature->addScript(copy);
}

void InstalledItemsRecorder::addFolder(const CString& path, std::uint32_t attributes, size_t children)
{
    addNode(path, attributes, false, children);
}

void InstalledItemsRecorder::addFile(const CString& path, std::uint32_t attributes, const FileComponent* source)
{
    addNode(path, attributes, true, 0, source);
}

void InstalledItemsRecorder::openFolder(std::shared_ptr<FileList> node)
{
    last_.folders.emplace_back();
    OpenFolder& folder = last_.folders.back();
    folder.children.reset(node.get(), node.get() == roomy_ ? room_ : 0);
    folder.node = std::move(node);
}

std::shared_ptr<FileList> InstalledItemsRecorder::folderNode(const std::vector<CString>& path, std::uint32_t attributes)
{
    // After a change of record the open chain belongs to another tree, so it starts again with the
    // new record's tree alone.
    if (last_.record != current_ || last_.folders.empty()) {
        last_ = LastFolder {current_, {}, {}};
        openFolder(current_->feature->getContentTree());
    }
    // The folders the last path shares with this one are open already.
    size_t shared = 0;
    while (shared < path.size() && shared < last_.path.size() && last_.path[shared] == path[shared])
        ++shared;
    // `folders` holds one entry more than `path`, the tree itself. After "C:/app/bin" the path
    // "C:/app/doc" shares two names, so three folders stay open: the tree, "C:" and "app".
    last_.path.resize(shared);
    last_.folders.resize(shared + 1);
    for (size_t i = shared; i < path.size(); ++i) {
        OpenFolder& here = last_.folders.back();
        const int index = here.children.find(path[i].str());
        std::shared_ptr<FileList> node;
        if (index >= 0) {
            std::shared_ptr<FileEntryBase> child = here.node->getChild(index);
            // A file of this name blocks the way. The folders opened so far stay in last_ and
            // still match its path, so the next call can use them.
            if (child->isFile())
                return nullptr;
            node = std::static_pointer_cast<FileList>(child);
        } else {
            node = FileList::create(path[i]);
            node->setFlags(attributes);
            // The name table is brought up to date right after the node itself; otherwise the next
            // search would miss the new folder and make it twice.
            here.node->addChild(node);
            here.children.addLast();
        }
        last_.path.push_back(path[i]);
        openFolder(std::move(node));
    }
    return last_.folders.back().node;
}

void InstalledItemsRecorder::addNode(const CString& path, std::uint32_t attributes, bool file, size_t children,
                                     const FileComponent* source)
{
    if (current_ == nullptr) {
        LogPrintf(u"Installed items: no feature for %s", path.GetString());
        return;
    }
    const auto parts = splitComponents(path, !file);
    if (parts.empty())
        return;
    const CString& name = parts.back();
    // Missing folders on the way get the attributes of the node being added. For a single part the
    // path is empty and the node goes straight into the record's tree.
    const std::shared_ptr<FileList> folder =
            folderNode(std::vector<CString>(parts.begin(), parts.end() - 1), attributes);
    if (!folder || last_.folders.back().children.holds(name.str()))
        return;  // a file on the way, or the node is there (of either kind)
    if (file) {
        folder->addFile(name.str(), attributes, source);
    } else {
        auto child = FileList::create(name);
        child->reserveChildren(children);
        // The folder is not open yet: openFolder gives its table this room when the first node
        // inside it arrives.
        if (children != 0) {
            roomy_ = child.get();
            room_ = children;
        }
        child->setFlags(attributes);
        folder->addChild(child);
    }
    last_.folders.back().children.addLast();
}

void InstalledItemsRecorder::commit()
{
    if (!log_)
        return;
    for (auto& [path, record] : records_) {
        record.feature->setRequiredSpace(record.bytes);
        // An entry of the same tree path already in the log is replaced, so the log shows what
        // this run recorded for it.
        log_->addFeature(record.feature);
    }
}

void InstalledItemsRecorder::collectFeatures(std::set<std::shared_ptr<Feature>>& features) const
{
    for (const auto& [path, record] : records_)
        features.insert(record.feature);
}

bool InstalledItemsRecorder::holdsFileNamed(const CString& name) const
{
    for (const auto& [path, record] : records_)
        if (treeHoldsFileNamed(*record.feature->getContentTree(), name))
            return true;
    return false;
}

std::uint32_t InstalledItemsRecorder::getCurrentBytes() const
{
    return current_ != nullptr ? current_->bytes : 0;
}

bool treeHoldsFileNamed(const FileEntryBase& node, const CString& name)
{
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        // A folder is searched but its own name is not compared, so a folder called like the file
        // is no match.
        if (child->isFile() ? child->getName().CompareNoCase(name.GetString()) == 0 : treeHoldsFileNamed(*child, name))
            return true;
    }
    return false;
}
