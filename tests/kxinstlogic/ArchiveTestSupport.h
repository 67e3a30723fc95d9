// What the archive tests share: a fresh device with its device access, archives written onto it
// by the archive writer, and the independent programs that judge our bytes (xz, python3's zlib)
// and the payload builder.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Runs a shell command and returns what it printed; `status` receives its exit status.
inline std::string runCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return out;
}

inline std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// xz's LZMA-alone form: no size in the header (all ones), an end marker.
inline std::string xzLzma(const std::filesystem::path& scratch, const std::string& data)
{
    writeHostFile(scratch, data);
    return runCommand("xz --format=lzma -c -6 " + quoted(scratch));
}

inline std::string xzDecode(const std::filesystem::path& scratch, const std::string& stream, int* status)
{
    writeHostFile(scratch, stream);
    return runCommand("xz -dc --format=lzma " + quoted(scratch) + " 2>/dev/null", status);
}

// Writes each input to a file of its own in `folder`; their paths, quoted for the shell.
inline std::string writeInputs(const std::filesystem::path& folder, const std::vector<std::string>& inputs)
{
    std::string paths;
    for (size_t i = 0; i < inputs.size(); ++i) {
        writeHostFile(folder / ("in" + std::to_string(i)), inputs[i]);
        paths += " " + quoted(folder / ("in" + std::to_string(i)));
    }
    return paths;
}

// python3's zlib streams of the inputs, made in one run.
inline std::vector<std::string> pythonDeflate(const std::filesystem::path& folder,
                                              const std::vector<std::string>& inputs)
{
    runCommand("python3 -c \"import sys, zlib\nfor p in sys.argv[1:]: open(p + '.z', 'wb').write(zlib.compress("
               "open(p, 'rb').read(), 9))\"" +
               writeInputs(folder, inputs));
    std::vector<std::string> streams;
    for (size_t i = 0; i < inputs.size(); ++i)
        streams.push_back(TempDeviceRoot::readHost(folder / ("in" + std::to_string(i) + ".z")));
    return streams;
}

// python3's Adler-32 of each input with its halves swapped into the archive's word order.
inline std::vector<std::uint32_t> pythonAdler32Swapped(const std::filesystem::path& folder,
                                                       const std::vector<std::string>& inputs)
{
    std::istringstream text(runCommand("python3 -c \"import sys, zlib\nfor p in sys.argv[1:]:\n v = zlib.adler32("
                                       "open(p, 'rb').read())\n print(((v & 0xFFFF) << 16) | (v >> 16))\"" +
                                       writeInputs(folder, inputs)));
    std::vector<std::uint32_t> checks;
    for (unsigned long value = 0; text >> value;)
        checks.push_back(static_cast<std::uint32_t>(value));
    return checks;
}

// Runs the payload builder; its exit status, and what it printed in `output`.
inline int runBuilder(const std::string& arguments, std::string* output = nullptr)
{
    int status = -1;
    const std::string printed = runCommand(std::string("'") + KX_PAYLOAD_BUILDER + "' " + arguments + " 2>&1", &status);
    if (output)
        *output = printed;
    return status;
}
