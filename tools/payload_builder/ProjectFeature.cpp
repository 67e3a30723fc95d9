/*
 * Turns one feature of a project description into data the payload builder can pack.
 * loadProjectFeature parses the whole description and hands out the node at a path;
 * featureItemDocuments then serialises that feature's items in memory, one XML document per record
 * type. The two path helpers stand apart: hostSourcePath maps a recorded path to the host, and
 * hostFileVersion takes a host path back to a device path to query its version resource. No state
 * is kept between calls.
 */
#include "ProjectFeature.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/VersionApi.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/registry/RegistryXmlWriter.h"
#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "zellibs/zelutils/xml/MemoryStream.h"

namespace {

// Runs write against an XmlWriter that fills a byte vector, and returns those bytes as a string.
template <typename Write> std::string document(Write write)
{
    std::vector<BYTE> bytes;
    {
        // The inner scope destroys the writer, then the stream, before bytes is copied, so output
        // made on their destruction would still be included.
        MemoryStream stream(bytes, false);
        XmlWriter writer(stream, false);
        write(writer);
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool loadProjectFeature(const std::filesystem::path& dataXml, const std::string& featurePath,
                        std::shared_ptr<Feature>& feature, std::string& error)
{
    std::ifstream in(dataXml, std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto project = ProjectInstallData::create();
    // A failed open sets failbit without eofbit and is caught here; an empty file passes and is
    // left to the parser.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + dataXml.string();
        return false;
    }
    if (!LoadInstallDataXml(*project, bytes, nullptr)) {
        error = dataXml.string() + " is no project description the installer reads";
        return false;
    }
    std::u16string path;
    if (platform::utf8ToUtf16(featurePath, path))
        feature = project->findNode(CString(path));
    if (!feature) {
        error = "no feature " + featurePath + " in " + dataXml.string();
        return false;
    }
    return true;
}

std::vector<std::pair<std::uint32_t, std::string>> featureItemDocuments(const Feature& feature)
{
    std::vector<std::pair<std::uint32_t, std::string>> documents;
    if (feature.hasRegistryContent())
        documents.emplace_back(3, document([&](XmlWriter& w) { writeRegistryXml(w, *feature.getRegistry()); }));
    if (feature.countEnvironmentVariables() > 0)
        documents.emplace_back(4, document([&](XmlWriter& w) { writeEnvironmentVariables(w, feature); }));
    if (feature.getFileAssociationCount() > 0)
        documents.emplace_back(5, document([&](XmlWriter& w) { writeFileAssociations(w, feature); }));
    if (feature.getScriptCount() > 0)
        documents.emplace_back(6, document([&](XmlWriter& w) { writeFeatureScripts(w, feature); }));
    if (feature.getShortcutCount() > 0)
        documents.emplace_back(8, document([&](XmlWriter& w) { writeShortcuts(w, feature); }));
    const IisSettings& iis = feature.getIisSettings();
    // Either kind alone is enough: application pools without a web site still produce a document.
    if (iis.getAppPoolCount() > 0 || iis.getWebSiteCount() > 0)
        documents.emplace_back(9, document([&](XmlWriter& w) { writeIisSettings(w, iis); }));
    return documents;
}

std::filesystem::path hostSourcePath(const std::filesystem::path& base, const CString& origPath)
{
    std::u16string units = origPath.str();
    for (char16_t& c : units)
        c = c == u'\\' ? u'/' : c;
    const std::filesystem::path path(platform::utf16ToUtf8Lossy(units));
    // With base "/src", "bin\a.dll" gives "/src/bin/a.dll"; ".." parts are kept as they are, not
    // resolved.
    return path.is_absolute() ? path : base / path;
}

std::uint64_t hostFileVersion(const std::filesystem::path& path)
{
    std::u16string device;
    std::error_code ec;
    // The variable is tested first, so the path mapping is not even called without it.
    if (!std::getenv("KX_DEVICE_ROOT") || !platform::hostToDevicePath(std::filesystem::absolute(path, ec), device))
        return 0;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(device.c_str(), &handle);
    if (size == 0)
        return 0;
    std::vector<BYTE> block(size);
    void* fixed = nullptr;
    UINT length = 0;
    // The root block "\" holds the fixed file information; fixed points into block, which must
    // therefore outlive info.
    if (!GetFileVersionInfoW(device.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), u"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return (std::uint64_t(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}
