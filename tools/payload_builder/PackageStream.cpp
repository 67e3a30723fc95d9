/*
 * Lays out a feature package and then delivers it as one stream. build() composes the whole header
 * in memory and queues a record for each item at the same point, which keeps the bytes in the
 * header's order. read() hands out the header and then the records, opening host files one at a
 * time. build() must succeed before size() or read() is used, and the sizes it recorded are
 * checked again when each file is opened.
 */
#include "PackageStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "ProjectFeature.h"
#include "platform/base/FileTime.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/instlogic/archive/LittleEndian.h"

namespace {

constexpr std::uint32_t kStreamVersion = 5;
constexpr std::uint32_t kItemEnd = 0;
constexpr std::uint32_t kItemFile = 1;
constexpr std::uint32_t kItemFolder = 2;
constexpr std::int64_t kFileTimeOf1970 = platform::kUnixEpochAsFileTime;

std::uint64_t fileTimeOf(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return 0;
    const auto since1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
    // File times count 100 ns ticks: one second after 1970 is 1,000,000,000 ns / 100 = 10,000,000
    // ticks on top of the 1970 constant.
    const std::int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
    // A time before the file time origin becomes 0, because a negative sum would wrap to a huge
    // unsigned value.
    return ticks < -kFileTimeOf1970 ? 0 : static_cast<std::uint64_t>(ticks + kFileTimeOf1970);
}

// Changes ASCII letters only, so the order does not depend on the host's locale.
std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// A folder's entries: folders first, then files, each group by name without regard to case.
bool listFolder(const std::filesystem::path& folder, std::vector<std::filesystem::directory_entry>& children,
                std::string& error)
{
    std::error_code ec;
    for (const auto& child : std::filesystem::directory_iterator(folder, ec))
        children.push_back(child);
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    // The directory iterator gives entries in no specified order; sorting keeps the header from
    // depending on the file system.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        const bool aFolder = a.is_directory();
        if (aFolder != b.is_directory())
            return aFolder;
        return lowered(a.path().filename().string()) < lowered(b.path().filename().string());
    });
    return true;
}

}  // namespace

bool PackageStream::build(const DescribedEntry& package, std::string& error)
{
    header_.assign(8, 0);  // the length, set at the end
    appendLe32(header_, kStreamVersion);
    records_.clear();
    for (const PackageFolder& folder : package.folders) {
        if (!addFolder(folder.token, folder.source, error))
            return false;
    }
    if (!package.feature.empty()) {
        std::shared_ptr<Feature> feature;
        if (!loadProjectFeature(package.project, package.feature, feature, error))
            return false;
        for (int i = 0; i < feature->getFileCount(); ++i) {
            if (!addModelEntry(*feature->getFile(i), package.project.parent_path(), error))
                return false;
        }
        for (auto& [type, bytes] : featureItemDocuments(*feature)) {
            appendLe32(header_, type);
            appendLe64(header_, bytes.size());
            // Braced initialisers are evaluated left to right, so bytes.size() is read before
            // bytes is moved from.
            records_.push_back({type, {}, bytes.size(), std::move(bytes)});
        }
    }
    for (const PackageRecordFile& record : package.records) {
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(record.source, ec);
        if (ec) {
            error = "cannot read " + record.source.string();
            return false;
        }
        appendLe32(header_, record.type);
        appendLe64(header_, size);
        records_.push_back({record.type, record.source, size, {}});
    }
    appendLe32(header_, kItemEnd);
    // The length counts itself and the end marker, so it can only be stored now. A package without
    // items gives 8 + 4 + 4 = 16.
    storeLe64(header_.data(), header_.size());
    // Reading starts over at the header. currentBytes_ needs no reset, since openNextRecord sets
    // it before read uses it.
    headerDone_ = 0;
    nextRecord_ = 0;
    currentLeft_ = 0;
    return true;
}

bool PackageStream::appendName(const std::string& name, std::string& error)
{
    // The count is a u16 of UTF-16 units, so 65535 units is the limit, and a character outside the
    // basic plane uses two.
    std::u16string units;
    if (!platform::utf8ToUtf16(name, units) || units.size() > 0xFFFF) {
        error = "name not packable: " + name;
        return false;
    }
    appendLe16(header_, static_cast<std::uint16_t>(units.size()));
    for (char16_t unit : units)
        appendLe16(header_, static_cast<std::uint16_t>(unit));
    return true;
}

bool PackageStream::addFolder(const std::string& name, const std::filesystem::path& source, std::string& error)
{
    std::vector<std::filesystem::directory_entry> children;
    // An empty source skips the listing and gives a folder with no children.
    if (!source.empty() && !listFolder(source, children, error))
        return false;
    appendLe32(header_, kItemFolder);
    if (!appendName(name, error))
        return false;
    // The number of children is written before the children themselves, so an entry that cannot be
    // packed has to fail the build; skipping it would leave the count too high.
    appendFolderItem(0, static_cast<std::uint32_t>(children.size()));
    for (const auto& child : children) {
        const std::string childName = child.path().filename().string();
        bool added = false;
        // This test comes first because is_directory and is_regular_file follow links and would
        // accept a link by its target.
        if (child.is_symlink())
            error = "links are not packed: " + child.path().string();
        else if (child.is_directory())
            added = addFolder(childName, child.path(), error);
        else if (child.is_regular_file())
            added = addFile(childName, child.path(), error);
        else
            error = "not a file or folder: " + child.path().string();
        if (!added)
            return false;
    }
    return true;
}

bool PackageStream::addFile(const std::string& name, const std::filesystem::path& source, std::string& error)
{
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(source, ec);
    if (ec) {
        error = "cannot read " + source.string();
        return false;
    }
    appendLe32(header_, kItemFile);
    if (!appendName(name, error))
        return false;
    appendFileItem(0, size, fileTimeOf(source), hostFileVersion(source));
    // appendFileItem has just pushed this file's record, so the last one is the one to point at
    // the host file.
    records_.back().source = source;
    return true;
}

// Writes only what follows the name; the caller has already appended the item type and the name,
// in that order.
void PackageStream::appendFolderItem(std::uint32_t flags, std::uint32_t children)
{
    appendLe32(header_, flags);
    appendLe32(header_, children);
    appendLe32(header_, 0);  // no extension blocks
    // A folder has no bytes, so its record has size 0 and openNextRecord passes over it.
    records_.push_back({kItemFolder, {}, 0, {}});
}

void PackageStream::appendFileItem(std::uint32_t flags, std::uint64_t size, std::uint64_t time, std::uint64_t version)
{
    appendLe32(header_, flags);
    appendLe64(header_, size);
    appendLe64(header_, time);
    appendLe64(header_, version);
    appendLe32(header_, 0);  // no extension blocks
    records_.push_back({kItemFile, {}, size, {}});
}

// An entry of the project's content tree: a folder with its children, or a file read from its
// build-time path.
bool PackageStream::addModelEntry(const FileEntryBase& entry, const std::filesystem::path& base, std::string& error)
{
    const std::string name = platform::utf16ToUtf8Lossy(entry.getName().str());
    if (!entry.isFile()) {
        appendLe32(header_, kItemFolder);
        if (!appendName(name, error))
            return false;
        appendFolderItem(entry.getFlags(), static_cast<std::uint32_t>(entry.getChildCount()));
        for (int i = 0; i < entry.getChildCount(); ++i) {
            if (!addModelEntry(*entry.getChild(i), base, error))
                return false;
        }
        return true;
    }
    const auto& file = static_cast<const FileComponent&>(entry);
    const std::filesystem::path source = hostSourcePath(base, file.getOrigPath());
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(source, ec);
    // file_size follows links, so a link needs its own test to be refused.
    if (ec || std::filesystem::is_symlink(source)) {
        error = "cannot pack " + source.string() + " for " + name;
        return false;
    }
    appendLe32(header_, kItemFile);
    if (!appendName(name, error))
        return false;
    // A time or version set in the project wins; 0 counts as not set and the host file's own value
    // is used.
    const std::uint64_t time = file.getLastWriteTime() != 0 ? file.getLastWriteTime() : fileTimeOf(source);
    const std::uint64_t version = file.getFileVersion() != 0 ? file.getFileVersion() : hostFileVersion(source);
    appendFileItem(file.getFlags(), size, time, version);
    records_.back().source = source;
    return true;
}

std::uint64_t PackageStream::size() const
{
    std::uint64_t total = header_.size();
    for (const Record& record : records_)
        total += record.size;
    return total;
}

std::uint64_t PackageStream::fileBytes() const
{
    std::uint64_t total = 0;
    for (const Record& record : records_) {
        if (record.type == kItemFile)
            total += record.size;
    }
    return total;
}

// Returns false both at the end and on failure; read tells them apart by whether error is empty,
// so error has to be empty on entry.
bool PackageStream::openNextRecord(std::string& error)
{
    while (nextRecord_ < records_.size()) {
        const Record& record = records_[nextRecord_++];
        // Stopping at an empty record would make read return 0 bytes, which the encoders take as
        // the end of the whole stream.
        if (record.size == 0)
            continue;
        currentLeft_ = record.size;
        // This points into records_, which must therefore stay unchanged while the record is being
        // read.
        currentBytes_ = record.source.empty() ? &record.bytes : nullptr;
        if (currentBytes_)
            return true;
        if (!current_.open(record.source, error))
            return false;
        // The header already states the recorded size, so a file of another size would shift every
        // byte after it.
        if (current_.size() != record.size) {
            error = record.source.string() + " changed while it was packed";
            return false;
        }
        return true;
    }
    return false;
}

bool PackageStream::read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error)
{
    got = 0;
    if (headerDone_ < header_.size()) {
        // One call never runs from the header into a record: with a 300-byte header, a request for
        // 65536 bytes gets 300 and the next call starts the records.
        got = std::min(count, header_.size() - headerDone_);
        std::memcpy(buffer, header_.data() + headerDone_, got);
        headerDone_ += got;
        return true;
    }
    if (currentLeft_ == 0 && !openNextRecord(error))
        return error.empty();
    size_t n = 0;
    if (currentBytes_) {
        n = static_cast<size_t>(std::min<std::uint64_t>(count, currentLeft_));
        // The position follows from what is left: a 1000-byte record with 400 bytes left continues
        // at offset 600.
        std::memcpy(buffer, currentBytes_->data() + (currentBytes_->size() - currentLeft_), n);
    } else if (!current_.read(buffer, static_cast<size_t>(std::min<std::uint64_t>(count, currentLeft_)), n, error))
        return false;
    // When this reaches 0, the next call moves on to the following record.
    currentLeft_ -= n;
    got = n;
    return true;
}
