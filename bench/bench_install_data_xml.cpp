// The project description of a large product (200 features, 20,000 files) read and written, and
// the reading beside expat merely parsing the same bytes.
#include <expat.h>

#include <string>
#include <vector>

#include "bench/PeerRatio.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"

namespace {

// Builds one synthetic XML document in memory and times three things on it: loading it into a
// project, writing a loaded project back, and a bare expat parse. The loading and expat benchmarks
// read the same cached bytes, so their throughputs compare directly, and main pairs them by
// registered name for the ratio. The write benchmark stands outside the ratio and counts the bytes
// it produces.
constexpr int kFeatures = 200;
constexpr int kFilesPerFolder = 20;
constexpr int kFoldersPerFeature = 5;  // 200 x 5 x 20 = 20,000 files

// Leaves the element open, so the caller must append the closing tag. The name goes in unescaped
// and must hold no XML markup; extra must begin with a space, as it directly follows a closing
// quote. 4294967296 is 2 to the 32nd, so both size attributes need more than 32 bits.
std::string featureStart(const std::string& name, const std::string& extra)
{
    return "<Feature Name=\"" + name + "\" Prompt=\"" + name +
           " &amp; tools\" FullInst=\"Yes\" ReqSpace=\"5000000000\" compressed-size=\"4294967296\" "
           "Digest=\"A9993E364706816ABA3E25717850C26C9CD0D89D\" Timestamp=\"1700000000\" Version=\"1.2.3\" "
           "Desc=\"The feature " +
           name + "\"" + extra + ">";
}

// File names restart in each folder: Feature0_0.dll occurs in module0 to module4, and only the
// folder and OrigPath tell the five apart.
void appendFeature(std::string& out, int feature)
{
    const std::string name = "Feature" + std::to_string(feature);
    out += featureStart(name, " Presel=\"Default\" Mode=\"Expanded\" LocaleId=\"1031\"");
    out += "<SubFeatures/><Content><Folder Name=\"&lt;TARGETDIR&gt;\" Flags=\"0\">";
    for (int folder = 0; folder < kFoldersPerFeature; ++folder) {
        const std::string folderName = "module" + std::to_string(folder);
        out += "<Folder Name=\"" + folderName + "\" Flags=\"0\">";
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string fileName = name + "_" + std::to_string(file) + ".dll";
            out += "<File Name=\"" + fileName + "\" Flags=\"0\" OrigPath=\"C:\\build\\release\\" + folderName + "\\" +
                   fileName + "\"/>";
        }
        out += "</Folder>";
    }
    out += "</Folder></Content><Shortcuts/><EnvironmentVars/><FileAssociations/>";
    out += "<Registry><HKEY_LOCAL_MACHINE><Key Name=\"Software\" Flag=\"Persistent\"><Value Name=\"Path\" "
           "Format=\"String\" "
           "Data=\"\\Program Files\\Demo\"/></Key></HKEY_LOCAL_MACHINE></Registry>";
    out += "</Feature>";
}

const std::vector<BYTE>& document()
{
    // Built on the first call only, and the callers make that call before their timed loops, so
    // generating the text is not measured.
    static const std::vector<BYTE> bytes = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><Version>3</Version><Features>";
        out += featureStart("Program", "") + "<SubFeatures>";
        for (int feature = 0; feature < kFeatures; ++feature)
            appendFeature(out, feature);
        out += "</SubFeatures></Feature></Features></data>";
        return std::vector<BYTE>(out.begin(), out.end());
    }();
    return bytes;
}

void InstallDataLoad(benchmark::State& state)
{
    const auto& doc = document();
    for (auto _ : state) {
        // A fresh project each time keeps one load from adding to the last; its creation and
        // destruction count in the time.
        auto project = ProjectInstallData::create();
        if (!LoadInstallDataXml(*project, doc, nullptr))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(project.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void InstallDataWrite(benchmark::State& state)
{
    auto project = ProjectInstallData::create();
    // After a failed load the loop below runs no iterations, and written stays 0.
    if (!LoadInstallDataXml(*project, document(), nullptr))
        state.SkipWithError("load failed");
    size_t written = 0;
    for (auto _ : state) {
        std::vector<BYTE> bytes;
        WriteInstallDataXml(*project, bytes, false);
        written = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}

void XMLCALL expatStart(void* data, const XML_Char*, const XML_Char**)
{
    // The user data must be the size_t set in InstallDataExpat. A full parse counts 116 elements
    // in each of 200 features plus 5 around them: 23,205.
    ++*static_cast<size_t*>(data);
}

void XMLCALL expatEnd(void*, const XML_Char*) { }

void InstallDataExpat(benchmark::State& state)
{
    const auto& doc = document();
    for (auto _ : state) {
        size_t elements = 0;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        // The final 1 marks this buffer as the whole document. Its length is passed as an int,
        // which bounds how far the constants above can grow.
        if (XML_Parse(parser, reinterpret_cast<const char*>(doc.data()), static_cast<int>(doc.size()), 1) !=
            XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK(InstallDataLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(InstallDataWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(InstallDataExpat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"InstallDataLoad", "InstallDataExpat"}});
}
