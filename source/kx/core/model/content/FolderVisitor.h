// What a content-tree entry hands itself to in FileEntryBase::accept. The base does nothing.
#pragma once

class FileComponent;
class FileList;

class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    virtual void visitFile(FileComponent&) { }
    virtual void visitFolder(FileList&) { }
};
