/*
 * Finds the version resource of a PE file by parsing its bytes, and looks up the fixed record in a
 * copy of it. GetFileVersionInfoSizeW and GetFileVersionInfoW each read the whole file again and
 * share findVersion, which goes from the headers through the section table and three directory
 * levels to the data. A caller asks for the size, has the block copied into its own buffer and
 * passes that to VerQueryValueW. That last call is given no buffer size, so it depends on the
 * length check made in findVersion. The record it returns points into the caller's buffer and
 * lives only as long as that does.
 */
#include "platform/os/system/VersionApi.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/HandleTable.h"

namespace {

// The whole file is loaded into memory, so larger ones (above 256 MiB) are refused.
constexpr DWORD kMaxImageBytes = 256u << 20;
constexpr DWORD kResourceTypeVersion = 16;
constexpr DWORD kFixedSignature = 0xFEEF04BDu;
// A version block starts with its length, the length of its value and its type (16 bits each).
constexpr std::uint32_t kBlockHeaderBytes = 6;

// Little-endian reads that never leave the image: nothing when out of range.
class Image {
public:
    explicit Image(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { }

    std::optional<std::uint32_t> u32(std::uint64_t offset) const
    {
        // Offsets are 64 bits wide, so sums of 32-bit values from the file cannot wrap round and
        // pass this test.
        if (offset + 4 > bytes_.size())
            return std::nullopt;
        std::uint32_t v;
        // Copied rather than read through a pointer, because an offset from the file need not be
        // aligned.
        std::memcpy(&v, &bytes_[offset], 4);
        return v;
    }
    std::optional<std::uint16_t> u16(std::uint64_t offset) const
    {
        if (offset + 2 > bytes_.size())
            return std::nullopt;
        std::uint16_t v;
        std::memcpy(&v, &bytes_[offset], 2);
        return v;
    }
    size_t size() const { return bytes_.size(); }
    // Unlike the reads above this checks nothing; the caller must have tested the range, as
    // findVersion does.
    const std::uint8_t* at(size_t offset) const { return &bytes_[offset]; }

private:
    std::vector<std::uint8_t> bytes_;
};

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

struct Resources {
    std::vector<Section> sections;
    std::uint64_t rootOffset = 0;  // file offset of the resource directory
};

// When the file cannot be opened, no error is set here; a file that is too large or read short
// gives ERROR_BAD_FORMAT. An empty file passes and fails later at the "MZ" test.
std::optional<std::vector<std::uint8_t>> readImage(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    std::optional<std::vector<std::uint8_t>> result;
    if (high == 0 && low != INVALID_FILE_SIZE && low <= kMaxImageBytes) {
        std::vector<std::uint8_t> bytes(low);
        DWORD got = 0;
        if (ReadFile(file, bytes.data(), low, &got, nullptr) == TRUE && got == low)
            result = std::move(bytes);
    }
    if (!result)
        SetLastError(ERROR_BAD_FORMAT);
    CloseHandle(file);
    return result;
}

// Translates an address in the loaded image to a place in the file. With a section at 0x3000 whose
// data starts at 0x1200, address 0x3010 becomes 0x1210. The result may still lie past the end of
// the file, so it has to be read with a check.
std::optional<std::uint64_t> rvaToOffset(const Resources& r, std::uint32_t rva)
{
    for (const Section& s : r.sections) {
        // The two sizes can differ either way, so the larger one counts; 64 bits keep the end of
        // the section from wrapping.
        const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva < s.virtualAddress + extent)
            return static_cast<std::uint64_t>(rva - s.virtualAddress) + s.rawOffset;
    }
    return std::nullopt;
}

std::optional<Resources> resourceDirectory(const Image& image)
{
    // An empty optional is unequal to every value, so a file too short for the field is refused by
    // the same test.
    if (image.u16(0) != 0x5A4D)  // "MZ"
        return std::nullopt;
    const auto pe = image.u32(0x3C);
    if (!pe || image.u32(*pe) != 0x00004550)  // "PE\0\0"
        return std::nullopt;
    // The COFF header follows the 4-byte signature and is 20 bytes long; the optional header comes
    // right after it.
    const std::uint64_t coff = *pe + 4ull;
    const auto sectionCount = image.u16(coff + 2);
    const auto optionalSize = image.u16(coff + 16);
    const std::uint64_t optional = coff + 20;
    const auto magic = image.u16(optional);
    if (!sectionCount || !optionalSize || !magic || (*magic != 0x10B && *magic != 0x20B))
        return std::nullopt;
    // PE32 (0x10B) and PE32+ (0x20B) keep the number of data directories at different offsets.
    const std::uint64_t countAt = optional + (*magic == 0x10B ? 92 : 108);
    const auto directories = image.u32(countAt);
    if (!directories || *directories < 3)
        return std::nullopt;
    // The resource directory is the third entry of 8 bytes, after the 4-byte count: offset 92 + 4
    // + 16 = 112 in a PE32 header.
    const auto resourceRva = image.u32(countAt + 4 + 2 * 8);
    if (!resourceRva || *resourceRva == 0)
        return std::nullopt;
    Resources r;
    // The section table is placed by the size the header states, since the optional header varies
    // in length.
    const std::uint64_t table = optional + *optionalSize;
    for (unsigned i = 0; i < *sectionCount; ++i) {
        const std::uint64_t at = table + i * 40ull;
        const auto va = image.u32(at + 12), vs = image.u32(at + 8), rs = image.u32(at + 16), ro = image.u32(at + 20);
        if (!va || !vs || !rs || !ro)
            return std::nullopt;
        r.sections.push_back(Section {*va, *vs, *rs, *ro});
    }
    const auto root = rvaToOffset(r, *resourceRva);
    if (!root)
        return std::nullopt;
    r.rootOffset = *root;
    return r;
}

// The entry of a resource directory with the given id, or its first entry when id is empty.
std::optional<std::uint32_t> directoryEntry(const Image& image, std::uint64_t directory, std::optional<DWORD> id)
{
    // The header holds the counts of named and numbered entries at 12 and 14; the entries of 8
    // bytes each start at 16, named ones first.
    const auto named = image.u16(directory + 12);
    const auto ids = image.u16(directory + 14);
    if (!named || !ids)
        return std::nullopt;
    const unsigned count = static_cast<unsigned>(*named) + *ids;
    for (unsigned i = 0; i < count; ++i) {
        const auto name = image.u32(directory + 16 + i * 8ull);
        const auto target = image.u32(directory + 20 + i * 8ull);
        if (!name || !target)
            return std::nullopt;
        // A set top bit marks an entry named by a string, which cannot match a numeric id.
        if (!id || ((*name & 0x80000000u) == 0 && *name == *id))
            return *target;
    }
    return std::nullopt;
}

// The file offset and size of the version resource.
std::optional<std::pair<std::uint64_t, std::uint32_t>> findVersion(const Image& image)
{
    const auto r = resourceDirectory(image);
    if (!r) {
        SetLastError(ERROR_BAD_FORMAT);
        return std::nullopt;
    }
    std::uint64_t directory = r->rootOffset;
    std::optional<DWORD> wanted = kResourceTypeVersion;
    // The levels are type, name and language. Only the type is asked for by id; the other two take
    // their first entry.
    for (int level = 0; level < 3; ++level) {
        const auto entry = directoryEntry(image, directory, wanted);
        wanted.reset();
        const bool subdirectory = entry && (*entry & 0x80000000u) != 0;
        // The top bit marks a subdirectory: the first two levels must lead to one and the third to
        // a data entry.
        if (!entry || subdirectory != (level < 2)) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return std::nullopt;
        }
        // Entry offsets count from the root of the resource directory, not from the directory that
        // holds them.
        directory = r->rootOffset + (*entry & 0x7FFFFFFFu);
    }
    // A data entry starts with an address in the loaded image, not a file offset, followed by the
    // size.
    const auto rva = image.u32(directory);
    const auto size = image.u32(directory + 4);
    const auto offset = rva ? rvaToOffset(*r, *rva) : std::nullopt;
    if (!size || !offset || *size == 0 || *offset + *size > image.size()) {
        SetLastError(ERROR_BAD_FORMAT);
        return std::nullopt;
    }
    // The block's own length must fit in the resource: VerQueryValueW trusts it later.
    const auto blockLength = image.u16(*offset);
    if (*size < kBlockHeaderBytes || !blockLength || *blockLength > *size) {
        SetLastError(ERROR_BAD_FORMAT);
        return std::nullopt;
    }
    return std::make_pair(*offset, *size);
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    auto bytes = readImage(path);
    if (!bytes)
        return 0;
    const Image image(std::move(*bytes));
    const auto version = findVersion(image);
    return version ? version->second : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto bytes = readImage(path);
    if (!bytes)
        return FALSE;
    const Image image(std::move(*bytes));
    const auto version = findVersion(image);
    if (!version)
        return FALSE;
    // A cut copy would still claim its full length and lead VerQueryValueW past the buffer.
    if (size < version->second) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Copies the whole resource; bytes of a larger buffer beyond it are left as they were.
    std::memcpy(data, image.at(static_cast<size_t>(version->first)), version->second);
    return TRUE;
}

// The block starts with its length, the length of its value, its type and the key
// "VS_VERSION_INFO"; the fixed record follows on the next 4-byte boundary.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length)
{
    // On this and every later failure *buffer and *length stay untouched.
    if (!block || !subBlock || !buffer || !length || std::u16string_view(subBlock) != u"\\") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Nothing past the block's own length is read; GetFileVersionInfoW made sure it is all there.
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::uint16_t total = 0;
    std::memcpy(&total, bytes, 2);
    static constexpr char16_t key[] = u"VS_VERSION_INFO";
    const size_t keyBytes = sizeof key;  // with its zero
    // 6 header bytes and 32 key bytes make 38, rounded up to 40; with the 52 bytes of the record
    // the block needs at least 92.
    const size_t fixedAt = (kBlockHeaderBytes + keyBytes + 3) & ~size_t {3};
    if (total < fixedAt + sizeof(VS_FIXEDFILEINFO)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    std::uint16_t valueLength = 0;
    std::memcpy(&valueLength, bytes + 2, 2);
    // The length test above comes first, so that this comparison and the signature read stay
    // inside the block.
    if (valueLength < sizeof(VS_FIXEDFILEINFO) || std::memcmp(bytes + kBlockHeaderBytes, key, keyBytes) != 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    DWORD signature = 0;
    std::memcpy(&signature, bytes + fixedAt, 4);
    if (signature != kFixedSignature) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *buffer = const_cast<std::uint8_t*>(bytes + fixedAt);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
