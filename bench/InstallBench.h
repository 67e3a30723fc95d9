// What the installation benchmarks share: a generated product tree and its payload, the timed
// loop of installations into fresh folders, the peak memory of one, and the plain installation
// that stands beside ours: liblzma decoding a feature package's stream, its bytes written in order
// into files of the product's sizes.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench/ProcessMemory.h"

// Text that compresses about as a product's files do, with now and then a run of random bytes.
inline std::string productFileData(size_t size, std::mt19937& rng)
{
    static const char* const kWords[] = {"feature ", "device ", "<Item Name=\"", "\r\n", "0x", "version "};
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        const unsigned pick = rng() % 10;
        if (pick < 6)
            out += kWords[pick];
        else if (pick < 9)
            out += std::to_string(rng() % 100000);
        else
            for (unsigned n = rng() % 64; n > 0; --n)
                out += static_cast<char>(rng());
    }
    out.resize(size);
    return out;
}

// Decodes the LZMA-alone stream in `stream` and writes its bytes, in order, into the files that
// `pathOf` names for the indexes 0 to sizes.size() - 1, each of its size (the package's records go
// into the files too: a few bytes per file; past the last file's size the rest goes into the last
// file). False when a file cannot be written or the stream does not decode to its end.
inline bool plainInstallStream(const std::filesystem::path& stream, const std::vector<size_t>& sizes,
                               const std::function<std::filesystem::path(size_t)>& pathOf)
{
    std::FILE* source = std::fopen(stream.c_str(), "rb");
    if (source == nullptr)
        return false;
    lzma_stream decoder = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&decoder, UINT64_MAX) != LZMA_OK) {
        std::fclose(source);
        return false;
    }
    std::vector<std::uint8_t> in(65536);
    std::vector<std::uint8_t> out(65536);
    size_t file = 0;
    size_t left = 0;
    std::FILE* target = nullptr;
    lzma_ret ret = LZMA_OK;
    bool ok = true;
    while (ret == LZMA_OK && ok) {
        if (decoder.avail_in == 0) {
            decoder.avail_in = std::fread(in.data(), 1, in.size(), source);
            decoder.next_in = in.data();
        }
        decoder.next_out = out.data();
        decoder.avail_out = out.size();
        ret = lzma_code(&decoder, decoder.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        const std::uint8_t* bytes = out.data();
        size_t count = out.size() - decoder.avail_out;
        while (count > 0 && ok) {
            while (left == 0 && file < sizes.size() && ok) {
                if (target != nullptr)
                    std::fclose(target);
                const std::filesystem::path path = pathOf(file);
                std::filesystem::create_directories(path.parent_path());
                target = std::fopen(path.c_str(), "wb");
                left = sizes[file++];
                ok = target != nullptr;
            }
            const size_t piece = left == 0 ? count : std::min(count, left);
            ok = ok && std::fwrite(bytes, 1, piece, target) == piece;
            bytes += piece;
            count -= piece;
            left -= std::min(left, piece);
        }
    }
    if (target != nullptr)
        std::fclose(target);
    lzma_end(&decoder);
    std::fclose(source);
    return ok && ret == LZMA_STREAM_END;
}

// Writes `files` product files below `tree`, named by `nameOf`, of sizes between half and one and a
// half times the mean of `bytes`; their sizes go into `sizes` and the sum is returned.
inline size_t writeProductTree(const std::filesystem::path& tree, size_t files, size_t bytes, unsigned seed,
                               const std::function<std::string(size_t)>& nameOf, std::vector<size_t>& sizes)
{
    std::mt19937 rng(seed);
    sizes.assign(files, 0);
    size_t total = 0;
    const size_t mean = bytes / files;
    for (size_t i = 0; i < files; ++i) {
        sizes[i] = mean / 2 + (mean == 0 ? 0 : rng() % (mean + 1));
        total += sizes[i];
        const std::filesystem::path file = tree / nameOf(i);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << productFileData(sizes[i], rng);
    }
    return total;
}

// The payload builder's options for a product that no benchmark times the packing of: LZMA's
// fastest preset, which packs the largest products in seconds rather than minutes. What is timed,
// the decoding, is LZMA's whatever the preset, and ours and the peers decode the same stream.
inline constexpr const char* kUntimedPacking = "--lzma-preset 0";

// The payload builder on a description with `options`: the payload archive, and the stream of
// the package "Feature/Main" alone. The program ends when either cannot be made.
inline void buildPayloadAndStream(const std::filesystem::path& description, const std::filesystem::path& payload,
                                  const std::filesystem::path& stream, const std::string& options = kUntimedPacking)
{
    const std::string builder = "'" + std::string(KX_PAYLOAD_BUILDER) + "' " + options;
    const std::string archive = builder + " '" + description.string() + "' '" + payload.string() + "' >/dev/null";
    const std::string alone =
            builder + " --stream Feature/Main '" + description.string() + "' '" + stream.string() + "'";
    if (std::system(archive.c_str()) != 0 || std::system(alone.c_str()) != 0)
        std::abort();
}

// The folder `folder` as `pack` fills it, packed now unless `packed` finds it made by an earlier
// run (`pack` writes last what `packed` looks for). A run packs into "<folder>.partial" and
// renames it into place, holding "<folder>.lock" meanwhile: a second run waits for the first
// one's product instead of removing its half-packed folder. The program ends when the folder
// cannot be made.
inline void packOnce(const std::filesystem::path& folder, const std::function<bool()>& packed,
                     const std::function<void(const std::filesystem::path& into)>& pack)
{
    if (packed())
        return;
    std::filesystem::create_directories(folder.parent_path());
    const std::string lockName = folder.string() + ".lock";
    const int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        std::abort();
    if (!packed()) {  // not packed by a run this one waited for
        std::fprintf(stderr, "packing %s\n", folder.c_str());
        // A partial folder is a run's that ended while packing: with the lock held, no run packs.
        const std::filesystem::path partial = folder.string() + ".partial";
        std::filesystem::remove_all(partial);
        std::filesystem::create_directories(partial);
        pack(partial);
        std::filesystem::remove_all(folder);
        std::filesystem::rename(partial, folder);
        if (!packed())
            std::abort();
    }
    ::close(lock);
}

// `to` as a second name of `from` where the file system allows, a copy otherwise.
inline void linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    std::filesystem::create_hard_link(from, to, ec);
    if (ec)
        std::filesystem::copy_file(from, to);
}

// Removes the installations of a run: the folders below `root` whose names begin with "Install"
// or "Plain".
inline void clearInstallations(const std::filesystem::path& root)
{
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Install", 0) == 0 || name.rfind("Plain", 0) == 0)
            std::filesystem::remove_all(entry.path());
    }
}

// The timed loop: install(1), install(2), ..., each followed, untimed, by the removal of the
// installations below `root`; `bytes` is what one installation writes.
inline void timeInstallations(benchmark::State& state, const std::function<bool(unsigned)>& install,
                              const std::filesystem::path& root, size_t bytes)
{
    unsigned n = 0;
    for (auto _ : state) {
        if (!install(++n)) {
            state.SkipWithError("the installation failed");
            break;
        }
        state.PauseTiming();
        clearInstallations(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Peak memory above the resident set, in KiB, of one installation into "Install0" below `root`.
inline long installationPeakKib(const std::function<bool(unsigned)>& install, const std::filesystem::path& root)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS:");
    install(0);
    const long peak = statusKib("VmHWM:") - before;
    clearInstallations(root);
    return peak;
}
