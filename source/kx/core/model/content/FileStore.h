// The files of one folder of a content tree, held field by field rather than as an object each: a
// tree may hold many thousands of files, in the project, in the package being unpacked and in the
// installed items record. A file is a place in the store; what hands out a file entry binds a
// small entry object to its place (FileComponent), which keeps the store alive.
// Texts (names, source paths) go into blocks that never move; a text of no character above U+00FF
// (most names) takes a byte a character. A file may take its name from a file of another store
// without copying its text: the store then shares that store's blocks (the installed items record
// names the files of the package they came from). Columns that most folders never fill (source paths, times, versions)
// are made when a file first sets one. A file leaves its folder by being detached: it keeps its fields, and its folder
// drops its place at the next FileList::dropReleased.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FileList;

class FileStore {
public:
    explicit FileStore(std::weak_ptr<FileList> owner) : owner_(std::move(owner)) { }
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // A new file of that name, attached to the folder.
    std::uint32_t add(std::u16string_view name, std::uint32_t flags);
    // A copy of a file of another store (or of this one), attached.
    std::uint32_t addCopy(const FileStore& from, std::uint32_t index);
    // A new file of that flags named as the file at `index` of `from`, attached: its name's text
    // is shared with `from` where this store shares no other store's texts yet, or that one's.
    std::uint32_t addNamedAs(const FileStore& from, std::uint32_t index, std::uint32_t flags);
    void reserve(size_t count);
    void shrinkToFit();
    size_t size() const { return names_.size(); }

    // The folder the store's attached files are in; null once it has gone.
    std::shared_ptr<FileList> owner() const { return owner_.lock(); }
    bool attached(std::uint32_t index) const { return (state_[index] & kAttached) != 0; }
    void detach(std::uint32_t index) { state_[index] &= static_cast<std::uint8_t>(~kAttached); }
    void attach(std::uint32_t index) { state_[index] |= kAttached; }
    void detachAll();

    std::u16string name(std::uint32_t index) const { return text(nameBlocks(index), names_[index]); }
    bool nameIs(std::uint32_t index, std::u16string_view name) const
    {
        return textIs(nameBlocks(index), names_[index], name);
    }
    void setName(std::uint32_t index, std::u16string_view name);
    std::uint32_t flags(std::uint32_t index) const { return index < flags_.size() ? flags_[index] : 0; }
    void setFlags(std::uint32_t index, std::uint32_t flags);
    std::u16string origPath(std::uint32_t index) const;
    void setOrigPath(std::uint32_t index, std::u16string_view path);
    bool besideProgram(std::uint32_t index) const { return (state_[index] & kBesideProgram) != 0; }
    void setBesideProgram(std::uint32_t index, bool beside);
    std::uint64_t lastWriteTime(std::uint32_t index) const { return index < times_.size() ? times_[index] : 0; }
    void setLastWriteTime(std::uint32_t index, std::uint64_t time);
    std::uint64_t fileVersion(std::uint32_t index) const { return index < versions_.size() ? versions_[index] : 0; }
    void setFileVersion(std::uint32_t index, std::uint64_t version);

private:
    static constexpr std::uint8_t kAttached = 0x1;
    static constexpr std::uint8_t kBesideProgram = 0x2;
    // The source path is its folder's path (a text shared by the files that follow one another in
    // one source folder) and the file's name: a project's files each have one.
    static constexpr std::uint8_t kPathEndsInName = 0x4;
    // The name's text is in the blocks shared with another store (shared_).
    static constexpr std::uint8_t kSharedName = 0x8;
    static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
    // A text is a header unit and its characters, two to a unit (the first in the low byte) when
    // it is narrow. The header: kLongText when the length takes a second unit (its bits from the
    // 15th up), kNarrowText, and the length's low kShortLengthBits bits.
    static constexpr char16_t kLongText = 0x8000;
    static constexpr char16_t kNarrowText = 0x4000;
    static constexpr unsigned kShortLengthBits = 14;
    static constexpr size_t kMaxText = (size_t(1) << 30) - 1;
    static constexpr size_t kMaxFiles = 0x7FFFFFFFu;
    // A text's place: its block in the top bits, its start in the block below kBlockBits.
    static constexpr unsigned kBlockBits = 15;
    static constexpr size_t kFirstBlock = 64;                         // units
    static constexpr size_t kLargestBlock = size_t(1) << kBlockBits;  // units

    // Blocks double up to the largest; a text longer than that has a block of its own.
    struct Blocks {
        std::vector<std::unique_ptr<char16_t[]>> blocks;
        size_t lastSize = 0;
        size_t lastUsed = 0;
    };

    std::uint32_t store(std::u16string_view text);
    // The place of the source folder's path, the last one's again when it is the same.
    std::uint32_t storeFolderPath(std::u16string_view path);
    const Blocks& nameBlocks(std::uint32_t index) const
    {
        return (state_[index] & kSharedName) != 0 ? *shared_ : *texts_;
    }
    // A stored text as it was given, and whether it equals `other`.
    static std::u16string text(const Blocks& blocks, std::uint32_t place);
    static bool textIs(const Blocks& blocks, std::uint32_t place, std::u16string_view other);
    struct StoredText {
        const char16_t* units;
        size_t length;
        bool narrow;
        char16_t operator[](size_t i) const
        {
            return narrow ? static_cast<char16_t>((units[i / 2] >> (i % 2 * 8)) & 0xFF) : units[i];
        }
    };
    static StoredText stored(const Blocks& blocks, std::uint32_t place);
    // A column made only once some file sets a value other than 0: earlier files read 0.
    template <typename Value> void setColumn(std::vector<Value>& column, std::uint32_t index, Value value);
    // A new file, attached, its name at `place` (with kSharedName in `state` when shared).
    std::uint32_t push(std::uint32_t place, std::uint32_t flags, std::uint8_t state);

    std::weak_ptr<FileList> owner_;
    std::vector<std::uint32_t> names_;
    std::vector<std::uint32_t> flags_;  // as long as the last file with flags
    std::vector<std::uint8_t> state_;
    std::vector<std::uint32_t> origPaths_;  // kNoText for none; shorter than the files when the last have none
    std::uint32_t lastFolderPath_ = kNoText;
    std::vector<std::uint64_t> times_;     // as long as the last file with a time
    std::vector<std::uint64_t> versions_;  // as long as the last file with a version
    std::shared_ptr<Blocks> texts_ = std::make_shared<Blocks>();
    std::shared_ptr<const Blocks> shared_;  // another store's, whose names some files take
};
