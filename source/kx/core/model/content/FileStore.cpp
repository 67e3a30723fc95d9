/*
 * Keeps a folder's files as columns indexed by place, with names and source paths packed into
 * append-only blocks of 16-bit units. New files go through push, which grows names_ and state_
 * together; the other columns may be shorter, and a file past their end reads as 0 or as having no
 * path. A text goes in through store, which returns a 32-bit place, and comes out through stored,
 * which text and textIs build on. A place means something only with the Blocks it was made in, so
 * a file's kSharedName bit must change along with its entry in names_. A replaced text keeps its
 * units in the block.
 */
#include "source/kx/core/model/content/FileStore.h"

#include <algorithm>
#include <stdexcept>

template <typename Value> void FileStore::setColumn(std::vector<Value>& column, std::uint32_t index, Value value)
{
    // The getters give 0 past the end, so a 0 there needs no room. A 0 inside the column must
    // still be written, over the earlier value.
    if (index >= column.size()) {
        if (value == 0)
            return;
        // A column every file sets so far takes the room of the files at once when it is full,
        // rather than doubling past it: a package's files each have their time.
        if (index == column.size() && column.size() == column.capacity() && index < names_.capacity())
            column.reserve(names_.capacity());
        // Files skipped over read 0: setting file 5 in a column of two fills 2 to 4 with zeros.
        column.resize(index + 1, 0);
    }
    column[index] = value;
}

std::uint32_t FileStore::push(std::uint32_t place, std::uint32_t flags, std::uint8_t state)
{
    // A folder tells a file's place from an object's by the top bit.
    if (names_.size() >= kMaxFiles)
        throw std::length_error("FileStore: too many files");
    names_.push_back(place);
    state_.push_back(state);
    const auto index = static_cast<std::uint32_t>(names_.size() - 1);
    setColumn(flags_, index, flags);
    return index;
}

std::uint32_t FileStore::add(std::u16string_view name, std::uint32_t flags)
{
    return push(store(name), flags, kAttached);
}

std::uint32_t FileStore::addCopy(const FileStore& from, std::uint32_t index)
{
    // The source may be this store: take what is read before anything is added.
    const std::u16string origPath = from.origPath(index);
    const std::uint8_t beside = from.state_[index] & kBesideProgram;
    const std::uint64_t time = from.lastWriteTime(index);
    const std::uint64_t version = from.fileVersion(index);
    const std::uint32_t copy = add(from.name(index), from.flags(index));
    // Only this bit is carried over. add has stored the name here, so kSharedName stays clear, and
    // setOrigPath works out kPathEndsInName afresh.
    state_[copy] |= beside;
    setOrigPath(copy, origPath);
    setLastWriteTime(copy, time);
    setFileVersion(copy, version);
    return copy;
}

std::uint32_t FileStore::addNamedAs(const FileStore& from, std::uint32_t index, std::uint32_t flags)
{
    // When `from` borrowed the name itself, the blocks to share are the ones it borrowed from,
    // since the place counts in those.
    const bool sharedThere = (from.state_[index] & kSharedName) != 0;
    const std::shared_ptr<const Blocks>& blocks = sharedThere ? from.shared_ : from.texts_;
    // One shared_ serves the whole store, so a name from a second set of blocks has to be copied.
    if (&from == this || (shared_ && shared_ != blocks))
        return add(from.name(index), flags);
    // The push comes first: if it throws at the file limit, shared_ is unchanged.
    const std::uint32_t added = push(from.names_[index], flags, kAttached | kSharedName);
    shared_ = blocks;
    return added;
}

void FileStore::setFlags(std::uint32_t index, std::uint32_t flags)
{
    setColumn(flags_, index, flags);
}

void FileStore::setLastWriteTime(std::uint32_t index, std::uint64_t time)
{
    setColumn(times_, index, time);
}

void FileStore::setFileVersion(std::uint32_t index, std::uint64_t version)
{
    setColumn(versions_, index, version);
}

void FileStore::reserve(size_t count)
{
    // The other columns are not reserved here; setColumn takes the capacity of names_ as its
    // measure when one of them fills up.
    names_.reserve(count);
    state_.reserve(count);
}

void FileStore::shrinkToFit()
{
    names_.shrink_to_fit();
    flags_.shrink_to_fit();
    state_.shrink_to_fit();
    origPaths_.shrink_to_fit();
    times_.shrink_to_fit();
    versions_.shrink_to_fit();
}

void FileStore::detachAll()
{
    for (std::uint8_t& state : state_)
        state &= static_cast<std::uint8_t>(~kAttached);
}

void FileStore::setName(std::uint32_t index, std::u16string_view name)
{
    // A source path that ends in the name keeps its whole text.
    const std::u16string path = origPath(index);
    names_[index] = store(name);
    // The new text lies in texts_; with the bit left set, its place would be looked up in shared_.
    state_[index] &= static_cast<std::uint8_t>(~kSharedName);
    // The path is split again against the new name: with a.dll renamed to b.dll, a path ending in
    // a.dll is now stored whole.
    setOrigPath(index, path);
}

std::u16string FileStore::origPath(std::uint32_t index) const
{
    if (index >= origPaths_.size() || origPaths_[index] == kNoText)
        return {};
    // Source paths lie in texts_ even when the file's name is shared.
    std::u16string path(text(*texts_, origPaths_[index]));
    if ((state_[index] & kPathEndsInName) != 0)
        path += name(index);
    return path;
}

void FileStore::setOrigPath(std::uint32_t index, std::u16string_view path)
{
    // A path holds no zero: it ends at the first.
    path = path.substr(0, path.find(u'\0'));
    // Cleared before the new path is judged, or a path stored whole would get the name appended on
    // reading.
    state_[index] &= static_cast<std::uint8_t>(~kPathEndsInName);
    if (path.empty()) {
        if (index < origPaths_.size())
            origPaths_[index] = kNoText;
        return;
    }
    const std::u16string fileName = name(index);
    const size_t folderLength = path.size() - std::min(path.size(), fileName.size());
    // The separator test matters: data.dll also ends in a.dll, but its folder part would end in
    // the middle of a name, so that path is stored whole.
    const bool endsInName = !fileName.empty() && folderLength > 0 && path.substr(folderLength) == fileName &&
                            (path[folderLength - 1] == u'\\' || path[folderLength - 1] == u'/');
    const std::uint32_t place = endsInName ? storeFolderPath(path.substr(0, folderLength)) : store(path);
    if (endsInName)
        state_[index] |= kPathEndsInName;
    if (index >= origPaths_.size())
        origPaths_.resize(index + 1, kNoText);
    origPaths_[index] = place;
}

std::uint32_t FileStore::storeFolderPath(std::u16string_view path)
{
    // Only the last folder is remembered: files set in the order A, B, A store A's path twice.
    if (lastFolderPath_ == kNoText || !textIs(*texts_, lastFolderPath_, path))
        lastFolderPath_ = store(path);
    return lastFolderPath_;
}

void FileStore::setBesideProgram(std::uint32_t index, bool beside)
{
    state_[index] =
            beside ? state_[index] | kBesideProgram : state_[index] & static_cast<std::uint8_t>(~kBesideProgram);
}

std::uint32_t FileStore::store(std::u16string_view text)
{
    if (text.size() > kMaxText)
        throw std::length_error("FileStore: text too long");
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
    const bool isLong = text.size() >> kShortLengthBits != 0;
    const size_t header = isLong ? 2 : 1;
    // A narrow a.dll takes 1 + 3 = 4 units; an empty text takes its header alone.
    const size_t units = header + (narrow ? (text.size() + 1) / 2 : text.size());
    Blocks& texts = *texts_;
    size_t start = texts.lastUsed;
    if (texts.blocks.empty() || units > texts.lastSize - texts.lastUsed) {
        // 17 bits are left for the block number. Stopping one block short keeps a place from
        // equalling kNoText.
        if (texts.blocks.size() >= (size_t(1) << (32 - kBlockBits)) - 1)
            throw std::length_error("FileStore: too much text");
        // Sizes run 64, 128 and so on to 32768, and return to 32768 after a larger block made for
        // one text. What was free in the block before stays unused.
        size_t size = texts.blocks.empty() ? kFirstBlock : std::min(texts.lastSize * 2, kLargestBlock);
        size = std::max(size, units);
        texts.blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        texts.lastSize = size;
        start = 0;
    }
    char16_t* at = texts.blocks.back().get() + start;
    // a.dll gets 0x4005. A narrow text of 20000 characters gets 0xCE20 and a second unit of 1, as
    // 20000 = 1 * 16384 + 3616.
    at[0] = static_cast<char16_t>((isLong ? kLongText : 0) | (narrow ? kNarrowText : 0) |
                                  (text.size() & ((size_t(1) << kShortLengthBits) - 1)));
    if (isLong)
        at[1] = static_cast<char16_t>(text.size() >> kShortLengthBits);
    char16_t* body = at + header;
    if (narrow) {
        // a.dll becomes 0x2E61, 0x6C64, 0x006C: an odd last character leaves the high byte 0.
        for (size_t i = 0; i < text.size(); i += 2)
            body[i / 2] = static_cast<char16_t>(text[i] | (i + 1 < text.size() ? text[i + 1] << 8 : 0));
    } else {
        std::copy(text.begin(), text.end(), body);
    }
    // Nothing follows a text in a block of its own: a start there would not fit below kBlockBits.
    texts.lastUsed = texts.lastSize > kLargestBlock ? texts.lastSize : start + units;
    // A text of a block of its own starts it: its start fits below kBlockBits.
    return static_cast<std::uint32_t>((texts.blocks.size() - 1) << kBlockBits | start);
}

FileStore::StoredText FileStore::stored(const Blocks& blocks, std::uint32_t place)
{
    // Place 0x10005 is block 2, unit 5. The result points into the block, so it holds only as long
    // as the Blocks does.
    const char16_t* at = blocks.blocks[place >> kBlockBits].get() + (place & (kLargestBlock - 1));
    const bool isLong = (at[0] & kLongText) != 0;
    size_t length = at[0] & ((size_t(1) << kShortLengthBits) - 1);
    if (isLong)
        length |= size_t(at[1]) << kShortLengthBits;
    return {at + (isLong ? 2 : 1), length, (at[0] & kNarrowText) != 0};
}

std::u16string FileStore::text(const Blocks& blocks, std::uint32_t place)
{
    const StoredText stored = FileStore::stored(blocks, place);
    if (!stored.narrow)
        return std::u16string(stored.units, stored.length);
    std::u16string text(stored.length, u'\0');
    for (size_t i = 0; i < stored.length; ++i)
        text[i] = stored[i];
    return text;
}

bool FileStore::textIs(const Blocks& blocks, std::uint32_t place, std::u16string_view other)
{
    const StoredText stored = FileStore::stored(blocks, place);
    if (stored.length != other.size())
        return false;
    // Wide texts compare in one go, narrow ones a character at a time; neither way builds a
    // string.
    if (!stored.narrow)
        return std::u16string_view(stored.units, stored.length) == other;
    for (size_t i = 0; i < stored.length; ++i) {
        if (stored[i] != other[i])
            return false;
    }
    return true;
}
