#include "source/kx/instlogic/archive/PackageHeaderReader.h"

#include <algorithm>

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

// The header's bytes, read front to back; every read is checked against what is left.
class HeaderCursor {
public:
    HeaderCursor(const std::uint8_t* bytes, std::uint64_t length) : bytes_(bytes), length_(length) { }

    bool has(std::uint64_t count) const { return count <= length_ - position_; }
    std::uint64_t left() const { return length_ - position_; }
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
        if (!has(count))
            return false;
        last_ = bytes_ + position_;
        position_ += count;
        return true;
    }

    const std::uint8_t* bytes_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    const std::uint8_t* last_ = nullptr;
};

class HeaderItems {
public:
    HeaderItems(HeaderCursor& cursor, PackageRecords& records) : in_(cursor), records_(records) { }

    // Reads items into `folder` until an end item or, below the top, `count` children; `ended`
    // tells that an end item was read, which ends the whole list wherever it stands.
    bool readItems(FileList& folder, int depth, std::uint64_t count, bool& ended);

private:
    bool readItem(FileList& folder, int depth, std::uint32_t type, bool& ended);
    bool readFile(FileList& folder, int depth);
    bool readFolder(FileList& folder, int depth, bool& ended);
    bool readName(int depth, CString& name);
    bool skipExtensions();
    bool fail(const char* what)
    {
        LogFailureReason(u"Package header: %hs", what);
        return false;
    }

    HeaderCursor& in_;
    PackageRecords& records_;
};

bool HeaderItems::readItems(FileList& folder, int depth, std::uint64_t count, bool& ended)
{
    for (std::uint64_t done = 0; depth == 0 || done < count; ++done) {
        std::uint32_t type = 0;
        if (!in_.u32(type))
            return fail("the item list runs past the header");
        if (type == PACKAGE_ITEM_END || type == PACKAGE_ITEM_END_ALT) {
            ended = true;
            return true;
        }
        if (!readItem(folder, depth, type, ended))
            return false;
        if (ended)
            return true;
    }
    return true;
}

bool HeaderItems::readItem(FileList& folder, int depth, std::uint32_t type, bool& ended)
{
    if (type == PACKAGE_ITEM_FILE)
        return readFile(folder, depth);
    if (type == PACKAGE_ITEM_FOLDER)
        return readFolder(folder, depth, ended);
    std::uint64_t size = 0;
    if (!in_.u64(size))
        return fail("an item record runs past the header");
    records_.push_back(PackageRecord::other(type, size));
    return true;
}

bool HeaderItems::readName(int depth, CString& name)
{
    if (!in_.name(name))
        return fail("a name runs past the header");
    if (isPlainPackageName(name) || (depth == 0 && isPackageTokenName(name)))
        return true;
    LogFailureReason(u"Package header: the name \"%s\" is refused", escapedName(name).GetString());
    return false;
}

bool HeaderItems::skipExtensions()
{
    for (;;) {
        std::uint32_t tag = 0, length = 0;
        if (!in_.u32(tag))
            return fail("an extension block runs past the header");
        if (tag == 0)
            return true;
        if (!in_.u32(length) || !in_.skip(length))
            return fail("an extension block runs past the header");
    }
}

bool HeaderItems::readFile(FileList& folder, int depth)
{
    CString name;
    std::uint32_t flags = 0;
    std::uint64_t size = 0, time = 0, version = 0;
    if (!readName(depth, name))
        return false;
    if (!in_.u32(flags) || !in_.u64(size) || !in_.u64(time) || !in_.u64(version))
        return fail("a file item runs past the header");
    if (!skipExtensions())
        return false;
    const std::uint32_t at = folder.addFile(name.str(), flags);
    const std::shared_ptr<FileStore>& files = folder.getFileStore();
    files->setLastWriteTime(at, time);
    files->setFileVersion(at, version);
    records_.push_back(PackageRecord::file(files, at, size));
    return true;
}

bool HeaderItems::readFolder(FileList& folder, int depth, bool& ended)
{
    if (depth >= kMaxPackageDepth)
        return fail("folders nest too deep");
    CString name;
    std::uint32_t flags = 0, children = 0;
    if (!readName(depth, name))
        return false;
    if (!in_.u32(flags) || !in_.u32(children))
        return fail("a folder item runs past the header");
    if (!skipExtensions())
        return false;
    auto child = FileList::create(name);
    child->setFlags(flags);
    // The folder's list takes its room once, no more than what is left of the header can hold.
    child->reserveChildren(static_cast<size_t>(std::min<std::uint64_t>(children, in_.left() / kMinChildItem)));
    folder.addChild(child);
    records_.push_back(PackageRecord::folder(child));
    return readItems(*child, depth + 1, children, ended);
}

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

bool readPackageHeader(const std::uint8_t* bytes, std::uint64_t length, FileList& tree, PackageRecords& records)
{
    HeaderCursor in(bytes, length);
    std::uint64_t declared = 0;
    std::uint32_t version = 0;
    if (!in.u64(declared) || declared != length) {
        LogFailureReason(u"Package header: its length field does not match %I64u bytes", length);
        return false;
    }
    if (!in.u32(version) || version > kMaxPackageVersion) {
        LogFailureReason(u"Package header: version %u is not supported", version);
        return false;
    }
    HeaderItems items(in, records);
    bool ended = false;
    return items.readItems(tree, 0, 0, ended);
}
