// Helpers for checking digests against independent tools: inputs are written to a temporary
// folder and a peer program prints one result per line.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"

class DigestPeerFolder {
public:
    DigestPeerFolder()
        : dir_(std::filesystem::temp_directory_path() / ("kx_digest_peer_" + std::to_string(std::random_device {}())))
    {
        std::filesystem::create_directories(dir_);
    }
    ~DigestPeerFolder() { std::filesystem::remove_all(dir_); }
    DigestPeerFolder(const DigestPeerFolder&) = delete;
    DigestPeerFolder& operator=(const DigestPeerFolder&) = delete;

    // Writes the bytes to a new file and returns its path.
    std::string add(const std::vector<unsigned char>& bytes)
    {
        std::filesystem::path path = dir_ / ("input" + std::to_string(count_++));
        std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Runs the peer and returns its standard output split into lines; empty on failure.
    static std::vector<std::string> run(const std::vector<std::string>& command)
    {
        const PeerResult peer = runPeer(command);
        EXPECT_EQ(peer.exitCode, 0) << command[0] << ": " << peer.err;
        return peer.exitCode == 0 ? peer.lines() : std::vector<std::string>();
    }

private:
    std::filesystem::path dir_;
    int count_ = 0;
};

inline std::vector<unsigned char> randomBytes(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}
