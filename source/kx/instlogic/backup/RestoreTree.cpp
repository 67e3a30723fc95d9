/*
 * Turns the flat entry list of an archive into a folder tree and then sorts the tree's files into
 * restore groups. The tree must be built first, since the grouping looks up each rule's folder
 * among the root's children. Both maps share the same group objects, so a decision made through a
 * stem is seen through each archive file of that group. A separate check judges entry names by
 * their text alone.
 */
#include "source/kx/instlogic/backup/RestoreTree.h"

#include "source/kx/instlogic/backup/RestoreFileComponent.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

// Returns the existing folder or adds a new one, so entries may name a folder repeatedly, or not
// list it before its files. A file of that name is not reused. The static cast relies on folder
// nodes in this tree being FileList objects, which holds because this function creates them.
std::shared_ptr<FileList> childFolder(FileList& node, const CString& name)
{
    const int index = node.findChild(name);
    if (index >= 0 && !node.getChild(index)->isFile())
        return std::static_pointer_cast<FileList>(node.getChild(index));
    const std::shared_ptr<FileList> folder = FileList::create(name);
    node.addChild(folder);
    return folder;
}

// Every file below the folder, at any depth, maps to the group.
void mapFilesBelow(const FileList& folder, const CString& path, const std::shared_ptr<RestoreGroup>& group,
                   RestoreGroupMap& byEntry)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        const CString childPath = path + u"/" + child->getName();
        if (child->isFile())
            byEntry[childPath] = group;
        else
            mapFilesBelow(static_cast<const FileList&>(*child), childPath, group, byEntry);
    }
}

void scanFolder(const FileList& folder, const CString& path, bool overwrite, RestoreGroupMap& byStem,
                RestoreGroupMap& byEntry)
{
    // The first pass handles files only, so that the stems of this folder are all known before the
    // second pass compares subfolders with them.
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = std::dynamic_pointer_cast<RestoreFileComponent>(folder.getChild(i));
        if (!child)
            continue;
        const CString fullPath = path + u"/" + child->getName();
        const CString stem = removeExtension(fullPath);
        // The reference points into the map, where a new stem starts as a null pointer and is
        // filled in below. "Jobs/a.zel" and "Jobs/a.bmp" both have the stem "Jobs/a" and land in
        // one group, whose decision is set when its first file arrives.
        std::shared_ptr<RestoreGroup>& group = byStem[stem];
        if (!group) {
            group = std::make_shared<RestoreGroup>();
            group->stemPath = stem;
            group->decision = overwrite ? RESTORE_WRITE : RESTORE_UNDECIDED;
        }
        group->files.push_back(child);
        byEntry[fullPath] = group;
    }
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        if (child->isFile())
            continue;
        const auto& subfolder = static_cast<const FileList&>(*child);
        const CString fullPath = path + u"/" + child->getName();
        const auto group = byStem.find(fullPath);
        // A folder named like a stem belongs to that group as a whole: "Jobs/a/x.bmp" follows the
        // decision for "Jobs/a" and forms no group of its own. Other folders are searched for
        // groups in turn.
        if (group != byStem.end()) {
            group->second->sameNameFolder = std::static_pointer_cast<FileList>(child);
            mapFilesBelow(subfolder, fullPath, group->second, byEntry);
        } else {
            scanFolder(subfolder, fullPath, overwrite, byStem, byEntry);
        }
    }
}

}  // namespace

std::shared_ptr<FileList> buildRestoreTree(const std::vector<SevenZipEntry>& entries)
{
    const std::shared_ptr<FileList> root = FileList::create();
    for (const SevenZipEntry& entry : entries) {
        const int slash = entry.name.ReverseFind(u'/');
        if (slash < 0 && !entry.isFolder)
            continue;
        std::shared_ptr<FileList> node = root;
        const CString folderPart = slash < 0 ? CString() : entry.name.Left(slash);
        for (int start = 0; start < folderPart.GetLength();) {
            int end = folderPart.Find(u'/', start);
            if (end < 0)
                end = folderPart.GetLength();
            // Empty pieces, as in "a//b", are passed over.
            if (end > start)
                node = childFolder(*node, folderPart.Mid(start, end - start));
            start = end + 1;
        }
        const CString leaf = entry.name.Mid(slash + 1);
        // A folder that an earlier file entry already brought into being is found again here
        // rather than added twice.
        if (entry.isFolder)
            childFolder(*node, leaf);
        else
            node->addChild(RestoreFileComponent::create(leaf, entry.size, entry.crc));
    }
    return root;
}

CString backupRulePrefix(const CString& groupName, size_t ruleIndex)
{
    if (ruleIndex == 0)
        return groupName;
    CString prefix;
    prefix.Format(u"%s-%d", groupName.GetString(), static_cast<int>(ruleIndex));
    return prefix;
}

void buildRestoreGroups(const std::vector<BackupGroup>& groups, const FileList& tree, RestoreGroupMap& byStem,
                        RestoreGroupMap& byEntry)
{
    for (const BackupGroup& group : groups) {
        for (size_t r = 0; r < group.rules.size(); ++r) {
            const BackupRule& rule = group.rules[r];
            // Skipped rules still use up their index, which keeps the later prefixes in step with
            // the archive's folder names.
            if (!rule.includeFolderSameName)
                continue;
            const CString prefix = backupRulePrefix(group.name, r);
            const int index = tree.findChild(prefix);
            // A rule without a folder of its own in the archive contributes no groups.
            if (index < 0 || tree.getChild(index)->isFile())
                continue;
            const bool overwrite = rule.actionIfPresent.CompareNoCase(u"Overwrite") == 0;
            scanFolder(static_cast<const FileList&>(*tree.getChild(index)), prefix, overwrite, byStem, byEntry);
        }
    }
}

bool isContainedRestoreName(const CString& name)
{
    const std::u16string& text = name.str();
    if (text.empty() || text[0] == u'/' || text[0] == u'\\' || text.find(u':') != std::u16string::npos)
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string piece = text.substr(start, end - start);
        // Only a whole piece counts: "a/../b" is refused, while "a..b" passes. Both kinds of slash
        // separate pieces.
        if (piece == u"." || piece == u"..")
            return false;
        start = end + 1;
    }
    return true;
}
