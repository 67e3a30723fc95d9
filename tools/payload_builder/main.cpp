// The payload builder: feature package streams and payload archives from folder trees and a plain
// description (PayloadDescription.h), for the tests and the demo. Not part of the installer.
//
//   payload_builder DESCRIPTION OUTPUT
//       writes OUTPUT as a "setup.kxres" archive
//   payload_builder --program PROGRAM [--program-platforms NAMES] DESCRIPTION OUTPUT
//       writes OUTPUT as PROGRAM with the archive appended; the archive also holds PROGRAM's bytes
//       as the LZMA entry "DeviceInstaller_<name>" of each platform that NAMES lists (comma
//       separated platform names, "K7WinCE" when not given), the installer copy the
//       installation leaves on a device of that platform
//   payload_builder --stream NAME DESCRIPTION OUTPUT
//       writes the stream of package NAME alone, encoded by the package's method
//   --lzma-preset N (with any of them)
//       encodes LZMA entries with the encoder's preset N (0 to 9) instead of 6: a faster build of
//       the same format, for products made only to be measured
//
// The recorded size of an entry is its decoded size, except that an LZMA package records the sum
// of its file sizes. An archive holding translations ends with their "TranslationMap".
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ByteSource.h"
#include "Encoders.h"
#include "HostFileStreams.h"
#include "PackageStream.h"
#include "PayloadDescription.h"
#include "platform/base/Utf8.h"
#include "source/kx/instlogic/archive/ArchiveWriter.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

constexpr const char* kInstallerEntryPrefix = "DeviceInstaller_";

struct Options {
    std::filesystem::path program;
    std::vector<std::string> programPlatforms {"K7WinCE"};
    std::string streamName;
    std::filesystem::path description;
    std::filesystem::path output;
    std::uint32_t lzmaPreset = kDefaultLzmaPreset;
};

int usage()
{
    std::fprintf(stderr, "usage: payload_builder [--program PROGRAM [--program-platforms NAMES] | --stream NAME] "
                         "[--lzma-preset N] DESCRIPTION OUTPUT\n");
    return 2;
}

// "Wm6,Mx71" -> {"Wm6", "Mx71"}; empty names are dropped.
std::vector<std::string> splitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// "0" to "9".
bool parsePreset(const std::string& word, std::uint32_t& preset)
{
    if (word.size() != 1 || word[0] < '0' || word[0] > '9')
        return false;
    preset = static_cast<std::uint32_t>(word[0] - '0');
    return true;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--program" && i + 1 < argc)
            options.program = argv[++i];
        else if (word == "--program-platforms" && i + 1 < argc)
            options.programPlatforms = splitNames(argv[++i]);
        else if (word == "--stream" && i + 1 < argc)
            options.streamName = argv[++i];
        else if (word == "--lzma-preset" && i + 1 < argc) {
            if (!parsePreset(argv[++i], options.lzmaPreset))
                return false;
        } else {
            rest.push_back(word);
        }
    }
    if (rest.size() != 2 || (!options.program.empty() && !options.streamName.empty()) ||
        options.programPlatforms.empty())
        return false;
    options.description = rest[0];
    options.output = rest[1];
    return true;
}

// The entry's source: a file or a package stream.
std::unique_ptr<ByteSource> openSource(const DescribedEntry& entry, std::string& error)
{
    if (entry.isPackage) {
        auto stream = std::make_unique<PackageStream>();
        return stream->build(entry, error) ? std::move(stream) : nullptr;
    }
    auto file = std::make_unique<FileSource>();
    return file->open(entry.file, error) ? std::move(file) : nullptr;
}

std::uint64_t recordedSize(const DescribedEntry& entry, const ByteSource& source)
{
    if (entry.isPackage && entry.method == ARCHIVE_METHOD_LZMA)
        return static_cast<const PackageStream&>(source).fileBytes();
    return source.size();
}

// The entry's bytes encoded by its method into a temporary file, and the size it records.
HostFile encodeEntry(const DescribedEntry& entry, std::uint32_t lzmaPreset, std::uint64_t& recorded, std::string& error)
{
    std::unique_ptr<ByteSource> source = openSource(entry, error);
    if (!source)
        return nullptr;
    HostFile encoded(std::tmpfile());
    if (!encoded) {
        error = "no temporary file";
        return nullptr;
    }
    if (!encodeSource(*source, entry.method, encoded.get(), error, lzmaPreset) || std::fflush(encoded.get()) != 0)
        return nullptr;
    recorded = recordedSize(entry, *source);
    return encoded;
}

// Stores encoded bytes (read again from their start) as the entry `name`.
bool storeEntry(ArchiveWriter& writer, const std::string& name, std::uint32_t method, std::FILE* encoded,
                std::uint64_t recorded, std::string& error)
{
    HostFileReadStream stored(encoded);
    std::u16string wide;
    int result = ARCHIVE_OK;
    if (!platform::utf8ToUtf16(name, wide) || !writer.addEntry(CString(wide), method, stored, recorded, result)) {
        error = "entry " + name + " not written (" + std::to_string(result) + ")";
        return false;
    }
    std::printf("%s: method %u, %llu bytes stored, size %llu\n", name.c_str(), method,
                static_cast<unsigned long long>(stored.getSize()), static_cast<unsigned long long>(recorded));
    return true;
}

// Each translation entry's language id and the SHA-1 of its stored bytes (40 upper-case digits).
using TranslationDigests = std::vector<std::pair<std::uint16_t, std::u16string>>;

bool digestStoredBytes(std::FILE* encoded, std::u16string& digest, std::string& error)
{
    HostFileReadStream stored(encoded);
    Sha1 sha1;
    std::vector<std::uint8_t> block(1 << 16);
    for (std::uint64_t left = stored.getSize(); left > 0;) {
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(left, block.size()));
        if (!stored.read(want, block.data(), got) || got == 0) {
            error = "an encoded translation does not read again";
            return false;
        }
        sha1.update(block.data(), got);
        left -= got;
    }
    digest = sha1.hexDigest(Sha1::kDigestSize).str();
    return true;
}

bool addEntry(ArchiveWriter& writer, const DescribedEntry& entry, std::uint32_t lzmaPreset,
              TranslationDigests& translations, std::string& error)
{
    std::uint64_t recorded = 0;
    const HostFile encoded = encodeEntry(entry, lzmaPreset, recorded, error);
    if (!encoded)
        return false;
    if (entry.translation != 0) {
        std::u16string digest;
        if (!digestStoredBytes(encoded.get(), digest, error))
            return false;
        translations.emplace_back(entry.translation, std::move(digest));
    }
    return storeEntry(writer, entry.name, entry.method, encoded.get(), recorded, error);
}

// "TranslationMap", stored: a 32-bit count, then per language its 16-bit id, the 32-bit length of
// its digest in characters and the digest as UTF-16 units, all little-endian.
bool addTranslationMap(ArchiveWriter& writer, const TranslationDigests& translations, std::string& error)
{
    std::vector<std::uint8_t> map;
    const auto put = [&map](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            map.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(translations.size(), 4);
    for (const auto& [id, digest] : translations) {
        put(id, 2);
        put(digest.size(), 4);
        for (const char16_t unit : digest)
            put(unit, 2);
    }
    HostFile file(std::tmpfile());
    if (!file || std::fwrite(map.data(), 1, map.size(), file.get()) != map.size() || std::fflush(file.get()) != 0) {
        error = "the translation map could not be written";
        return false;
    }
    return storeEntry(writer, "TranslationMap", ARCHIVE_METHOD_STORED, file.get(), map.size(), error);
}

// The program as the device installer of each platform named, encoded once.
bool addInstallerEntries(ArchiveWriter& writer, const Options& options, std::string& error)
{
    DescribedEntry installer;
    installer.method = ARCHIVE_METHOD_LZMA;
    installer.file = options.program;
    std::uint64_t recorded = 0;
    const HostFile encoded = encodeEntry(installer, options.lzmaPreset, recorded, error);
    if (!encoded)
        return false;
    for (const std::string& platform : options.programPlatforms) {
        if (!storeEntry(writer, kInstallerEntryPrefix + platform, installer.method, encoded.get(), recorded, error))
            return false;
    }
    return true;
}

// The archive's target: a new file, or a copy of the program with the archive after it.
HostFile openArchiveTarget(const Options& options, std::uint64_t& archiveStart, std::string& error)
{
    archiveStart = 0;
    if (options.program.empty())
        return HostFile(std::fopen(options.output.c_str(), "wb"));
    std::error_code ec;
    std::filesystem::copy_file(options.program, options.output, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec)
        archiveStart = std::filesystem::file_size(options.output, ec);
    if (ec) {
        error = "cannot copy " + options.program.string() + ": " + ec.message();
        return nullptr;
    }
    return HostFile(std::fopen(options.output.c_str(), "ab"));
}

bool writeArchive(const Options& options, const std::vector<DescribedEntry>& entries, std::string& error)
{
    std::uint64_t archiveStart = 0;
    HostFile target = openArchiveTarget(options, archiveStart, error);
    if (!target) {
        if (error.empty())
            error = "cannot create " + options.output.string();
        return false;
    }
    ArchiveWriter writer(std::make_shared<HostFileWriteStream>(std::move(target)), archiveStart);
    if (!options.program.empty() && !addInstallerEntries(writer, options, error))
        return false;
    TranslationDigests translations;
    for (const DescribedEntry& entry : entries) {
        if (!addEntry(writer, entry, options.lzmaPreset, translations, error))
            return false;
    }
    if (!translations.empty() && !addTranslationMap(writer, translations, error))
        return false;
    int result = ARCHIVE_OK;
    if (!writer.finish(result)) {
        error = "the directory could not be written (" + std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool writeStream(const Options& options, const std::vector<DescribedEntry>& entries, std::string& error)
{
    for (const DescribedEntry& entry : entries) {
        if (!entry.isPackage || entry.name != options.streamName)
            continue;
        std::unique_ptr<ByteSource> source = openSource(entry, error);
        HostFile out(std::fopen(options.output.c_str(), "wb"));
        if (source && !out)
            error = "cannot create " + options.output.string();
        return source && out && encodeSource(*source, entry.method, out.get(), error, options.lzmaPreset) &&
               std::fclose(out.release()) == 0;
    }
    error = "no package " + options.streamName;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseArguments(argc, argv, options))
        return usage();
    std::vector<DescribedEntry> entries;
    std::string error;
    if (!readPayloadDescription(options.description, entries, error)) {
        std::fprintf(stderr, "payload_builder: %s\n", error.c_str());
        return 1;
    }
    const bool written =
            options.streamName.empty() ? writeArchive(options, entries, error) : writeStream(options, entries, error);
    if (!written) {
        std::fprintf(stderr, "payload_builder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
