/*
 * Packs long lists of records and of written files into runs and works out single ones on demand.
 * A new run starts where the kind, owner or sequence breaks, and a lookup finds its run by binary
 * search, then counts on from the run's first item. Both classes rely on runs standing in
 * ascending order of their first index, which appending and cutting at the end keep. WrittenFiles
 * stores only checksums for most files and takes names and sizes from PackageRecords, so it must
 * be given the same records its files were added with.
 */
#include "source/kx/instlogic/archive/PackageRecord.h"

#include <algorithm>
#include <stdexcept>

#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/FileStore.h"

PackageRecord PackageRecord::file(std::shared_ptr<FileStore> files, std::uint32_t index, std::uint64_t size)
{
    return {PACKAGE_ITEM_FILE, index, size, std::move(files)};
}

PackageRecord PackageRecord::folder(std::shared_ptr<FileList> folder)
{
    return {PACKAGE_ITEM_FOLDER, 0, 0, std::move(folder)};
}

PackageRecord PackageRecord::other(std::uint32_t type, std::uint64_t size)
{
    return {type, 0, size, nullptr};
}

std::shared_ptr<FileList> PackageRecord::getFolder() const
{
    // The owner is held as an untyped pointer, so the type alone tells what it may be cast to: a
    // file record's owner is a FileStore and must not reach this cast.
    if (type_ != PACKAGE_ITEM_FOLDER || !owner_)
        return nullptr;
    return std::const_pointer_cast<FileList>(std::static_pointer_cast<const FileList>(owner_));
}

std::shared_ptr<FileEntryBase> PackageRecord::entry() const
{
    if (type_ == PACKAGE_ITEM_FILE && owner_)
        return FileComponent::of(std::const_pointer_cast<FileStore>(std::static_pointer_cast<const FileStore>(owner_)),
                                 file_);
    return getFolder();
}

std::u16string PackageRecord::name() const
{
    if (type_ == PACKAGE_ITEM_FILE && owner_)
        return static_cast<const FileStore*>(owner_.get())->name(file_);
    if (type_ == PACKAGE_ITEM_FOLDER && owner_)
        return static_cast<const FileList*>(owner_.get())->getName().str();
    return {};
}

void PackageRecords::push_back(const PackageRecord& record)
{
    const size_t at = sizes_.size();
    // A size of 4 GiB or more is kept beside the records, in their order.
    const bool large = record.size_ >= kLargeSize;
    // A size of exactly 4294967295 goes here too, because that value in sizes_ is the mark for
    // this list. Indexes only grow, which keeps the list sorted for the search in operator[].
    if (large)
        largeSizes_.push_back({at, record.size_});
    std::uint32_t place = kOther;
    std::uint32_t value = record.type_;
    const bool file = record.type_ == PACKAGE_ITEM_FILE && record.owner_;
    if (file || record.type_ == PACKAGE_ITEM_FOLDER) {
        // Only the last owner is compared, so files of store A, then folder B, then another file
        // of A give three owners: A, B, A.
        if (owners_.empty() || owners_.back() != record.owner_) {
            // The owner's number shares 32 bits with the kind, so it must stay below 1 << 30 or it
            // would spill into the kind bits.
            if (owners_.size() >= kFile)
                throw std::length_error("PackageRecords: too many folders");
            owners_.push_back(record.owner_);
        }
        place = (file ? kFile : kFolder) | static_cast<std::uint32_t>(owners_.size() - 1);
        value = file ? record.file_ : 0;
    }
    // A record goes on the last run when it is of the same kind and owner, and a file of the next
    // place in its store.
    const bool follows = !runs_.empty() && runs_.back().place == place && valueAt(runs_.back(), at) == value;
    // Files at places 0, 1 and 2 of one store, added as records 5, 6 and 7, share the run that
    // starts at 5 with value 0. If record 8 is place 4, valueAt gives 0 + (8 - 5) = 3, so a new
    // run starts.
    if (!follows)
        runs_.push_back({at, place, value});
    sizes_.push_back(large ? kLargeSize : static_cast<std::uint32_t>(record.size_));
}

std::uint32_t PackageRecords::valueAt(const Run& run, size_t index)
{
    // Only file runs count upwards; other runs repeat one value. The index may be one past the
    // run's last record, which is how push_back asks what value would continue it.
    return (run.place & kKinds) == kFile ? run.value + static_cast<std::uint32_t>(index - run.first) : run.value;
}

PackageRecord PackageRecords::operator[](size_t index) const
{
    // at() throws for an index past the end, so the searches below work on an index that exists.
    std::uint64_t size = sizes_.at(index);
    if (size == kLargeSize) {
        const auto large = std::lower_bound(largeSizes_.begin(), largeSizes_.end(), index,
                                            [](const auto& entry, size_t at) { return entry.first < at; });
        size = large->second;
    }
    // The first run starting after the index is found, and the one before it holds the record:
    // with runs at 0, 5 and 9, index 7 finds 9 and steps back to 5. The first run starts at 0, so
    // there is one to step back to.
    const Run& run = *(std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](size_t at, const Run& run) { return at < run.first; }) -
                       1);
    const std::uint32_t value = valueAt(run, index);
    const std::uint32_t kind = run.place & kKinds;
    if (kind == kOther)
        return {value, 0, size, nullptr};
    const std::shared_ptr<const void>& owner = owners_[run.place & ~kKinds];
    if (kind == kFile)
        return {PACKAGE_ITEM_FILE, value, size, owner};
    return {PACKAGE_ITEM_FOLDER, 0, size, owner};
}

void PackageRecords::clear()
{
    sizes_.clear();
    runs_.clear();
    owners_.clear();
    largeSizes_.clear();
}

void WrittenFiles::add(const WrittenFile& file, std::uint32_t record, std::u16string_view name)
{
    const std::u16string& path = file.path.str();
    // The name must be the whole last part of the path. For "bin\tool.dll" the name "tool.dll"
    // matches and leaves "bin\", but "l.dll" does not, as no separator stands before it.
    const bool named = !name.empty() && path.size() >= name.size() &&
                       std::u16string_view(path).substr(path.size() - name.size()) == name &&
                       (path.size() == name.size() || path[path.size() - name.size() - 1] == u'\\' ||
                        path[path.size() - name.size() - 1] == u'/');
    const std::u16string_view folder(path.data(), named ? path.size() - name.size() : path.size());
    const auto first = static_cast<std::uint32_t>(entries_.size());
    // A file goes on the run of the last when it is of the same folder and of the next record.
    const bool follows = named && !folders_.empty() && folders_.back().record != kWhole &&
                         folders_.back().record + (first - folders_.back().first) == record &&
                         std::u16string_view(folders_.back().path.str()) == folder;
    // With a last run of first 10 and record 40, entry 12 continues it only if its record is 42; a
    // folder record in between breaks the run. The size is stored only for a whole path, since
    // otherwise the record gives it.
    if (!follows)
        folders_.push_back({first, named ? record : kWhole, CString(folder), named ? 0 : file.size});
    entries_.push_back(file.check);
}

const WrittenFiles::Folder& WrittenFiles::folderOf(size_t index) const
{
    if (index >= entries_.size())
        throw std::out_of_range("WrittenFiles: no such file");
    const auto found = std::upper_bound(folders_.begin(), folders_.end(), index,
                                        [](size_t at, const Folder& folder) { return at < folder.first; });
    return *(found - 1);
}

CString WrittenFiles::path(size_t index, const PackageRecords& records) const
{
    const Folder& folder = folderOf(index);
    if (folder.record == kWhole)
        return folder.path;
    const size_t record = folder.record + (index - folder.first);
    // A record that is out of range or has no name gives an empty path; fileSize answers 0 for one
    // out of range.
    if (record >= records.size() || !records[record].named())
        return CString();
    return CString(folder.path.str() + records[record].name());
}

std::uint64_t WrittenFiles::fileSize(size_t index, const PackageRecords& records) const
{
    const Folder& folder = folderOf(index);
    if (folder.record == kWhole)
        return folder.size;
    const size_t record = folder.record + (index - folder.first);
    return record < records.size() ? records[record].size() : 0;
}

void WrittenFiles::keepWholePaths(const PackageRecords& records)
{
    if (std::none_of(folders_.begin(), folders_.end(), [](const Folder& folder) { return folder.record != kWhole; }))
        return;
    // Must run while the records still hold these files. The new list is built aside because path
    // and fileSize read the old runs until the last file is done.
    std::vector<Folder> folders;
    folders.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        folders.push_back({static_cast<std::uint32_t>(i), kWhole, path(i, records), fileSize(i, records)});
    folders_ = std::move(folders);
}

void WrittenFiles::resize(size_t count)
{
    if (count >= entries_.size())
        return;
    entries_.resize(count);
    // A run's end is not stored, so one that straddles the cut needs no change: with runs at 0, 5
    // and 9 and a count of 7, the last goes and the run at 5 keeps files 5 and 6.
    while (!folders_.empty() && folders_.back().first >= count)
        folders_.pop_back();
}

void WrittenFiles::clear()
{
    folders_.clear();
    entries_.clear();
}
