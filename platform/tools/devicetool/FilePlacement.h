// The device changes of one CAB installation, undone together when one of them fails: files
// placed (a replaced file kept aside until the end), files deleted (kept aside as well), folders
// created and removed. Every path is a device path, so nothing is written outside the root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace devicetool {

class FilePlacement {
public:
    FilePlacement() = default;
    ~FilePlacement();  // undoes what was not committed
    FilePlacement(const FilePlacement&) = delete;
    FilePlacement& operator=(const FilePlacement&) = delete;

    // Creates the folder with every missing level. False with the reason.
    bool makeFolder(const std::u16string& folder, std::string& reason);
    // Places the host file's bytes as the device file `target`, replacing a file there.
    bool place(const std::filesystem::path& source, const std::u16string& target, std::string& reason);
    // Deletes the device file `target`; a missing file is nothing to do.
    bool remove(const std::u16string& target, std::string& reason);
    // Removes the folder when it is empty; one that holds something stays.
    bool removeFolderIfEmpty(const std::u16string& folder, std::string& reason);

    // Keeps every change and drops what was kept aside.
    void commit();
    // Undoes every change, newest first.
    void rollback();

private:
    enum class Kind { MadeFolder, Placed, Deleted, RemovedFolder };
    struct Change {
        Kind kind;
        std::u16string path;
        std::u16string kept;  // the former file, kept aside; empty when there was none
    };
    bool keepAside(const std::u16string& target, std::u16string& kept, std::string& reason);

    std::vector<Change> changes_;
};

}  // namespace devicetool
