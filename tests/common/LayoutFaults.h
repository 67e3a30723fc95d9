// The galleries' layout faults ("PICTURE ID KIND: DETAIL", one a line, PICTURE "PREFIX_SCREEN_NAME")
// compared with the faults a test knows of: a fault found that no entry names fails, and so does an
// entry that names no fault found, so that an entry cannot outlive the fault it stood for.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"

struct KnownLayoutFault {
    const char* screen;   // "320x240" and so on; "" on any screen
    const char* picture;  // the picture's name after its screen ("install_06_features")
    int id;               // the control's id
    const char* kind;     // "off-screen", "outside-parent", "cut", "overlap", "contrast"
    const char* why;      // what it is and what takes it away
};

inline std::vector<std::string> readLayoutFaults(const std::string& hostPath)
{
    std::vector<std::string> faults;
    std::ifstream file(hostPath);
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            faults.push_back(line);
    return faults;
}

inline bool namesFault(const KnownLayoutFault& known, const std::string& fault)
{
    const size_t pictureEnd = fault.find(' ');
    if (pictureEnd == std::string::npos)
        return false;
    const std::string picture = fault.substr(0, pictureEnd);
    const std::string name = std::string("_") + known.picture;
    const bool pictureMatches = picture.size() > name.size() &&
                                picture.compare(picture.size() - name.size(), name.size(), name) == 0 &&
                                (!*known.screen || picture.find(std::string("_") + known.screen + "_") != std::string::npos);
    const std::string control = " " + std::to_string(known.id) + " " + known.kind + ":";
    return pictureMatches && fault.compare(pictureEnd, control.size(), control) == 0;
}

// `found` holds the faults of every screen the test ran.
inline void expectKnownLayoutFaults(const std::vector<std::string>& found, std::span<const KnownLayoutFault> known)
{
    std::vector<bool> used(known.size(), false);
    for (const std::string& fault : found) {
        bool isKnown = false;
        for (size_t k = 0; k < known.size(); ++k) {
            if (namesFault(known[k], fault)) {
                used[k] = true;
                isKnown = true;
            }
        }
        EXPECT_TRUE(isKnown) << fault;
    }
    for (size_t k = 0; k < known.size(); ++k)
        EXPECT_TRUE(used[k]) << "no longer found (take the entry out): " << (*known[k].screen ? known[k].screen : "any screen")
                             << " " << known[k].picture << " " << known[k].id << " " << known[k].kind << ", "
                             << known[k].why;
}

// Runs the gallery program on the four screens side by side (a process sees one screen), each
// saving into the output folder, and answers the faults of all four ("PREFIX_SCREEN_layout.txt").
inline std::vector<std::string> galleryLayoutFaults(const char* program, const std::string& prefix,
                                                    const TempDeviceRoot& output)
{
    const char* const screens[] = {"320x240", "480x640", "640x480", "800x480"};
    std::vector<std::future<PeerResult>> runs;
    for (const char* size : screens) {
        runs.push_back(std::async(std::launch::async, [program, size, folder = output.root().string()] {
            return runPeer({program, size, folder});
        }));
    }
    std::vector<std::string> faults;
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(screens[k]);
        const PeerResult run = runs[k].get();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string report = prefix + "_" + screens[k] + "_layout.txt";
        EXPECT_TRUE(output.exists(report));
        const std::vector<std::string> found = readLayoutFaults(output.host(report).string());
        faults.insert(faults.end(), found.begin(), found.end());
    }
    return faults;
}
