// A feature with many registry values installed through the installation process and removed
// through the run's feature removal, beside the same feature without registry values. The
// feature's files are few and small, so that the registry part stands out: a dictionary of file
// types, 100 values to a key, half of them texts with a folder token to expand, half numbers.
//
// Sizes: 1,000 and 10,000 values; with KX_BENCH_MIB set (a quick run) 100 and 1,000. The sizes run
// interleaved, the feature without values beside each, for five rounds (three in a quick run);
// each round gives the registry part of a size (its time less the time without values) and the
// lines report medians:
//   ratio <large> values / no values      the whole install and removal against the plain feature
//   ratio per value <large> / <small>     time per value of the registry part at the large size
//                                         against the small one (linear growth: near 1)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/DataSize.h"
#include "bench/InstallBench.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

constexpr unsigned kFiles = 20;
constexpr unsigned kValuesPerKey = 100;

std::string fileName(size_t file)
{
    return "f" + std::to_string(file) + ".dat";
}

// The project: a feature "Program" holding "Main", whose content is the product's files and whose
// registry is "Software\BenchProduct\Types\t<k>" keys of 100 values each, `values` in all.
std::string projectXml(unsigned values)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n <Version>3</Version>\n <Features>\n"
                      "  <Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" "
                      "Timestamp=\"0\" Version=\"\" Desc=\"\">\n   <SubFeatures>\n"
                      "    <Feature Name=\"Main\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" "
                      "Timestamp=\"0\" Version=\"1.0\" Desc=\"\">\n     <SubFeatures/>\n     <Content>\n"
                      "      <Folder Name=\"TARGETDIR\" Flags=\"0\">\n";
    for (unsigned i = 0; i < kFiles; ++i)
        xml += "       <File Name=\"" + fileName(i) + "\" Flags=\"0\" OrigPath=\"tree\\" + fileName(i) + "\"/>\n";
    xml += "      </Folder>\n     </Content>\n";
    if (values != 0) {
        xml += "     <Registry>\n      <HKEY_LOCAL_MACHINE>\n       <Key Name=\"Software\" Flag=\"Persistent\">\n"
               "        <Key Name=\"BenchProduct\" Flag=\"Automatic\">\n         <Key Name=\"Types\" "
               "Flag=\"Automatic\">\n";
        for (unsigned k = 0; k * kValuesPerKey < values; ++k) {
            xml += "          <Key Name=\"t" + std::to_string(k) + "\" Flag=\"Automatic\">\n";
            for (unsigned v = k * kValuesPerKey; v < std::min(values, (k + 1) * kValuesPerKey); ++v) {
                const std::string name = "ext" + std::to_string(v);
                if (v % 2 == 0)
                    xml += "           <Value Name=\"" + name +
                           "\" Format=\"String\" Data=\"&lt;TARGETDIR&gt;\\viewer.exe\"/>\n";
                else
                    xml += "           <Value Name=\"" + name + "\" Format=\"Dword\" Data=\"" + std::to_string(v) +
                           "\"/>\n";
            }
            xml += "          </Key>\n";
        }
        xml += "         </Key>\n        </Key>\n       </Key>\n      </HKEY_LOCAL_MACHINE>\n     </Registry>\n";
    }
    xml += "    </Feature>\n   </SubFeatures>\n  </Feature>\n </Features>\n</data>\n";
    return xml;
}

struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    size_t total = 0;

    // The product's payload "\setup-<values>.kxres", made once for each count.
    void build(unsigned values)
    {
        const std::filesystem::path folder = root / ("product-" + std::to_string(values));
        std::vector<size_t> sizes;
        total = writeProductTree(folder / "tree", kFiles, kFiles * 2048, 11, fileName, sizes);
        std::ofstream(folder / "data.xml") << projectXml(values);
        std::ofstream(folder / "payload.txt")
                << "project data.xml\npackage Feature/Main lzma\n  feature Feature/Main\n";
        buildPayloadAndStream(folder / "payload.txt", root / ("setup-" + std::to_string(values) + ".kxres"),
                              folder / "main.lzma");
    }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-registry");
        return made;
    }();
    return f;
}

bool productKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\BenchProduct", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// One installation of the feature with `values` registry values into "\Install<n>" and its
// removal; the seconds both took, or a negative number when either failed.
double installAndRemove(unsigned values, unsigned n)
{
    Fixture& f = fixture();
    PayloadArchive archive(f.hal);
    int error = 0;
    if (!archive.open(CString(("\\setup-" + std::to_string(values) + ".kxres").c_str()), error))
        return -1;
    const std::string text = projectXml(values);
    auto project = ProjectInstallData::create();
    if (!LoadInstallDataXml(*project, std::vector<BYTE>(text.begin(), text.end()), nullptr))
        return -1;
    const auto main = project->findNode(u"Feature/Main");
    InstallerController controller(f.hal, f.hal);
    controller.setInstallData(project);
    controller.getSelectedFeatures().insert(main);
    controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
    controller.setInstalledLog(std::make_shared<InstalledLog>());
    controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
    controller.getPathContext().setBaseFolder(CString(("\\Install" + std::to_string(n)).c_str()));

    const auto start = std::chrono::steady_clock::now();
    InstallationSteps steps;
    InstallationProcess process(controller, archive, nullptr, steps);
    process.start();
    process.join();
    if (process.getState() != InstallationProcess::Done || productKeyExists() != (values != 0)) {
        std::fprintf(stderr, "installation of %u values: state %d, result %d\n", values, process.getState(),
                     controller.getInstallResult());
        return -1;
    }
    InstallationSteps removal;
    removal.setServices(&controller);
    removal.removeFeatures({main}, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (productKeyExists()) {
        std::fprintf(stderr, "the removal of %u values left the product's key\n", values);
        return -1;
    }
    clearInstallations(f.root);
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);  // accepts the flags every benchmark program is run with
    const bool quick = benchDataBytes(0) != 0;
    const unsigned large = quick ? 1000 : 10000;
    const unsigned small = large / 10;
    const int rounds = quick ? 3 : 5;
    for (unsigned values : {0u, small, large})
        fixture().build(values);

    std::vector<double> none, smallPart, largePart, largeRatio, perValueRatio;
    unsigned n = 0;
    installAndRemove(small, ++n);  // warms the caches the first run would pay for
    for (int round = 0; round < rounds; ++round) {
        const double a = installAndRemove(0, ++n);
        const double b = installAndRemove(small, ++n);
        const double c = installAndRemove(large, ++n);
        const double d = installAndRemove(0, ++n);
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return 1;
        const double plain = (a + d) / 2;
        none.push_back(plain);
        smallPart.push_back(b - plain);
        largePart.push_back(c - plain);
        largeRatio.push_back(c / plain);
        perValueRatio.push_back(((c - plain) / large) / ((b - plain) / small));
    }
    std::printf("install and removal, median of %d rounds: no values %.1f ms; %u values %.1f ms more (%.2f us a "
                "value); %u values %.1f ms more (%.2f us a value)\n",
                rounds, median(none) * 1e3, small, median(smallPart) * 1e3, median(smallPart) / small * 1e6, large,
                median(largePart) * 1e3, median(largePart) / large * 1e6);
    std::printf("ratio %u values / no values = %.2f in time\n", large, median(largeRatio));
    std::printf("ratio per value %u / %u = %.2f in time (linear growth: at most 1.5)\n", large, small,
                median(perValueRatio));
    return 0;
}
