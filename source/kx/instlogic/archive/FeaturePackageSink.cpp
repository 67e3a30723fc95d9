/*
 * Takes a package stream in pieces of any length: write feeds the header reader first, then walks
 * the record table with two cursors, current_ for the record and done_ for the bytes of it already
 * taken. Record bytes go to the target as folders and files or into the item documents, which are
 * read into the feature after the last record. A reset leaves written_ and skipCount_ alone, and
 * these carry a failed pass over to the next. After a failure the caller picks discardWritten or
 * prepareResume and then sends the stream again from begin.
 */
#include "source/kx/instlogic/archive/FeaturePackageSink.h"

#include <algorithm>

#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PackageHeaderReader.h"
#include "source/kx/instlogic/archive/PackageItemXml.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The slot of an XML record type among the sink's documents, in the order they are read.
constexpr std::uint32_t kDocumentTypes[] = {PACKAGE_ITEM_REGISTRY, PACKAGE_ITEM_ENVIRONMENT, PACKAGE_ITEM_ASSOCIATIONS,
                                            PACKAGE_ITEM_SCRIPTS,  PACKAGE_ITEM_SHORTCUTS,   PACKAGE_ITEM_IIS};

// A type that is not in the table gives 6, one past the last document, so processRecord asks
// isPackageItemXmlType first.
size_t documentSlot(std::uint32_t type)
{
    return static_cast<size_t>(std::find(std::begin(kDocumentTypes), std::end(kDocumentTypes), type) -
                               std::begin(kDocumentTypes));
}

// A new feature whose content tree is empty: the package's tree becomes its top level.
std::shared_ptr<Feature> newPackageFeature()
{
    std::shared_ptr<Feature> feature = Feature::create();
    feature->clearFiles();
    return feature;
}

}  // namespace

FeaturePackageSink::FeaturePackageSink(HalPathContext* context, PackageTarget& target, HalInterface& hal)
    : context_(context), target_(target), hal_(hal), feature_(newPackageFeature())
{
}

FeaturePackageSink::~FeaturePackageSink() = default;

void FeaturePackageSink::begin(std::uint64_t size)
{
    // The reset keeps written_ and skipCount_, so a resume set up by prepareResume survives this
    // call.
    if (headerRead_ || header_ || !lengthField_.empty() || !records_.empty())
        reset();
    announced_ = size;
    headerRead_ = false;
    current_ = 0;
    done_ = 0;
}

bool FeaturePackageSink::takeHeaderLength(std::uint64_t length)
{
    if (length < kMinPackageHeader || length > kMaxPackageHeader) {
        LogFailureReason(u"Package: a header of %I64u bytes is refused", length);
        return false;
    }
    headerLength_ = length;
    return true;
}

bool FeaturePackageSink::finishHeader()
{
    // Having taken headerLength_ bytes is not enough; the reader must also have found its header
    // complete.
    if (!header_->complete())
        return false;
    header_.reset();
    // The records read before stay until this header is read whole: the written files' names are
    // read from their nodes. A resume passes over the same package's leading records; files
    // written from another stream keep their whole paths.
    if (skipCount_ == 0)
        written_.keepWholePaths(records_);
    records_ = std::move(nextRecords_);
    nextRecords_.clear();
    headerRead_ = true;
    lengthField_.clear();
    // The written files' list takes its room once: it may hold many thousands of files.
    const auto files = std::count_if(records_.begin(), records_.end(),
                                     [](const PackageRecord& record) { return record.type() == PACKAGE_ITEM_FILE; });
    written_.reserve(written_.size() + static_cast<size_t>(files));
    return true;
}

bool FeaturePackageSink::collectHeader(DWORD count, const std::uint8_t* bytes, DWORD& used)
{
    used = 0;
    // The header is read as it comes, never held whole: that of many thousands of files takes
    // megabytes. Its length field may come in pieces too; the reader gets it with the rest.
    while (!header_ && used < count) {
        lengthField_.push_back(bytes[used++]);
        if (lengthField_.size() < 8)
            continue;
        if (!takeHeaderLength(loadLe64(lengthField_.data())))
            return false;
        // The reader fills the new feature's tree and nextRecords_, while records_ still serves
        // the files written before.
        header_ = std::make_unique<PackageHeaderReader>(headerLength_, *feature_->getContentTree(), nextRecords_,
                                                        names_.get());
        if (!header_->read(lengthField_.data(), lengthField_.size()))
            return false;
        // The header length includes its own field: of a header of 5000 bytes, 8 are taken here
        // and 4992 are still to come.
        headerTaken_ = lengthField_.size();
    }
    if (!header_)
        return true;
    const DWORD take = static_cast<DWORD>(std::min<std::uint64_t>(count - used, headerLength_ - headerTaken_));
    if (take > 0 && !header_->read(bytes + used, take))
        return false;
    used += take;
    headerTaken_ += take;
    // Bytes of the piece beyond `used` belong to the first record, and write goes on with them.
    return headerTaken_ < headerLength_ || finishHeader();
}

bool FeaturePackageSink::write(DWORD count, const std::uint8_t* bytes)
{
    DWORD used = 0;
    if (!headerRead_) {
        if (!collectHeader(count, bytes, used))
            return false;
        if (!headerRead_)
            return true;
    }
    // One piece may end several records. With records of 10, 0 and 20 bytes, a piece of 15
    // completes the first two and leaves the third current with done_ at 5. An empty record passes
    // through the loop once, so that its file or folder is still made.
    while (current_ < records_.size()) {
        const PackageRecord& record = records_[current_];
        const std::uint64_t needed = record.size() - done_;
        const DWORD take = static_cast<DWORD>(std::min<std::uint64_t>(count - used, needed));
        if (take == 0 && needed > 0)
            return true;  // the rest comes with the next piece
        // Item records are collected on a resume too: they write nothing, and the new feature
        // needs them.
        const bool act = current_ >= skipCount_ || isPackageItemXmlType(record.type());
        if (!act && record.type() == PACKAGE_ITEM_FILE && record.named())
            releaseNode(*record.entry());
        if (act && !processRecord(record, bytes + used, take))
            return false;
        // Counted for records passed over too, since their bytes are in the stream all the same.
        done_ += take;
        used += take;
        if (done_ == record.size()) {
            ++current_;
            done_ = 0;
        }
    }
    // Reached once every record is complete. The flag keeps a later write from reading the
    // documents into the feature a second time.
    if (!itemsRead_) {
        itemsRead_ = true;
        dropReleasedNodes();
        if (!readItemDocuments())
            return false;
    }
    if (used != count) {
        LogFailureReason(u"Package: %u bytes follow the last record", count - used);
        return false;
    }
    return true;
}

bool FeaturePackageSink::processRecord(const PackageRecord& record, const std::uint8_t* bytes, DWORD count)
{
    if (record.type() == PACKAGE_ITEM_FILE)
        return writeFileBytes(record, bytes, count);
    if (record.type() == PACKAGE_ITEM_FOLDER) {
        CString path;
        const std::shared_ptr<FileList> folder = record.getFolder();
        if (!folder || !resolvePath(*folder, path))
            return false;
        const bool created = target_.createFolder(folder, path);
        traceFolderCreated(path, created, false);
        return created;
    }
    // Records of other types are passed over: their bytes are counted by the caller and go
    // nowhere.
    if (!isPackageItemXmlType(record.type()))
        return true;
    std::vector<std::uint8_t>& document = documents_[documentSlot(record.type())];
    // Records of one type are joined in one document, so the limit holds for their sum.
    if (document.size() + count > kMaxPackageItemXml) {
        LogFailureReason(u"Package: item records of type %u exceed %I64u bytes", record.type(), kMaxPackageItemXml);
        return false;
    }
    document.insert(document.end(), bytes, bytes + count);
    return true;
}

bool FeaturePackageSink::writeFileBytes(const PackageRecord& record, const std::uint8_t* bytes, DWORD count)
{
    // True once per file: write passes no empty piece for a record that has bytes, and an empty
    // file comes here a single time.
    if (done_ == 0) {
        CString path;
        const auto node = std::static_pointer_cast<FileComponent>(record.entry());
        if (!node || !resolvePath(*node, path))
            return false;
        // Only after the path was resolved, which needs the node's place in the tree.
        releaseNode(*node);
        const bool created = target_.createFile(node, path);
        traceFileCreated(path, created, false);
        if (!created)
            return false;
        filePath_ = path;
        check_.init();
    }
    if (count > 0) {
        if (!target_.write(count, bytes)) {
            traceWriteFailed();
            return false;
        }
        check_.update(count, bytes);
    }
    if (done_ + count < record.size())
        return true;
    // Recorded before endFile, so that discardWritten also deletes a file whose close failed.
    // Emptying filePath_ then keeps it from being deleted twice.
    written_.add({filePath_, record.size(), check_.final()}, current_, record.name());
    filePath_ = CString();
    if (!target_.endFile()) {
        traceCloseFailed();
        return false;
    }
    return true;
}

void FeaturePackageSink::releaseNode(FileEntryBase& node)
{
    if (!releaseNodes_ || (node.getFlags() & FILE_ENTRY_REGISTER) != 0)
        return;
    const std::shared_ptr<FileList> folder = node.getParent();
    // releasedCount_ belongs to one folder, so the former folder's list is pruned before the count
    // starts for another.
    if (folder != releasingFrom_) {
        dropReleasedNodes();
        releasingFrom_ = folder;
    }
    if (folder) {
        folder->release(node);
        // Pruning by halves spares a pass over the list for each file: of 100 children, the 50th
        // release prunes the list, then the 25th of the 50 left.
        if (++releasedCount_ * 2 >= static_cast<std::uint32_t>(folder->getChildCount()))
            dropReleasedNodes();
    }
}

void FeaturePackageSink::dropReleasedNodes()
{
    if (releasingFrom_)
        releasingFrom_->dropReleased();
    releasingFrom_.reset();
    releasedCount_ = 0;
}

bool FeaturePackageSink::resolvePath(const FileEntryBase& node, CString& path)
{
    if (!expandPaths_) {
        path = node.getName();
        return true;
    }
    // Only the top-level token is expanded: the names below it were checked to hold no token.
    const CString token = splitItemPath(node).first;
    if (!context_ || !isPackageTokenName(token)) {
        LogFailureReason(u"Package: %s is not under a folder token", getItemPath(node).GetString());
        return false;
    }
    if (context_->resolveItemPath(path, node).IsEmpty()) {
        LogFailureReason(u"Package: the path of %s cannot be resolved", getItemPath(node).GetString());
        return false;
    }
    return true;
}

bool FeaturePackageSink::readItemDocuments()
{
    // The documents are read in slot order, whatever the order of their records in the package,
    // and a type without bytes is left out.
    for (size_t slot = 0; slot < documents_.size(); ++slot) {
        if (!documents_[slot].empty() && !readPackageItemXml(feature_, kDocumentTypes[slot], documents_[slot]))
            return false;
    }
    return true;
}

bool FeaturePackageSink::end()
{
    return headerRead_ && current_ == records_.size();
}

std::uint64_t FeaturePackageSink::unfinishedBytes() const
{
    // A file passed over on a resume moves done_ as well, but nothing of it was written in this
    // pass, so it counts as 0.
    if (current_ < records_.size() && current_ >= skipCount_ && records_[current_].type() == PACKAGE_ITEM_FILE)
        return done_;
    return 0;
}

void FeaturePackageSink::discardWritten(DWORD& bytes)
{
    std::uint64_t total = unfinishedBytes();
    // Paths that were not expanded name no device file.
    for (size_t i = 0; i < written_.size(); ++i) {
        if (expandPaths_)
            hal_.deleteFile(written_.path(i, records_));
        total += written_.fileSize(i, records_);
    }
    if (expandPaths_ && !filePath_.IsEmpty())
        hal_.deleteFile(filePath_);
    // Emptied before the reset, which clears records_ only when no written file needs it for its
    // name.
    written_.clear();
    skipCount_ = 0;
    bytes = static_cast<DWORD>(total);
    reset();
}

void FeaturePackageSink::prepareResume(DWORD& bytes)
{
    std::vector<CString> paths;
    paths.reserve(written_.size());
    for (size_t i = 0; i < written_.size(); ++i)
        paths.push_back(written_.path(i, records_));
    std::vector<FileChecksumEntry> found;
    // found is compared with written_ index by index, so a list of another length is worth
    // nothing. Without a usable list no file is trusted, and the walk stops at the first file
    // record.
    const bool checked = !paths.empty() && hal_.getFilesChecksums(paths, found) && found.size() == paths.size();
    size_t trusted = 0;
    std::uint32_t walked = 0;
    // Counts the leading records the next pass may skip. With a folder and files A, B and C, where
    // A and B were written and B has changed, the walk stops at B: trusted is 1 and skipCount_
    // becomes 2.
    for (const PackageRecord& record : records_) {
        if (record.type() == PACKAGE_ITEM_FILE) {
            if (!checked || trusted == written_.size())
                break;
            const std::uint64_t size = written_.fileSize(trusted, records_);
            // An empty file passes without a comparison; one of 4 GiB or more does not pass and is
            // written again.
            const bool intact = size == 0 || (size < (std::uint64_t(1) << 32) && found[trusted].size == size &&
                                              found[trusted].checksum == written_.check(trusted));
            if (!intact)
                break;
            ++trusted;
        }
        ++walked;
    }
    // Summed before the resize and the reset, which drop the sizes and cursors it is read from.
    std::uint64_t total = unfinishedBytes();
    for (size_t i = trusted; i < written_.size(); ++i)
        total += written_.fileSize(i, records_);
    written_.resize(trusted);
    skipCount_ = walked;
    bytes = static_cast<DWORD>(total);
    reset();
}

void FeaturePackageSink::reset()
{
    // Goes first, because the reader was made over the feature's tree and nextRecords_, which are
    // replaced or emptied below.
    header_.reset();
    nextRecords_.clear();
    headerLength_ = 0;
    headerTaken_ = 0;
    headerRead_ = false;
    lengthField_.clear();
    for (auto& document : documents_)
        document.clear();
    // The written files' names are read from their records' nodes until the next header is read.
    if (written_.empty())
        records_.clear();
    current_ = 0;
    done_ = 0;
    itemsRead_ = false;
    filePath_ = CString();
    releasingFrom_.reset();
    releasedCount_ = 0;
    // A new object, not a cleared one: whoever copied the pointer from getFeature keeps the former
    // tree.
    feature_ = newPackageFeature();
}
