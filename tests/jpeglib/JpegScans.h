// The scans of a JPEG file, and a file that names far more of them than any picture needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the scan headers (SOS) of a JPEG file start: a marker's two bytes never occur inside the
// compressed data.
inline std::vector<size_t> jpegScanHeaders(const std::string& jpeg)
{
    std::vector<size_t> at;
    for (size_t i = jpeg.find("\xFF\xDA"); i != std::string::npos; i = jpeg.find("\xFF\xDA", i + 2))
        at.push_back(i);
    return at;
}

// The picture with the header of its last scan sent again, without data, until the file has
// `scans` scans: each one makes a decoder go over the whole picture once more.
inline std::string jpegWithScans(const std::string& jpeg, size_t scans)
{
    const std::vector<size_t> headers = jpegScanHeaders(jpeg);
    const size_t last = headers.back();
    const size_t length =
            2 + (static_cast<size_t>(static_cast<unsigned char>(jpeg[last + 2])) << 8 | static_cast<unsigned char>(jpeg[last + 3]));
    std::string out = jpeg.substr(0, jpeg.size() - 2);  // without its end marker
    out.reserve(out.size() + (scans - headers.size()) * length + 2);
    for (size_t n = headers.size(); n < scans; ++n)
        out.append(jpeg, last, length);
    return out + "\xFF\xD9";
}
