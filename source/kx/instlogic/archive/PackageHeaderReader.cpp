#include "source/kx/instlogic/archive/PackageHeaderReader.h"

#include <algorithm>

#include "source/kx/core/model/content/ChildNameTable.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/FileStore.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The fewest bytes an item that becomes a folder's child takes: a folder of a one-unit name with
// no extension block (type, name length and unit, flags, child count, end tag).
constexpr std::uint64_t kMinChildItem = 20;

bool isSurrogate(char16_t c, char16_t first, char16_t last)
{
    return c >= first && c <= last;
}

// A unit that is no character in a document: U+FFFE, U+FFFF, or a surrogate without its partner.
bool isNoCharacterAt(const std::u16string& text, size_t at)
{
    const char16_t c = text[at];
    if (c >= 0xFFFE)
        return true;
    if (isSurrogate(c, 0xD800, 0xDBFF))
        return at + 1 >= text.size() || !isSurrogate(text[at + 1], 0xDC00, 0xDFFF);
    if (isSurrogate(c, 0xDC00, 0xDFFF))
        return at == 0 || !isSurrogate(text[at - 1], 0xD800, 0xDBFF);
    return false;
}

// The name whole for the log: control units and units that are no character as "\uXXXX".
CString escapedName(const CString& name)
{
    const std::u16string& text = name.str();
    CString escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x20 || isNoCharacterAt(text, i)) {
            CString unit;
            unit.Format(u"\\u%04X", static_cast<unsigned>(text[i]));
            escaped += unit;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

// The header's bytes at hand, read front to back; every read is checked against them. A read past
// them fails, and is `starved` when it would fit in what is left of the header: the item it is
// part of is read again once more of the header has come.
class HeaderCursor {
public:
    // `after` is what is left of the header after these bytes.
    HeaderCursor(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t after)
        : bytes_(bytes), length_(length), after_(after)
    {
    }

    std::uint64_t position() const { return position_; }
    void rewind(std::uint64_t position)
    {
        position_ = position;
        starved_ = false;
    }
    bool starved() const { return starved_; }
    // What is left of the header from here.
    std::uint64_t left() const { return length_ - position_ + after_; }
    bool u16(std::uint16_t& value) { return take(2) && (value = loadLe16(last_), true); }
    bool u32(std::uint32_t& value) { return take(4) && (value = loadLe32(last_), true); }
    bool u64(std::uint64_t& value) { return take(8) && (value = loadLe64(last_), true); }
    bool skip(std::uint64_t count) { return take(count); }
    bool name(CString& text)
    {
        std::uint16_t units = 0;
        if (!u16(units) || !take(std::uint64_t(units) * 2))
            return false;
        std::u16string value(units, u'\0');
        for (std::uint16_t i = 0; i < units; ++i)
            value[i] = static_cast<char16_t>(loadLe16(last_ + 2 * i));
        text = CString(std::move(value));
        return true;
    }

private:
    bool take(std::uint64_t count)
    {
        if (count > length_ - position_) {
            starved_ = count <= left();
            return false;
        }
        last_ = bytes_ + position_;
        position_ += count;
        return true;
    }

    const std::uint8_t* bytes_;
    std::uint64_t length_;
    std::uint64_t after_;
    std::uint64_t position_ = 0;
    const std::uint8_t* last_ = nullptr;
    bool starved_ = false;
};

}  // namespace

bool isPlainPackageName(const CString& name)
{
    // Only dots and blanks ("..", ". .", "...") would name the folder itself or its parent once
    // the device drops trailing dots and blanks.
    const std::u16string& text = name.str();
    if (text.find_first_not_of(u". ") == std::u16string::npos)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' || c == u'/' || c == u':' || c == u'<' || c == u'>' || c < 0x20 || isNoCharacterAt(text, i))
            return false;
    }
    return true;
}

bool isPackageTokenName(const CString& name)
{
    const std::u16string& text = name.str();
    if (text.size() < 3 || text.front() != u'<' || text.back() != u'>')
        return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char16_t c = text[i];
        const bool word = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!word)
            return false;
    }
    return true;
}

// The items of a header as they come: a stack of the folders being filled, each with the count of
// children still to come (the top level's runs to the end item).
class PackageHeaderReader::Items {
public:
    Items(std::uint64_t length, FileList& tree, PackageRecords& records, const FileList* names)
        : length_(length), records_(records)
    {
        levels_.push_back({&tree, 0, false, names, 0, nullptr});
    }

    bool read(const std::uint8_t* bytes, size_t count);
    bool complete() const { return !failed_ && ended_ && received_ == length_; }

private:
    struct Level {
        FileList* folder;  // held by the tree
        std::uint64_t left;
        bool counted;
        const FileList* names = nullptr;         // the folder of the tree of names alike, held by that tree
        int namesNext = 0;                       // where the next item's name is looked for first
        std::unique_ptr<ChildNameTable> byName;  // that folder's children, once an item came out of order
    };

    // The place of `name` among the children of the level's folder of names alike, looked for
    // where the last one was found first (the project lists a folder as its package does once
    // it is saved), else by name; -1 when none is of that name.
    static int nameAlike(Level& level, const CString& name);

    // Reads the whole items `in` holds; false for a failure, not for bytes still to come.
    bool readFrom(HeaderCursor& in);
    // The length field and the version, once they have come.
    bool readStart(HeaderCursor& in);
    bool readItem(HeaderCursor& in);
    bool readFile(HeaderCursor& in, int depth);
    bool readFolder(HeaderCursor& in, int depth, Level& child);
    bool readName(HeaderCursor& in, int depth, CString& name);
    bool skipExtensions(HeaderCursor& in);
    static bool fail(const HeaderCursor& in, const char* what)
    {
        if (!in.starved())
            LogFailureReason(u"Package header: %hs", what);
        return false;
    }

    std::uint64_t length_;
    std::uint64_t received_ = 0;
    PackageRecords& records_;
    std::vector<Level> levels_;
    std::vector<std::uint8_t> pending_;  // the start of an item that is not whole yet
    bool started_ = false;               // the length field and the version were read
    bool ended_ = false;
    bool failed_ = false;
};

bool PackageHeaderReader::Items::read(const std::uint8_t* bytes, size_t count)
{
    if (failed_)
        return false;
    if (count > length_ - received_) {
        LogFailureReason(u"Package header: more than its %I64u bytes", length_);
        failed_ = true;
        return false;
    }
    received_ += count;
    if (ended_)
        return true;  // what follows the end item is not read
    // A piece is read where it lies; only what it leaves of an item that is not whole is kept.
    const bool joined = !pending_.empty();
    if (joined)
        pending_.insert(pending_.end(), bytes, bytes + count);
    HeaderCursor in(joined ? pending_.data() : bytes, joined ? pending_.size() : count, length_ - received_);
    if (!readFrom(in)) {
        failed_ = true;
        pending_ = {};
        return false;
    }
    const auto used = static_cast<std::ptrdiff_t>(in.position());
    if (ended_)
        pending_ = {};
    else if (joined)
        pending_.erase(pending_.begin(), pending_.begin() + used);
    else
        pending_.assign(bytes + used, bytes + count);
    return true;
}

bool PackageHeaderReader::Items::readFrom(HeaderCursor& in)
{
    if (!started_ && !readStart(in))
        return false;
    while (started_ && !ended_) {
        // A folder whose children have all come is done.
        while (levels_.size() > 1 && levels_.back().left == 0)
            levels_.pop_back();
        const std::uint64_t start = in.position();
        if (readItem(in))
            continue;
        if (!in.starved())
            return false;
        in.rewind(start);
        return true;
    }
    return true;
}

bool PackageHeaderReader::Items::readStart(HeaderCursor& in)
{
    std::uint64_t declared = 0;
    std::uint32_t version = 0;
    const bool lengthRead = in.u64(declared);
    const bool versionRead = lengthRead && in.u32(version);
    if (in.starved()) {
        in.rewind(0);
        return true;  // read again with more of the header
    }
    if (!lengthRead || declared != length_) {
        LogFailureReason(u"Package header: its length field does not match %I64u bytes", length_);
        return false;
    }
    if (!versionRead || version > kMaxPackageVersion) {
        LogFailureReason(u"Package header: version %u is not supported", version);
        return false;
    }
    started_ = true;
    return true;
}

bool PackageHeaderReader::Items::readItem(HeaderCursor& in)
{
    std::uint32_t type = 0;
    if (!in.u32(type))
        return fail(in, "the item list runs past the header");
    if (type == PACKAGE_ITEM_END || type == PACKAGE_ITEM_END_ALT) {
        ended_ = true;  // wherever it stands, an end item ends the whole list
        return true;
    }
    const int depth = static_cast<int>(levels_.size()) - 1;
    Level child {nullptr, 0, true, nullptr, 0, nullptr};
    if (type == PACKAGE_ITEM_FILE) {
        if (!readFile(in, depth))
            return false;
    } else if (type == PACKAGE_ITEM_FOLDER) {
        if (!readFolder(in, depth, child))
            return false;
    } else {
        std::uint64_t size = 0;
        if (!in.u64(size))
            return fail(in, "an item record runs past the header");
        records_.push_back(PackageRecord::other(type, size));
    }
    if (levels_.back().counted)
        --levels_.back().left;
    if (child.folder)
        levels_.push_back(std::move(child));
    return true;
}

bool PackageHeaderReader::Items::readName(HeaderCursor& in, int depth, CString& name)
{
    if (!in.name(name))
        return fail(in, "a name runs past the header");
    if (isPlainPackageName(name) || (depth == 0 && isPackageTokenName(name)))
        return true;
    LogFailureReason(u"Package header: the name \"%s\" is refused", escapedName(name).GetString());
    return false;
}

bool PackageHeaderReader::Items::skipExtensions(HeaderCursor& in)
{
    for (;;) {
        std::uint32_t tag = 0, length = 0;
        if (!in.u32(tag))
            return fail(in, "an extension block runs past the header");
        if (tag == 0)
            return true;
        if (!in.u32(length) || !in.skip(length))
            return fail(in, "an extension block runs past the header");
    }
}

// A file's fields take their place in its folder once the whole item has come.
bool PackageHeaderReader::Items::readFile(HeaderCursor& in, int depth)
{
    CString name;
    std::uint32_t flags = 0;
    std::uint64_t size = 0, time = 0, version = 0;
    if (!readName(in, depth, name))
        return false;
    if (!in.u32(flags) || !in.u64(size) || !in.u64(time) || !in.u64(version))
        return fail(in, "a file item runs past the header");
    if (!skipExtensions(in))
        return false;
    Level& level = levels_.back();
    FileList& folder = *level.folder;
    const int alike = nameAlike(level, name);
    const std::uint32_t at =
            alike >= 0 ? folder.addFile(name.str(), flags, *level.names, alike) : folder.addFile(name.str(), flags);
    const std::shared_ptr<FileStore>& files = folder.getFileStore();
    files->setLastWriteTime(at, time);
    files->setFileVersion(at, version);
    records_.push_back(PackageRecord::file(files, at, size));
    return true;
}

bool PackageHeaderReader::Items::readFolder(HeaderCursor& in, int depth, Level& child)
{
    if (depth >= kMaxPackageDepth)
        return fail(in, "folders nest too deep");
    CString name;
    std::uint32_t flags = 0, children = 0;
    if (!readName(in, depth, name))
        return false;
    if (!in.u32(flags) || !in.u32(children))
        return fail(in, "a folder item runs past the header");
    if (!skipExtensions(in))
        return false;
    auto folder = FileList::create(name);
    folder->setFlags(flags);
    // The folder's list takes its room once, no more than what is left of the header can hold.
    folder->reserveChildren(static_cast<size_t>(std::min<std::uint64_t>(children, in.left() / kMinChildItem)));
    Level& level = levels_.back();
    level.folder->addChild(folder);
    records_.push_back(PackageRecord::folder(folder));
    child.folder = folder.get();
    child.left = children;
    if (const int alike = nameAlike(level, name); alike >= 0) {
        const std::shared_ptr<FileEntryBase> names = level.names->getChild(alike);
        if (!names->isFile())
            child.names = static_cast<const FileList*>(names.get());
    }
    return true;
}

int PackageHeaderReader::Items::nameAlike(Level& level, const CString& name)
{
    if (!level.names)
        return -1;
    const std::u16string& wanted = name.str();
    int found = -1;
    if (level.namesNext < level.names->getChildCount() && level.names->childNameIs(level.namesNext, wanted)) {
        found = level.namesNext;
    } else {
        if (!level.byName) {
            level.byName = std::make_unique<ChildNameTable>();
            level.byName->reset(level.names);
        }
        found = level.byName->find(wanted);
    }
    if (found >= 0)
        level.namesNext = found + 1;
    return found;
}

PackageHeaderReader::PackageHeaderReader(std::uint64_t length, FileList& tree, PackageRecords& records,
                                         const FileList* names)
    : items_(std::make_unique<Items>(length, tree, records, names))
{
}

PackageHeaderReader::~PackageHeaderReader() = default;

bool PackageHeaderReader::read(const std::uint8_t* bytes, size_t count)
{
    return items_->read(bytes, count);
}

bool PackageHeaderReader::complete() const
{
    return items_->complete();
}

bool readPackageHeader(const std::uint8_t* bytes, std::uint64_t length, FileList& tree, PackageRecords& records)
{
    PackageHeaderReader reader(length, tree, records);
    return reader.read(bytes, static_cast<size_t>(length)) && reader.complete();
}
