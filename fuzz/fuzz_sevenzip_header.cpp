// 7z archives from untrusted bytes: the header parsers on the raw input, then the input as an
// archive file whose start header is sealed to point at a record and header at its end, so that
// the records themselves are fuzzed rather than stopped by the CRCs. Nothing crashes, reads past
// its data or makes anything of a size it only claims.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"

namespace {

std::filesystem::path g_root;

class DiscardCallback : public SevenZipExtractCallback {
public:
    int openEntry(const CString&, std::uint64_t) override { return SEVENZIP_ENTRY_WRITE; }
    int writeData(DWORD, const std::uint8_t*) override { return 0; }
    void closeEntry(const std::uint64_t*, bool) override { }
    int onFolder(const CString&, const SevenZipEntry&) override { return 0; }
    void onProgress(std::uint64_t) override { }
};

// The first byte splits the rest into a record of that many bytes (at the end) and a header
// before it; the CRCs of both are sealed into the record and the start header.
std::string sealedArchive(const std::uint8_t* data, size_t size)
{
    const size_t recordSize = std::min<size_t>(data[0], size - 1);
    const std::vector<std::uint8_t> header(data + 1, data + size - recordSize);
    std::vector<std::uint8_t> record(data + size - recordSize, data + size);
    // A record that reaches its CRC gets the header's: the last 6 bytes are CRC, 0, 0.
    if (record.size() >= 6) {
        const std::uint32_t crc = crc32Update(0, header.data(), header.size());
        for (int i = 0; i < 4; ++i)
            record[record.size() - 6 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    SevenZipNextHeader next;
    next.offset = header.size();
    next.size = record.size();
    next.crc = crc32Update(0, record.data(), record.size());
    const auto start = buildSevenZipStartHeader(next);
    std::string bytes(start.begin(), start.end());
    bytes.append(header.begin(), header.end());
    bytes.append(record.begin(), record.end());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-7z");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    SevenZipContents contents;
    parseSevenZipHeader(bytes, contents);
    SevenZipHeaderLocation location;
    parseSevenZipEncodedHeader(bytes, location);
    if (size >= kSevenZipStartHeaderSize) {
        SevenZipNextHeader next;
        parseSevenZipStartHeader(data, next);
    }
    if (size < 2)
        return 0;
    const std::string archive = sealedArchive(data, size);
    std::ofstream(g_root / "input.7z", std::ios::binary | std::ios::trunc).write(archive.data(), archive.size());
    auto hal = std::make_shared<LocalHal>();
    SevenZipReader reader;
    if (reader.open(hal, u"\\input.7z")) {
        std::vector<SevenZipEntry> entries;
        reader.listEntries(entries);
        DiscardCallback callback;
        reader.extractAll(callback);
    }
    return 0;
}
