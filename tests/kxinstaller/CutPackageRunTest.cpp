// Runs of the real setup program whose feature package stops early, in the payload and downloaded
// by an update. The package is a whole, valid LZMA or zlib stream of the cut bytes, so the decoders
// find nothing wrong and only the package itself can tell that records are missing: the run fails
// as for a damaged entry, leaves no cut file and records nothing of the cut feature.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleUpdateSupport.h"
#include "kxinstaller/SetupProgramFixture.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PackageHeaderReader.h"

namespace {

const std::filesystem::path kFieldNotes = KX_FIELDNOTES_SOURCE;

// The small product with its feature chosen in every run, in the scratch folder's "product".
std::filesystem::path requiredFeatureProduct(const TempDeviceRoot& scratch)
{
    const std::filesystem::path product = scratch.host("product");
    std::filesystem::copy(kFieldNotes, product, std::filesystem::copy_options::recursive);
    std::string data = TempDeviceRoot::readHost(product / "data.xml");
    data = std::regex_replace(data, std::regex("(<Feature Name=\"Main\"[^>]*)>"), "$1 Presel=\"Required\">");
    scratch.write("product/data.xml", data);
    return product;
}

PeerResult runPayloadBuilder(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KX_PAYLOAD_BUILDER);
    return runPeer(arguments);
}

// The feature's package stream as the builder writes it, unencoded.
std::string storedPackage(const TempDeviceRoot& scratch, const std::filesystem::path& product)
{
    const std::filesystem::path description = scratch.host("stream.txt");
    scratch.write("stream.txt", "project " + (product / "data.xml").string() +
                                        "\npackage Feature/Main stored\n  feature Feature/Main\n");
    const PeerResult built =
            runPayloadBuilder({"--stream", "Feature/Main", description.string(), scratch.host("stream.bin").string()});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return scratch.read("stream.bin");
}

struct Cut {
    std::string what;
    size_t length;
};

// Where the stream may stop: inside the header's length and inside the header, at the end of the
// header and of each record, and inside each file's bytes.
std::vector<Cut> cutsOf(const std::string& stream)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::uint64_t headerLength = loadLe64(bytes);
    const std::shared_ptr<FileList> tree = FileList::create();
    PackageRecords records;
    EXPECT_TRUE(readPackageHeader(bytes, headerLength, *tree, records));
    std::vector<Cut> cuts = {{"inside the header's length", 5},
                             {"inside the header", static_cast<size_t>(headerLength / 2)},
                             {"after the header", static_cast<size_t>(headerLength)}};
    std::uint64_t at = headerLength;
    for (const PackageRecord& record : records) {
        const std::string name =
                record.named() ? platform::utf16ToUtf8Lossy(record.name()) : "record " + std::to_string(record.type());
        if (record.type() == PACKAGE_ITEM_FILE && record.size() > 1)
            cuts.push_back({"inside " + name, static_cast<size_t>(at + record.size() / 2)});
        at += record.size();
        if (at < stream.size() && record.size() > 0)
            cuts.push_back({"after " + name, static_cast<size_t>(at)});
    }
    EXPECT_EQ(at, stream.size());
    cuts.push_back({"one byte short", stream.size() - 1});
    return cuts;
}

// The product's payload with the package entry holding `package` encoded by `method`.
std::filesystem::path payloadWith(const TempDeviceRoot& scratch, const std::filesystem::path& product,
                                  const std::string& package, const char* method)
{
    scratch.write("package.bin", package);
    scratch.write("payload.txt", "file Data " + (product / "data.xml").string() + " stored\nfile InstallerInfo " +
                                         (product / "info.xml").string() + "\nfile Feature/Main " +
                                         scratch.host("package.bin").string() + " " + method + "\n");
    const PeerResult built =
            runPayloadBuilder({scratch.host("payload.txt").string(), scratch.host("setup.kxres").string()});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return scratch.host("setup.kxres");
}

// Every file on the device apart from the installer's folder and the device's own state.
std::vector<std::string> deviceFiles(const TempDeviceRoot& device)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
        const std::string relative = std::filesystem::relative(entry.path(), device.root()).string();
        if (entry.is_regular_file() && relative.rfind(kInstallerFolder, 0) != 0 && relative.rfind(".device", 0) != 0)
            files.push_back(relative);
    }
    return files;
}

// A package file of the device, or its installed log, that names one of the files.
void expectNoneOf(const TempDeviceRoot& device, const std::vector<std::string>& names)
{
    for (const std::string& file : deviceFiles(device)) {
        const std::string text = file.find("InstalledLog.xml") != std::string::npos ? device.read(file) : file;
        for (const std::string& name : names)
            EXPECT_EQ(text.find(name), std::string::npos) << file << " names " << name;
    }
}

}  // namespace

TEST(CutPackageRun, APayloadPackageCutAnywhereFailsTheRunAndLeavesNothingOfIt)
{
    TempDeviceRoot scratch("kxcut");
    const std::filesystem::path product = requiredFeatureProduct(scratch);
    const std::string stream = storedPackage(scratch, product);
    ASSERT_GT(stream.size(), 16u);
    const std::string notes = TempDeviceRoot::readHost(product / "files/notes.exe");
    for (const char* method : {"lzma", "deflate"}) {
        SCOPED_TRACE(method);
        {
            TempDeviceRoot device("kxsetup");
            placeInstallerBeside(device, payloadWith(scratch, product, stream, method));
            const PeerResult result = runInstaller(device, {"silent_mode"});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(device.read("Program Files/Field Notes/notes.exe"), notes) << "the whole package installs";
        }
        for (const Cut& cut : cutsOf(stream)) {
            SCOPED_TRACE(cut.what);
            TempDeviceRoot device("kxsetup");
            placeInstallerBeside(device, payloadWith(scratch, product, stream.substr(0, cut.length), method));
            const PeerResult result = runInstaller(device, {"silent_mode"});
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_NE(result.err.find("Exit code 1 (0x00000001)"), std::string::npos) << result.err;
            EXPECT_NE(sample::lineBeforeExitCode(result).find("ackage"), std::string::npos) << result.err;
            expectNoneOf(device, {"notes.exe", "readme.txt", "Feature/Main"});
        }
    }
}

// The update's new main feature, downloaded: a cut package fails the update, which rolls back to
// the installed version with nothing of the new package left.
TEST(CutPackageRun, ADownloadedPackageCutAnywhereFailsTheUpdateAndLeavesNothingOfIt)
{
    TempDeviceRoot scratch("kxcut");
    const std::filesystem::path served = scratch.host("served");
    std::filesystem::copy(sample::updateFolder(), served);
    const std::filesystem::path packagePath = served / "Feature_Main_1.1.0.kxf";
    scratch.write("main.lzma", TempDeviceRoot::readHost(packagePath));
    const PeerResult decoded = runPeer({"xz", "-dc", "--format=lzma", scratch.host("main.lzma").string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const std::string stream = decoded.out;
    const std::string bulletin = TempDeviceRoot::readHost(served / "bulletin.xml");

    TempDeviceRoot installed("kxupdate");
    sample::placeInstaller(installed);
    const PeerResult install = sample::runInstaller(installed, {"silent_mode"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    TestHttpServer server(served.string());
    std::vector<Cut> cuts = cutsOf(stream);
    cuts.insert(cuts.begin(), {"the whole package", stream.size()});
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        scratch.write("cut.bin", stream.substr(0, cut.length));
        const PeerResult packed = runPeer({"xz", "--format=lzma", "-c", scratch.host("cut.bin").string()});
        ASSERT_EQ(packed.exitCode, 0);
        scratch.write("served/Feature_Main_1.1.0.kxf", packed.out);
        scratch.write("cut.kxf", packed.out);
        std::string digest = runPeer({"sha1sum", scratch.host("cut.kxf").string()}).out.substr(0, 40);
        std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return std::toupper(c); });
        std::string offered = std::regex_replace(bulletin, std::regex("compressed-size=\"\\d+\""),
                                                 "compressed-size=\"" + std::to_string(packed.out.size()) + "\"");
        offered = std::regex_replace(offered, std::regex("Digest=\"[0-9A-Fa-f]{40}\""), "Digest=\"" + digest + "\"");
        scratch.write("served/bulletin.xml", offered);

        TempDeviceRoot device("kxupdate");
        std::filesystem::copy(installed.root(), device.root(), std::filesystem::copy_options::recursive);
        const PeerResult update =
                sample::runInstaller(device, sample::updateWords("features", server.url("/files/bulletin.xml")));
        if (cut.length == stream.size()) {
            EXPECT_EQ(update.exitCode, 0) << update.err;
            EXPECT_TRUE(sample::hasVersionFiles(device, sample::version110Files()));
            continue;
        }
        EXPECT_EQ(update.exitCode, 1) << update.err;
        EXPECT_NE(sample::lineBeforeExitCode(update).find("Feature/Main"), std::string::npos) << update.err;
        EXPECT_TRUE(sample::hasVersionFiles(device, sample::version100Files()));
        EXPECT_TRUE(sample::installedLogNames(device, "1.0.0"));
    }
}
