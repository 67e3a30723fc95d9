// What the 7z tests share: a fresh device with its device access, archives written by our writer
// from files laid out on the device, archives assembled by hand from a pack stream and a header
// (to forge damaged ones), and a callback that records every call of an extraction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipIds.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "source/kx/instlogic/sevenzip/SevenZipNumber.h"
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"
#include "source/kx/instlogic/sevenzip/SevenZipWriter.h"
#include "zelutils/fs/TestDevice.h"

// A file to pack: its archive name and content; a folder when `folder` is set.
struct PackedFile {
    std::string name;
    std::string content;
    bool folder = false;
};

class SevenZipDevice : public TestDevice {
public:
    SevenZipDevice() : TestDevice("kx7z"), hal(std::make_shared<LocalHal>()) { }

    static CString devicePath(const std::string& relative)
    {
        std::string path = "\\" + relative;
        for (char& c : path) {
            if (c == '/')
                c = '\\';
        }
        return CString(path.c_str());
    }

    // Lays each file out under "src" and packs them, in order, into the device file `archive`.
    bool pack(const std::string& archive, const std::vector<PackedFile>& files, ArchiveProgress* progress = nullptr)
    {
        SevenZipWriter writer;
        if (!writer.open(hal, devicePath(archive)))
            return false;
        for (const PackedFile& file : files) {
            const std::string source = "src/" + file.name;
            if (file.folder)
                mkdir(source);
            else
                TempDeviceRoot::write(source, file.content);
            if (!writer.addFile(devicePath(source), CString(file.name.c_str())))
                return false;
        }
        return writer.close(progress);
    }

    std::shared_ptr<LocalHal> hal;
};

inline void appendLe(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// An archive from its pack stream and header: the header stored behind an encoded-header record
// whose Copy coder has the flags given (0x21 adds one property byte 0x01, as older writers did).
inline std::string assembleArchive(const std::string& pack, const std::vector<std::uint8_t>& header,
                                   std::uint8_t copyFlags = kCoderCopyFlags)
{
    std::vector<std::uint8_t> record {kIdEncodedHeader, kIdPackInfo};
    appendSevenZipNumber(record, pack.size());
    record.insert(record.end(), {1, kIdSize});
    appendSevenZipNumber(record, header.size());
    record.insert(record.end(), {kIdEnd, kIdUnpackInfo, kIdFolder, 1, 0, 1, copyFlags, kCodecCopy});
    if (copyFlags == kCoderCopyWithPropertiesFlags)
        record.insert(record.end(), {1, 0x01});
    record.push_back(kIdCodersUnpackSize);
    appendSevenZipNumber(record, header.size());
    record.insert(record.end(), {kIdCrc, 1});
    const std::uint32_t headerCrc = crc32Update(0, header.data(), header.size());
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<std::uint8_t>(headerCrc >> (8 * i)));
    record.insert(record.end(), {kIdEnd, kIdEnd});
    SevenZipNextHeader next;
    next.offset = pack.size() + header.size();
    next.size = record.size();
    next.crc = crc32Update(0, record.data(), record.size());
    const auto start = buildSevenZipStartHeader(next);
    std::string bytes(start.begin(), start.end());
    bytes += pack;
    bytes.append(header.begin(), header.end());
    bytes.append(record.begin(), record.end());
    return bytes;
}

// The pack stream and the parsed header of an archive we wrote.
inline void splitArchive(const std::string& archive, std::string& pack, SevenZipContents& contents)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.data());
    SevenZipNextHeader next;
    ASSERT_TRUE(parseSevenZipStartHeader(bytes, next));
    const std::vector<std::uint8_t> record(bytes + 32 + next.offset, bytes + 32 + next.offset + next.size);
    SevenZipHeaderLocation location;
    ASSERT_TRUE(parseSevenZipEncodedHeader(record, location));
    const std::vector<std::uint8_t> header(bytes + 32 + location.position,
                                           bytes + 32 + location.position + location.size);
    ASSERT_TRUE(parseSevenZipHeader(header, contents));
    pack = archive.substr(32, contents.packSize);
}

// Records an extraction: one line per call, the bytes written per entry.
class RecordingCallback : public SevenZipExtractCallback {
public:
    int answer = SEVENZIP_ENTRY_WRITE;  // what openEntry says
    std::vector<std::string> calls;
    std::vector<std::string> contents;
    std::vector<std::uint64_t> percents;

    int openEntry(const CString& name, std::uint64_t size) override
    {
        calls.push_back("open " + narrow(name) + " " + std::to_string(size));
        contents.emplace_back();
        return answer;
    }
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        contents.back().append(reinterpret_cast<const char*>(bytes), count);
        return 0;
    }
    void closeEntry(const std::uint64_t* time, bool crcMatches) override
    {
        calls.push_back(std::string("close ") + (crcMatches ? "match" : "mismatch") + (time ? "" : " no time"));
    }
    int onFolder(const CString& name, const SevenZipEntry&) override
    {
        calls.push_back("folder " + narrow(name));
        return 0;
    }
    void onProgress(std::uint64_t percent) override { percents.push_back(percent); }

    static std::string narrow(const CString& text) { return std::string(text.str().begin(), text.str().end()); }
};

// python3's zlib.crc32 of each file, in order.
inline std::vector<std::uint32_t> pythonCrc32(const std::vector<std::string>& paths)
{
    std::vector<std::string> command {
            "python3", "-c", "import sys, zlib\nfor p in sys.argv[1:]: print(zlib.crc32(open(p, 'rb').read()))"};
    command.insert(command.end(), paths.begin(), paths.end());
    std::vector<std::uint32_t> crcs;
    for (const std::string& line : runPeer(command).lines()) {
        if (!line.empty())
            crcs.push_back(static_cast<std::uint32_t>(std::stoul(line)));
    }
    return crcs;
}
