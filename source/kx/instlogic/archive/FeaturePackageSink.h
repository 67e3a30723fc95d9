// Unpacks a feature package stream while it is being decoded: the header, read as it comes,
// becomes a new feature's content tree and a table of records; folders and files are created through a PackageTarget,
// each file's Adler-32 computed on the way; the XML item records are collected and read into the
// feature once the last record is complete. Every file written completely is remembered, so that
// a failed copy can be undone (discardWritten) or resumed after the last intact file
// (prepareResume).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/EntrySink.h"
#include "source/kx/instlogic/archive/PackageHeaderReader.h"
#include "source/kx/instlogic/archive/PackageRecord.h"
#include "source/kx/instlogic/archive/PackageTarget.h"
#include "zellibs/zelutils/digest/Adler32.h"

class HalPathContext;

class FeaturePackageSink : public EntrySink {
public:
    // None of the three is owned; they must outlive the sink. Path expansion is on: each folder
    // and file goes to the path the context resolves for it, and one that is not under a folder
    // token fails the stream.
    FeaturePackageSink(HalPathContext* context, PackageTarget& target, HalInterface& hal);
    ~FeaturePackageSink() override;
    FeaturePackageSink(const FeaturePackageSink&) = delete;
    FeaturePackageSink& operator=(const FeaturePackageSink&) = delete;

    // The target then gets each entry's own name instead of its expanded path: for packages whose
    // target collects the files in memory.
    void disablePathExpansion() { expandPaths_ = false; }
    // For packages of many files: a file leaves the feature's tree before the target gets it (and
    // when a resume passes over it), so that the tree keeps its folders, and the files to be
    // registered, rather than every file until the sink goes. The target gets such a file's entry
    // outside any folder (its path comes with it); the file's fields stay in its folder's store,
    // where its record reads the written file's name.
    void releaseFileNodes() { releaseNodes_ = true; }
    // The package's files take the texts of their names from the project's tree of the feature the
    // package was made from, where it names them alike (a package may hold many thousands of files).
    void shareNamesWith(std::shared_ptr<const FileList> tree) { names_ = std::move(tree); }

    // A second stream into the same sink without a reset starts from a new feature.
    void begin(std::uint64_t size) override;
    // False for a header that cannot be read, a target that refuses a folder or file, item
    // records that do not read, and bytes beyond the last record; each with a log line.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // True when the header was read and every record is complete.
    bool end() override;

    const std::shared_ptr<Feature>& getFeature() const { return feature_; }
    const WrittenFiles& getWrittenFiles() const { return written_; }
    // The records of the header read last, which the written files' names and sizes are read from.
    const PackageRecords& getRecords() const { return records_; }
    std::uint32_t getSkipCount() const { return skipCount_; }

    // For a restart from scratch: deletes every written file and the unfinished one, forgets them
    // and resets. `bytes` gets the bytes they held (low 32 bits).
    void discardWritten(DWORD& bytes);
    // For a resume: keeps the leading written files that are still intact on the device, so that
    // the next pass passes over their records unwritten, and resets. `bytes` gets the bytes of
    // the files no longer trusted and of the unfinished one.
    void prepareResume(DWORD& bytes);

private:
    // Header length, collection and parsing; `used` gets the bytes taken from this piece.
    bool collectHeader(DWORD count, const std::uint8_t* bytes, DWORD& used);
    bool takeHeaderLength(std::uint64_t length);
    // The header was read whole: its records take the place of the last ones.
    bool finishHeader();
    bool processRecord(const PackageRecord& record, const std::uint8_t* bytes, DWORD count);
    bool writeFileBytes(const PackageRecord& record, const std::uint8_t* bytes, DWORD count);
    bool resolvePath(const FileEntryBase& node, CString& path);
    bool readItemDocuments();
    std::uint64_t unfinishedBytes() const;
    // The file node leaves the tree (when releasing); its record keeps it, as the installed items
    // record does, so that the written files' list reads its name from it.
    void releaseNode(FileEntryBase& node);
    // Takes the released nodes out of their folder's list of children.
    void dropReleasedNodes();
    void reset();

    HalPathContext* context_;
    PackageTarget& target_;
    HalInterface& hal_;
    bool expandPaths_ = true;
    bool releaseNodes_ = false;
    std::shared_ptr<const FileList> names_;
    // The folder whose children were last released, and how many since its list was last pruned:
    // files come folder by folder, and a list is pruned once half of it is released.
    std::shared_ptr<FileList> releasingFrom_;
    std::uint32_t releasedCount_ = 0;

    std::shared_ptr<Feature> feature_;
    std::uint64_t announced_ = 0;
    std::uint64_t headerLength_ = 0;
    std::uint64_t headerTaken_ = 0;
    std::vector<std::uint8_t> lengthField_;  // the header's length field, while it comes
    bool headerRead_ = false;
    PackageRecords records_;
    PackageRecords nextRecords_;                   // of the header being read
    std::unique_ptr<PackageHeaderReader> header_;  // while the header is read
    std::uint32_t current_ = 0;
    std::uint64_t done_ = 0;
    std::uint32_t skipCount_ = 0;
    bool itemsRead_ = false;
    // The XML documents, by record type 3, 4, 5, 6, 8 and 9.
    std::array<std::vector<std::uint8_t>, 6> documents_;
    WrittenFiles written_;
    Adler32 check_;
    CString filePath_;  // of the file being written; empty when none is open
};
