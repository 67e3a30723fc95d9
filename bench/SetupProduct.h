// A generated product for the setup program itself: one preselected feature "Main" whose files
// "f<i>.dat" lie in the folders "d<k>" of the product folder, described by its "data.xml" and
// packed by the payload builder (with LZMA's fastest preset unless a benchmark asks for another
// method). Packing takes a while at full sizes, so a packed product is kept under the build
// folder, one folder per product, and made once; and the setup program's runs on fresh emulated
// devices that the benchmarks time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/InstallBench.h"

// What a packed product folder holds: "setup.kxres", "sizes.txt" (the size of each file in order,
// written last) and what the benchmark asked to be made beside them.
struct SetupProduct {
    std::filesystem::path folder;
    size_t folders = 1;
    std::vector<size_t> sizes;
    size_t total = 0;

    std::filesystem::path payload() const { return folder / "setup.kxres"; }
    std::string fileName(size_t file) const
    {
        return "d" + std::to_string(file % folders) + "/f" + std::to_string(file) + ".dat";
    }
};

// The project: one feature "Main", preselected, whose content lists every file of the product
// tree. (A product whose features are all required shows no feature page, and a silent new
// installation of it selects nothing.)
inline std::string setupProductXml(const SetupProduct& product)
{
    std::vector<std::string> folders(std::min(product.folders, product.sizes.size()));
    for (size_t i = 0; i < product.sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        folders[i % product.folders] += "<File Name=\"" + name + "\" Flags=\"0\" OrigPath=\"tree\\d" +
                                        std::to_string(i % product.folders) + "\\" + name + "\"/>\n";
    }
    std::string xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n<Version>3</Version>\n<Variables>\n"
            "<Variable Type=\"ProgramName\" Value=\"Bench Product\"/>\n"
            "<Variable Type=\"ProgramVersion\" Value=\"1.0.0\"/>\n"
            "<Variable Type=\"ProgramUuid\" Value=\"{5B0C4E51-0D2A-4C3F-9E61-7A1D2B3C4D5E}\"/>\n"
            "</Variables>\n<Features>\n"
            "<Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" "
            "Timestamp=\"0\" Version=\"\" Desc=\"\">\n<SubFeatures>\n"
            "<Feature Name=\"Main\" Prompt=\"Main\" FullInst=\"Yes\" ReqSpace=\"" +
            std::to_string(product.total) +
            "\" Digest=\"\" Timestamp=\"0\" Version=\"1.0.0\" Desc=\"\" Presel=\"Default\" Mode=\"Expanded\">\n"
            "<SubFeatures/>\n<Content>\n<Folder Name=\"TARGETDIR\" Flags=\"0\">\n";
    for (size_t d = 0; d < folders.size(); ++d)
        xml += "<Folder Name=\"d" + std::to_string(d) + "\" Flags=\"0\">\n" + folders[d] + "</Folder>\n";
    return xml + "</Folder>\n</Content>\n</Feature>\n</SubFeatures>\n</Feature>\n</Features>\n</data>\n";
}

inline bool readProductSizes(SetupProduct& product)
{
    std::ifstream in(product.folder / "sizes.txt");
    product.sizes.clear();
    product.total = 0;
    for (size_t size = 0; in >> size;) {
        product.sizes.push_back(size);
        product.total += size;
    }
    return in.eof() && !product.sizes.empty();
}

// How the feature's package is packed: its method ("lzma", "stored" or "deflate") and the payload
// builder's options (LZMA's fastest preset unless a benchmark times the packing).
struct PackWith {
    std::string method = "lzma";
    std::string builderOptions = kUntimedPacking;
};

// What a benchmark makes beside the payload while the product's tree stands: called with the tree
// and the product folder being packed.
using ProductExtras = std::function<void(const std::filesystem::path& tree, const std::filesystem::path& folder)>;

// Packs `product` (its folder and folder count set) of `files` files and about `bytes` in all into
// `into`: the tree, its project and description are made in "work" below it and removed once
// packed; "sizes.txt" is written last. `stream`: the feature's stream alone as "main.lzma" too.
inline void packSetupProduct(SetupProduct& product, const std::filesystem::path& into, size_t files, size_t bytes,
                             bool stream, const ProductExtras& extras, const PackWith& with)
{
    const std::filesystem::path work = into / "work";
    const size_t total = writeProductTree(
            work / "tree", files, bytes, 11, [&product](size_t file) { return product.fileName(file); }, product.sizes);
    product.total = total;
    std::ofstream(work / "data.xml") << setupProductXml(product);
    std::ofstream(work / "info.xml") << "<InstallerConfiguration InstallerType=\"Full\" "
                                        "InstallerPlat=\"Controller\" TargetPlatMask=\"Wm6\"/>";
    std::ofstream(work / "payload.txt") << "file Data data.xml\nfile InstallerInfo info.xml\n"
                                           "project data.xml\npackage Feature/Main "
                                        << with.method << "\n  feature Feature/Main\n";
    if (stream) {
        buildPayloadAndStream(work / "payload.txt", into / "setup.kxres", into / "main.lzma", with.builderOptions);
    } else {
        const std::string archive = "'" + std::string(KX_PAYLOAD_BUILDER) + "' " + with.builderOptions + " '" +
                                    (work / "payload.txt").string() + "' '" + (into / "setup.kxres").string() +
                                    "' >/dev/null";
        if (std::system(archive.c_str()) != 0)
            std::abort();
    }
    if (extras)
        extras(work / "tree", into);
    std::filesystem::remove_all(work);
    std::ofstream list(into / "sizes.txt");
    for (size_t size : product.sizes)
        list << size << '\n';
}

// The product named `name` (a folder of KX_BENCH_CACHE), packed now unless the build folder keeps
// it (see packOnce). The program ends when the product cannot be made.
inline SetupProduct setupProduct(const std::string& name, size_t files, size_t folders, size_t bytes, bool stream,
                                 const ProductExtras& extras = {}, const PackWith& with = {})
{
    SetupProduct made;
    made.folder = std::filesystem::path(KX_BENCH_CACHE) / name;
    made.folders = folders;
    packOnce(
            made.folder, [&made] { return readProductSizes(made); },
            [&](const std::filesystem::path& into) {
                packSetupProduct(made, into, files, bytes, stream, extras, with);
            });
    return made;
}

// The setup program of the build, stripped, as `to` (what a product ships); the program ends
// when it cannot be written.
inline void stripSetupProgram(const std::filesystem::path& to)
{
    const std::string strip = "strip -o '" + to.string() + "' '" KX_SETUP_PROGRAM "'";
    if (std::system(strip.c_str()) != 0)
        std::abort();
}

// A fresh device folder with the installer `program` as "\Installers\benchproduct" (a program
// named "setup" is an installed product's maintenance copy) and the payload beside it: the payload
// lies beside the program rather than appended to it, so that the product is not packed again
// for every build of the program, while the installer reads the same archive either way.
inline void placeSetupProduct(const std::filesystem::path& device, const std::filesystem::path& program,
                              const SetupProduct& product)
{
    std::filesystem::create_directories(device / "Temp");
    std::filesystem::create_directories(device / "Installers");
    linkOrCopy(program, device / "Installers/benchproduct");
    linkOrCopy(product.payload(), device / "Installers/setup.kxres");
}

// Calls `visit` for every entry below the device root but the installer's own folder
// "Installers", until it answers false.
inline void walkDevice(const std::filesystem::path& device,
                       const std::function<bool(const std::filesystem::directory_entry&)>& visit)
{
    for (auto it = std::filesystem::recursive_directory_iterator(device);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && it->path().filename() == "Installers")
            it.disable_recursion_pending();
        else if (!visit(*it))
            return;
    }
}

// The installed product folder on the device: the folder that holds "d0" with the first file;
// empty when there is none.
inline std::filesystem::path installedProductFolder(const std::filesystem::path& device)
{
    std::filesystem::path folder;
    walkDevice(device, [&folder](const std::filesystem::directory_entry& entry) {
        if (entry.is_directory() && entry.path().filename() == "d0" &&
            std::filesystem::is_regular_file(entry.path() / "f0.dat"))
            folder = entry.path().parent_path();
        return folder.empty();
    });
    return folder;
}

// True when the device holds every product file, each of its size.
inline bool installedAll(const std::filesystem::path& device, const SetupProduct& product)
{
    std::vector<bool> seen(product.sizes.size());
    size_t found = 0;
    walkDevice(device, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.size() < 6 || name[0] != 'f' || name.substr(name.size() - 4) != ".dat")
            return true;
        const size_t index = std::strtoul(name.c_str() + 1, nullptr, 10);
        if (index < product.sizes.size() && !seen[index] && entry.file_size() == product.sizes[index]) {
            seen[index] = true;
            ++found;
        }
        return true;
    });
    if (found != product.sizes.size())
        std::fprintf(stderr, "%zu of %zu product files installed with their sizes\n", found, product.sizes.size());
    return found == product.sizes.size();
}

inline void showConsole(const std::filesystem::path& console)
{
    std::ifstream in(console);
    std::stringstream text;
    text << in.rdbuf();
    std::fprintf(stderr, "the program's output:\n%s\n", text.str().c_str());
}
