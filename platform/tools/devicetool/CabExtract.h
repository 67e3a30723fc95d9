// Extraction of a CAB file into a host folder with libmspack.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace devicetool {

struct CabMember {
    std::string name;            // the member's name in the CAB
    std::filesystem::path file;  // where its bytes were written
};

// Extracts every member of the CAB at `cab` into `folder`, member i as the file "i" (names are
// never used as paths). False with the reason when the CAB cannot be read or a member's data is
// damaged or cut short.
bool extractCab(const std::filesystem::path& cab, const std::filesystem::path& folder, std::vector<CabMember>& members,
                std::string& reason);

}  // namespace devicetool
