// What the archive tests share: a fresh device with its device access, archives written onto it
// by the archive writer, and the independent programs that judge our bytes (xz, python3's zlib)
// and the payload builder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/archive/ArchiveWriter.h"
#include "source/kx/instlogic/archive/HalFileWriteStream.h"
#include "source/kx/instlogic/archive/MemoryReadStream.h"
#include "zelutils/fs/TestDevice.h"

struct TestEntry {
    std::u16string name;
    std::uint32_t method = ARCHIVE_METHOD_STORED;
    std::string stored;
    std::uint64_t size = kSizeOfStored;

    static constexpr std::uint64_t kSizeOfStored = ~std::uint64_t(0);  // record the stored size
};

inline std::vector<std::uint8_t> toBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::string toString(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Text-like bytes that compress, reproducible from the seed.
inline std::string sampleText(size_t size, unsigned seed = 1)
{
    static const char* const kWords[] = {"alpha ",   "bravo ", "charlie ",  "delta\n", "echo ",
                                         "foxtrot ", "golf ",  "hotel\r\n", "india ",  "juliett "};
    std::string text;
    unsigned state = seed;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % 10];
    }
    text.resize(size);
    return text;
}

// A fresh device (with the process log in its "\logs") and its device access.
class ArchiveDevice : public TestDevice {
public:
    ArchiveDevice() : TestDevice("kxarchive"), hal(std::make_shared<LocalHal>()) { }

    // Appends an archive of the entries to the device file `relative` (created when missing, its
    // current bytes kept, so the archive starts at its end). Every write must succeed.
    void writeArchive(const std::string& relative, const std::vector<TestEntry>& entries) const
    {
        if (!exists(relative))
            write(relative, "");
        auto target = std::make_shared<HalFileWriteStream>();
        ASSERT_TRUE(target->open(hal, devicePath(relative)));
        ArchiveWriter writer(target, target->getStartPosition());
        for (const TestEntry& entry : entries) {
            const std::vector<std::uint8_t> stored = toBytes(entry.stored);
            MemoryReadStream source(stored);
            int error = -1;
            const std::uint64_t size = entry.size == TestEntry::kSizeOfStored ? stored.size() : entry.size;
            ASSERT_TRUE(writer.addEntry(CString(entry.name), entry.method, source, size, error));
            ASSERT_EQ(error, ARCHIVE_OK);
        }
        int error = -1;
        ASSERT_TRUE(writer.finish(error));
        ASSERT_EQ(error, ARCHIVE_OK);
    }

    static CString devicePath(const std::string& relative) { return CString(("\\" + relative).c_str()); }

    std::shared_ptr<LocalHal> hal;
};

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ASCII text as UTF-16LE bytes without a byte-order mark, as the builder's script files hold it.
inline std::string asUtf16(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// xz's LZMA-alone form: no size in the header (all ones), an end marker.
inline std::string xzLzma(const std::filesystem::path& scratch, const std::string& data)
{
    writeHostFile(scratch, data);
    return runPeer({"xz", "--format=lzma", "-c", "-6", scratch.string()}).out;
}

inline std::string xzDecode(const std::filesystem::path& scratch, const std::string& stream, int* status)
{
    writeHostFile(scratch, stream);
    const PeerResult result = runPeer({"xz", "-dc", "--format=lzma", scratch.string()});
    *status = result.exitCode;
    return result.out;
}

// Writes each input to a file of its own in `folder`; their paths.
inline std::vector<std::string> writeInputs(const std::filesystem::path& folder, const std::vector<std::string>& inputs)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < inputs.size(); ++i) {
        writeHostFile(folder / ("in" + std::to_string(i)), inputs[i]);
        paths.push_back((folder / ("in" + std::to_string(i))).string());
    }
    return paths;
}

// python3 running `script` with the inputs' paths as its arguments.
inline PeerResult runPython(const char* script, const std::filesystem::path& folder,
                            const std::vector<std::string>& inputs)
{
    std::vector<std::string> command = {"python3", "-c", script};
    for (const std::string& path : writeInputs(folder, inputs))
        command.push_back(path);
    return runPeer(command);
}

// python3's zlib streams of the inputs, made in one run.
inline std::vector<std::string> pythonDeflate(const std::filesystem::path& folder,
                                              const std::vector<std::string>& inputs)
{
    runPython("import sys, zlib\nfor p in sys.argv[1:]: open(p + '.z', 'wb').write(zlib.compress(open(p, 'rb').read(), "
              "9))",
              folder, inputs);
    std::vector<std::string> streams;
    for (size_t i = 0; i < inputs.size(); ++i)
        streams.push_back(TempDeviceRoot::readHost(folder / ("in" + std::to_string(i) + ".z")));
    return streams;
}

// python3's Adler-32 of each input with its halves swapped into the archive's word order.
inline std::vector<std::uint32_t> pythonAdler32Swapped(const std::filesystem::path& folder,
                                                       const std::vector<std::string>& inputs)
{
    std::istringstream text(runPython("import sys, zlib\nfor p in sys.argv[1:]:\n v = zlib.adler32(open(p, 'rb')"
                                      ".read())\n print(((v & 0xFFFF) << 16) | (v >> 16))",
                                      folder, inputs)
                                    .out);
    std::vector<std::uint32_t> checks;
    for (unsigned long value = 0; text >> value;)
        checks.push_back(static_cast<std::uint32_t>(value));
    return checks;
}

// Runs the payload builder; its exit status, and what it printed (output, then errors) in
// `output`.
inline int runBuilder(std::vector<std::string> arguments, std::string* output = nullptr)
{
    arguments.insert(arguments.begin(), KX_PAYLOAD_BUILDER);
    const PeerResult result = runPeer(arguments);
    if (output)
        *output = result.out + result.err;
    return result.exitCode;
}
