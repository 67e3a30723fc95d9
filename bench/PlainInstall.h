// What the installation benchmarks share: the bytes of a generated product's files, and the plain
// installation that stands beside ours: liblzma decoding a feature package's stream, its bytes
// written in order into files of the product's sizes.
#pragma once

#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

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
