// Payload archives from untrusted bytes: opening never crashes or reads past the file, and every
// entry of an archive that opens can be verified, extracted and copied raw without harm. A trailer
// at the end of the input gets the directory check its bytes call for, so that the directory
// records themselves are fuzzed rather than stopped by the check.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "zellibs/zelutils/digest/Adler32.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

std::filesystem::path g_root;

void sealDirectoryCheck(std::string& bytes)
{
    if (bytes.size() < kArchiveTrailerSize)
        return;
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    const size_t trailerAt = bytes.size() - kArchiveTrailerSize;
    ArchiveTrailer trailer;
    if (!ArchiveTrailer::parse(data + trailerAt, trailer) || trailer.directoryOffset > trailerAt)
        return;
    const auto start = static_cast<size_t>(trailer.directoryOffset);
    Adler32 adler;
    adler.update(trailerAt - start + kArchiveTrailerCheckedSize, data + start);
    trailer.check = adler.final();
    trailer.serialize(data + trailerAt);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRoot("kx-fuzz-archive");
    std::filesystem::create_directories(g_root / "logs");
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    sealDirectoryCheck(bytes);
    std::ofstream(g_root / "in.kxres", std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    PayloadArchive archive(std::make_shared<LocalHal>());
    int error = ARCHIVE_OK;
    if (!archive.open(u"\\in.kxres", error)) {
        if (error != ARCHIVE_DAMAGED && error != ARCHIVE_CHECK_MISMATCH)
            std::abort();
        return 0;
    }
    for (unsigned i = 0; i < archive.getEntryCount() && i < 16; ++i) {
        const ArchiveEntry entry = archive.getEntry(i);
        if (entry.offset + entry.storedSize > size)
            std::abort();  // an entry the reader let through lies outside the file
        archive.verifyEntry(entry.name, error);
        std::vector<std::uint8_t> decoded;
        archive.extractToBuffer(entry.name, decoded);
        std::uint64_t recorded = 0;
        std::uint32_t method = 0;
        std::vector<std::uint8_t> raw;
        if (archive.copyEntryRawToBuffer(entry.name, raw, recorded, method) && raw.size() != entry.storedSize)
            std::abort();
    }
    return 0;
}
