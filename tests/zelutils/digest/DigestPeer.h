// Helpers for checking digests against independent tools: inputs are written to a temporary
// folder and a command prints one result per line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

    // Writes the bytes to a new file and returns its path, quoted for the shell.
    std::string add(const std::vector<unsigned char>& bytes)
    {
        std::filesystem::path path = dir_ / ("input" + std::to_string(count_++));
        std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "'" + path.string() + "'";
    }

    // Runs the command and returns its standard output split into lines; empty on failure.
    std::vector<std::string> run(const std::string& command)
    {
        std::string out = (dir_ / "out.txt").string();
        if (std::system((command + " >'" + out + "'").c_str()) != 0)
            return {};
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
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
