/*
 * Unpacks the members of a CAB one after another with libmspack, recording each in the list and
 * stopping at the first that fails.
 */
#include "platform/tools/devicetool/CabExtract.h"

#include <mspack.h>

#include <memory>

namespace devicetool {
namespace {

struct DecompressorFree {
    void operator()(mscab_decompressor* decompressor) const { mspack_destroy_cab_decompressor(decompressor); }
};

}  // namespace

bool extractCab(const std::filesystem::path& cab, const std::filesystem::path& folder, std::vector<CabMember>& members,
                std::string& reason)
{
    // Owns the decoder, so that every return path destroys it.
    std::unique_ptr<mscab_decompressor, DecompressorFree> cabs(mspack_create_cab_decompressor(nullptr));
    if (!cabs) {
        reason = "the CAB decoder cannot start";
        return false;
    }
    mscab_decompressor* d = cabs.get();
    mscabd_cabinet* cabinet = d->open(d, cab.c_str());
    if (!cabinet) {
        reason = "not a readable CAB (libmspack error " + std::to_string(d->last_error(d)) + ")";
        return false;
    }
    bool ok = true;
    for (mscabd_file* file = cabinet->files; file && ok; file = file->next) {
        // The file number is the list's current length, so numbering starts at 0 only if the
        // caller passes an empty list.
        CabMember member {file->filename ? file->filename : "", folder / std::to_string(members.size())};
        const int error = d->extract(d, file, member.file.c_str());
        if (error != MSPACK_ERR_OK) {
            reason = "member \"" + member.name + "\" is damaged (libmspack error " + std::to_string(error) + ")";
            ok = false;
        }
        // The failed member is listed too, as the last entry.
        members.push_back(std::move(member));
    }
    // The cabinet must be closed while its decoder still exists.
    d->close(d, cabinet);
    return ok;
}

}  // namespace devicetool
