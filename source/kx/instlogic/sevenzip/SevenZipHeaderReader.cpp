// Reads back the layout SevenZipHeaderWriter.cpp writes. Ids are searched for: properties met on
// the way are skipped by their size. Counts, flags, sizes and CRCs are read in place.
#include <algorithm>

#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipIds.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "source/kx/instlogic/sevenzip/SevenZipNumber.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Reads header bytes from front to back. A read that does not fit returns false instead of running
// past the end, so the parsers chain reads with && and give up at the first failure. The cursor
// points into the vector, which must outlive it and keep its storage.
class HeaderCursor {
public:
    explicit HeaderCursor(const std::vector<std::uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) { }

    size_t remaining() const { return size_ - position_; }

    bool byte(std::uint8_t& value)
    {
        if (position_ >= size_)
            return false;
        value = data_[position_++];
        return true;
    }
    // The byte is used up even when it differs, so this is no way to peek: a caller has to give up
    // on false.
    bool expectByte(std::uint8_t wanted)
    {
        std::uint8_t value = 0;
        return byte(value) && value == wanted;
    }
    bool number(std::uint64_t& value) { return readSevenZipNumber(data_, size_, position_, value); }
    // A count or a property size: below the limit.
    bool count(std::uint64_t& value) { return number(value) && value < kSevenZipCountLimit; }
    bool expectCount(std::uint64_t wanted)
    {
        std::uint64_t value = 0;
        return count(value) && value == wanted;
    }
    // The lowest byte comes first: the bytes 01 02 with width 2 give 0x0201. Width may be at most
    // 8, and value stays unchanged when too few bytes are left.
    bool fixed(std::uint64_t& value, int width)
    {
        if (remaining() < static_cast<size_t>(width))
            return false;
        value = 0;
        for (int i = 0; i < width; ++i)
            value |= std::uint64_t(data_[position_ + i]) << (8 * i);
        position_ += width;
        return true;
    }
    bool skip(std::uint64_t count)
    {
        // Compared in 64 bits before the cast, so a huge size from the header can neither be cut
        // short nor move the position past the end.
        if (count > remaining())
            return false;
        position_ += static_cast<size_t>(count);
        return true;
    }
    // Reads ids until `id`; any other id is followed by its size and data, which are skipped. The
    // end id before it fails.
    bool findId(std::uint8_t id)
    {
        for (;;) {
            std::uint8_t value = 0;
            if (!byte(value))
                return false;
            if (value == id)
                return true;
            std::uint64_t size = 0;
            // The end id is tested before the size is read because no size follows it.
            if (value == kIdEnd || !number(size) || !skip(size))
                return false;
        }
    }
    // Gives no bounds check of its own; the caller compares with remaining() first.
    const std::uint8_t* here() const { return data_ + position_; }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Returns false so that a parser can log the reason and give up in one statement.
bool fail(const WCHAR* what)
{
    LogPrintf(u"7z archive: %s", what);
    return false;
}

// One folder, not external, one coder.
bool readOneFolderOneCoder(HeaderCursor& in)
{
    return in.findId(kIdUnpackInfo) && in.findId(kIdFolder) && in.expectCount(1) && in.expectByte(0) &&
           in.expectCount(1);
}

// Accepts exactly one pack stream and consumes the end id that closes the record, so the next
// search starts behind it.
bool readPackInfo(HeaderCursor& in, std::uint64_t& position, std::uint64_t& size)
{
    return in.findId(kIdPackInfo) && in.number(position) && in.expectCount(1) && in.findId(kIdSize) &&
           in.number(size) && in.expectByte(kIdEnd);
}

// The pack position is read only to get past it: extractAll starts reading right behind the start
// header. The property size must equal the length of the array that is later given to the decoder.
bool readLzmaFolder(HeaderCursor& in, SevenZipContents& contents)
{
    std::uint64_t ignored = 0;
    std::uint64_t codecId = 0;
    if (!readPackInfo(in, ignored, contents.packSize) || !readOneFolderOneCoder(in) ||
        !in.expectByte(kCoderLzmaFlags) || !in.fixed(codecId, 3) || !in.expectCount(contents.properties.size()))
        return false;
    for (std::uint8_t& property : contents.properties) {
        if (!in.byte(property))
            return false;
    }
    return in.findId(kIdCodersUnpackSize) && in.number(contents.unpackSize) && in.expectByte(kIdEnd);
}

// The sizes of all streams but the last and the CRCs of all.
bool readSubStreams(HeaderCursor& in, std::vector<std::uint64_t>& sizes, std::vector<std::uint32_t>& crcs)
{
    std::uint64_t streams = 0;
    if (!in.findId(kIdSubStreamsInfo) || !in.findId(kIdNumUnpackStream) || !in.count(streams))
        return false;
    // Each stream needs a CRC of 4 bytes further on, so 100 streams need at least 400 bytes here.
    // Checking now keeps a false count from growing the vectors.
    if (streams * 4 > in.remaining())
        return fail(u"more streams than the header can describe");
    if (!in.findId(kIdSize))
        return false;
    // Starts at 1 because the last size is not stored: three streams have two sizes here, and a
    // single stream has none.
    for (std::uint64_t i = 1; i < streams; ++i) {
        std::uint64_t size = 0;
        if (!in.number(size))
            return false;
        sizes.push_back(size);
    }
    // The byte 1 states that all streams have a CRC, so no bit field comes before the values.
    if (!in.findId(kIdCrc) || !in.expectByte(1))
        return false;
    for (std::uint64_t i = 0; i < streams; ++i) {
        std::uint64_t crc = 0;
        if (!in.fixed(crc, 4))
            return false;
        crcs.push_back(static_cast<std::uint32_t>(crc));
    }
    // The first end id closes the substreams record, the second the streams info around it.
    return in.expectByte(kIdEnd) && in.expectByte(kIdEnd);
}

bool readNames(HeaderCursor& in, std::vector<SevenZipEntry>& entries)
{
    std::uint64_t size = 0;
    // The property size counts the external flag byte as well, hence at least 1 here and size - 1
    // for the names themselves.
    if (!in.findId(kIdName) || !in.number(size) || size < 1 || size > in.remaining() || !in.expectByte(0))
        return false;
    // The names are read through this pointer while the cursor stays put; the skip at the end
    // moves it over the whole property at once.
    const std::uint8_t* units = in.here();
    const size_t length = static_cast<size_t>(size - 1);
    size_t at = 0;
    for (SevenZipEntry& entry : entries) {
        std::u16string name;
        for (;;) {
            // at never exceeds length, so the difference cannot wrap. One unit takes two bytes,
            // low byte first: 41 00 is "A", and 00 00 ends the name.
            if (length - at < 2)
                return fail(u"a name runs past its property");
            const char16_t unit = static_cast<char16_t>(units[at] | units[at + 1] << 8);
            at += 2;
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        entry.name = CString(std::move(name));
    }
    return in.skip(length);
}

// A property of `width` bytes per entry, all defined and not external.
bool readPerEntry(HeaderCursor& in, std::uint8_t id, int width, std::vector<std::uint64_t>& values)
{
    const std::uint64_t count = values.size();
    // The 2 stands for the two flag bytes in front of the values: three entries of width 8 must
    // give a size of 26.
    if (!in.findId(id) || !in.expectCount(count * width + 2) || !in.expectByte(1) || !in.expectByte(0))
        return false;
    for (std::uint64_t& value : values) {
        if (!in.fixed(value, width))
            return false;
    }
    return true;
}

// The searches only go forward, so the properties must come in this order: empty streams, names,
// times, attributes. The entries are made first because the later reads take their number from the
// vector sizes.
bool readFiles(HeaderCursor& in, std::vector<SevenZipEntry>& entries)
{
    std::uint64_t count = 0;
    if (!in.findId(kIdFilesInfo) || !in.count(count))
        return false;
    // Each entry needs 12 bytes of time and attributes below: a count the header cannot hold is
    // refused before anything is made for it.
    if (count > in.remaining() / 12)
        return fail(u"more entries than the header can describe");
    entries.resize(static_cast<size_t>(count));
    // One bit per entry, rounded up to whole bytes: 10 entries take 2 bytes.
    if (!in.findId(kIdEmptyStream) || !in.expectCount((count + 7) / 8))
        return false;
    for (size_t i = 0; i < entries.size(); i += 8) {
        std::uint8_t bits = 0;
        if (!in.byte(bits))
            return false;
        // The highest bit belongs to the first entry of the group: 0xA0 marks the first and third.
        // The second condition leaves the padding bits of the last byte unused.
        for (size_t k = 0; k < 8 && i + k < entries.size(); ++k)
            entries[i + k].isEmptyStream = (bits & (0x80u >> k)) != 0;
    }
    std::vector<std::uint64_t> times(entries.size());
    std::vector<std::uint64_t> attributes(entries.size());
    if (!readNames(in, entries) || !readPerEntry(in, kIdModifiedTime, 8, times) ||
        !readPerEntry(in, kIdAttributes, 4, attributes))
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].modifiedTime = times[i];
        entries[i].isFolder = (attributes[i] & kAttributeFolder) != 0;
    }
    return true;
}

// Every entry with a stream takes the next size and CRC; the last size is what the others leave
// of the total. Streams and entries must pair up exactly.
bool handOutStreams(SevenZipContents& contents, const std::vector<std::uint64_t>& sizes,
                    const std::vector<std::uint32_t>& crcs)
{
    std::uint64_t sum = 0;
    for (std::uint64_t size : sizes) {
        // sum stays at or below the total, so the subtraction cannot wrap, whereas adding the size
        // first could overflow. A total of 100 with sizes 30 and 50 leaves 20 for the last stream.
        if (size > contents.unpackSize - sum)
            return fail(u"stream sizes add up past the total");
        sum += size;
    }
    if (crcs.empty() && contents.unpackSize != 0)
        return fail(u"data without a stream");
    size_t next = 0;
    for (SevenZipEntry& entry : contents.entries) {
        if (entry.isEmptyStream)
            continue;
        // The distributor passes data to openEntry without looking at isFolder, so a folder with a
        // stream has to be refused here.
        if (entry.isFolder)
            return fail(u"a folder with data");
        if (next >= crcs.size())
            return fail(u"an entry without a stream");
        // There is one size fewer than CRCs, so only the last stream takes the remainder.
        entry.size = next < sizes.size() ? sizes[next] : contents.unpackSize - sum;
        entry.crc = crcs[next];
        ++next;
    }
    // A leftover CRC means that the header describes more streams than there are entries with
    // data.
    return next == crcs.size() || fail(u"a stream without an entry");
}

}  // namespace

// The caller must supply kSevenZipStartHeaderSize bytes. The signature and version come first,
// then the CRC at byte 8, which covers the 20 bytes from byte 12: offset, size and CRC of the next
// header.
bool parseSevenZipStartHeader(const std::uint8_t* bytes, SevenZipNextHeader& next)
{
    if (!std::equal(kSevenZipSignature.begin(), kSevenZipSignature.end(), bytes))
        return fail(u"no signature");
    if (bytes[6] != kSevenZipMajorVersion || bytes[7] != kSevenZipMinorVersion)
        return fail(u"unsupported version");
    std::vector<std::uint8_t> fields(bytes + 8, bytes + kSevenZipStartHeaderSize);
    HeaderCursor in(fields);
    std::uint64_t crc = 0;
    std::uint64_t nextCrc = 0;
    // These reads go unchecked because the fields take a fixed 4 + 8 + 8 + 4 bytes, copied above.
    in.fixed(crc, 4);
    // Compared before offset and size are handed out, so that a damaged start header does not send
    // the caller to a wrong place.
    if (crc32Update(0, bytes + 12, 20) != crc)
        return fail(u"start header CRC mismatch");
    in.fixed(next.offset, 8);
    in.fixed(next.size, 8);
    in.fixed(nextCrc, 4);
    next.crc = static_cast<std::uint32_t>(nextCrc);
    return true;
}

// Finds where the real header lies. Only a header stored with the copy coder is accepted, so the
// caller can read it without decoding and check it with the CRC given here.
bool parseSevenZipEncodedHeader(const std::vector<std::uint8_t>& bytes, SevenZipHeaderLocation& header)
{
    HeaderCursor in(bytes);
    std::uint8_t flags = 0;
    std::uint64_t unpackSize = 0;
    std::uint64_t crc = 0;
    if (!in.findId(kIdEncodedHeader) || !readPackInfo(in, header.position, header.size) || !readOneFolderOneCoder(in) ||
        !in.byte(flags))
        return fail(u"not the header layout of our archives");
    if (flags != kCoderCopyFlags && flags != kCoderCopyWithPropertiesFlags)
        return fail(u"the header is not stored");
    std::uint64_t propertySize = 0;
    // The copy coder has no use for properties; when the flags announce some, they are skipped by
    // their size.
    if (!in.expectByte(kCodecCopy) ||
        (flags == kCoderCopyWithPropertiesFlags && !(in.count(propertySize) && in.skip(propertySize))))
        return fail(u"the header is not stored");
    // Stored data is as long unpacked as packed, so two different sizes mean a damaged record.
    if (!in.findId(kIdCodersUnpackSize) || !in.number(unpackSize) || unpackSize != header.size || !in.findId(kIdCrc) ||
        !in.expectByte(1) || !in.fixed(crc, 4) || !in.expectByte(kIdEnd) || !in.expectByte(kIdEnd))
        return fail(u"encoded-header record damaged");
    header.crc = static_cast<std::uint32_t>(crc);
    return true;
}

// Reads the streams first and the entries after them, then pairs the two. On false, contents may
// be partly filled and must not be used.
bool parseSevenZipHeader(const std::vector<std::uint8_t>& bytes, SevenZipContents& contents)
{
    HeaderCursor in(bytes);
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> crcs;
    if (!in.findId(kIdHeader) || !in.findId(kIdMainStreamsInfo) || !readLzmaFolder(in, contents))
        return fail(u"header: no single LZMA folder");
    // The first end id closes the files info, the second the header itself.
    if (!readSubStreams(in, sizes, crcs) || !readFiles(in, contents.entries) || !in.expectByte(kIdEnd) ||
        !in.expectByte(kIdEnd))
        return fail(u"header damaged");
    // Sizes and CRCs reach the entries only here, since the streams are listed before it is known
    // which entries have data.
    return handOutStreams(contents, sizes, crcs);
}
