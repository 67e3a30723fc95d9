/*
 * Converts an InstallerConfiguration to and from XML attributes, either as a small document of its
 * own or as part of a "BuildConfiguration" element of a larger one. Both uses share one attribute
 * reader and one attribute writer, so the installer type, installer platform and target platforms
 * look the same in each. Reading a standalone configuration also accepts a fixed form of 12 bytes,
 * recognised by its length alone. Refusals are logged and reported as false.
 */
#include "source/kx/core/xml/InstallerConfigurationXml.h"

#include "source/kx/core/model/InstallerType.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// One platform name: its bit, every bit for "All", no bit for the other groups.
PlatformMask maskOfOnePlatform(PlatformId id)
{
    if (id == PLATFORM_ALL)
        return PLATFORM_MASK_ALL;
    // The range is checked before the id is turned into a bit. Zero is the answer for ids that
    // name no single platform, and callers treat it as a refusal.
    return (id >= 0 && id < PLATFORM_COUNT) ? platformMaskFromId(id) : 0;
}

// Applies the attributes of each element it meets, whatever the element is called. With several
// elements, the values of the last accepted one stand. It keeps a reference, so the configuration
// must outlive the parse.
class ConfigurationHandler : public XmlHandler {
public:
    explicit ConfigurationHandler(InstallerConfiguration& configuration) : configuration_(configuration) { }

    bool startElement(std::string_view, std::span<const XmlAttribute> attributes, const CString&) override
    {
        // Counted before the attributes are examined, so zero means that the parser reported no
        // element at all.
        ++elements_;
        return readInstallerConfigurationAttributes(attributes, configuration_);
    }
    bool endElement(std::string_view) override { return true; }
    int getElementCount() const { return elements_; }

private:
    InstallerConfiguration& configuration_;
    int elements_ = 0;
};

// Needs four bytes from `at` on; the caller guarantees this by checking the total size. The lowest
// byte comes first: 01 02 00 00 gives 0x0201, which is 513, and FF FF FF FF gives -1. Assembling
// in an unsigned word keeps the shift of the top byte out of the sign bit of a signed int.
std::int32_t littleEndianWord(const std::vector<BYTE>& bytes, size_t at)
{
    std::uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<std::int32_t>(word);
}

const char* redistModeName(std::int32_t mode)
{
    if (mode == REDIST_INCLUDE_ALL)
        return "All";
    // Any other value is written as "ByUser", matching readBuildConfiguration, which takes every
    // unknown or missing name as that mode.
    return mode == REDIST_INCLUDE_NONE ? "None" : "ByUser";
}

}  // namespace

bool readInstallerConfigurationAttributes(std::span<const XmlAttribute> attributes,
                                          InstallerConfiguration& configuration)
{
    if (attributes.size() < 3) {
        LogPrintf(u"Installer configuration: %d attributes, at least 3 needed", static_cast<int>(attributes.size()));
        return false;
    }
    // Values are collected in locals and copied only after the mask has been checked, so a refusal
    // here leaves the configuration untouched. The initial values also serve for absent
    // attributes: without any target attribute the mask stays at all platforms.
    std::int32_t type = 0;
    std::int32_t platform = 0;
    PlatformMask mask = PLATFORM_MASK_ALL;
    for (const XmlAttribute& attribute : attributes) {
        if (xmlNameEquals(attribute.name, "InstallerType"))
            type = static_cast<std::int32_t>(installerTypeFromName(attribute.value));
        else if (xmlNameEquals(attribute.name, "InstallerPlat"))
            platform = static_cast<std::int32_t>(installerPlatFromName(attribute.value));
        else if (xmlNameEquals(attribute.name, "TargetPlatMask"))
            mask = platformMaskFromNames(attribute.value);
        else if (xmlNameEquals(attribute.name, "TargetPlat"))
            mask = maskOfOnePlatform(platformIdFromName(attribute.value));
    }
    if (mask == 0) {
        LogPrintf(u"Installer configuration: no target platform");
        return false;
    }
    configuration.installerType = type;
    configuration.installerPlatform = platform;
    configuration.targetPlatformMask = mask;
    return true;
}

// Adds to the element the caller has just started, so it must run before any text or child is
// written. Its three attributes satisfy the minimum that the reader demands, and the target is
// written in the list form even for a single platform.
void writeInstallerConfigurationAttributes(XmlWriter& writer, const InstallerConfiguration& configuration)
{
    writer.addAttribute("InstallerType",
                        installerTypeName(static_cast<InstallerType>(configuration.installerType)).GetString());
    writer.addAttribute("InstallerPlat",
                        installerPlatName(static_cast<InstallerPlat>(configuration.installerPlatform)).GetString());
    writer.addAttribute("TargetPlatMask", platformMaskToNames(configuration.targetPlatformMask).GetString());
}

void writeInstallerConfigurationXml(const InstallerConfiguration& configuration, std::vector<BYTE>& bytes)
{
    MemoryStream stream(bytes, false);
    XmlWriter writer(stream, true);
    writer.startElement("InstallerConfiguration");
    writeInstallerConfigurationAttributes(writer, configuration);
    writer.endElement("InstallerConfiguration");
}

bool readInstallerConfiguration(InstallerConfiguration& configuration, const std::vector<BYTE>& bytes)
{
    if (bytes.empty()) {
        LogPrintf(u"Installer configuration: no bytes");
        return false;
    }
    // The fixed form is three little-endian 32-bit words: installer type at 0, installer platform
    // at 4 and target platform at 8. The last is a platform id, not a mask, and is converted
    // before use. Length is enough to tell the forms apart, since an element with the three
    // required attributes cannot fit in 12 bytes.
    if (bytes.size() == 12) {
        PlatformMask mask = maskOfOnePlatform(littleEndianWord(bytes, 8));
        if (mask == 0) {
            LogPrintf(u"Installer configuration: the fixed form names no target platform");
            return false;
        }
        configuration.installerType = littleEndianWord(bytes, 0);
        configuration.installerPlatform = littleEndianWord(bytes, 4);
        configuration.targetPlatformMask = mask;
        return true;
    }
    XmlReader reader;
    ConfigurationHandler handler(configuration);
    if (!reader.setBuffer(bytes.data(), bytes.size()) || !reader.parse(handler)) {
        LogPrintf(u"Installer configuration: the document is refused");
        return false;
    }
    // Bytes without any element hold no configuration, whatever the reader made of them.
    if (handler.getElementCount() == 0) {
        LogPrintf(u"Installer configuration: the document has no element (%d bytes)", static_cast<int>(bytes.size()));
        return false;
    }
    return true;
}

bool readBuildConfiguration(std::span<const XmlAttribute> attributes, InstallerConfiguration& configuration)
{
    // One more attribute than the shared reader asks for, because a build configuration also needs
    // its name.
    if (attributes.size() < 4 || !readInstallerConfigurationAttributes(attributes, configuration)) {
        LogPrintf(u"BuildConfiguration: %d attributes or a refused configuration", static_cast<int>(attributes.size()));
        return false;
    }
    CString name = xmlAttributeText(attributes, "Name");
    if (name.IsEmpty()) {
        LogPrintf(u"BuildConfiguration without a name");
        return false;
    }
    CString mode = xmlAttributeText(attributes, "RedistInclMode");
    configuration.name = name;
    configuration.overriddenInstallerName = xmlAttributeText(attributes, "OverriddenInstallerName");
    // Presence alone turns this on and the value is not looked at, so the writer must omit the
    // attribute to express false.
    configuration.includeOnlineFeatures = findXmlAttribute(attributes, "IncludeOnlineFeatures") != nullptr;
    configuration.redistInclusionMode = xmlTextIs(mode, u"All")    ? REDIST_INCLUDE_ALL
                                        : xmlTextIs(mode, u"None") ? REDIST_INCLUDE_NONE
                                                                   : REDIST_INCLUDE_BY_USER;
    return true;
}

// Fills the "BuildConfiguration" element that the caller has opened. The optional attributes
// appear only when set, and the reader takes their absence as an empty installer name and no
// online features.
void writeBuildConfiguration(XmlWriter& writer, const InstallerConfiguration& configuration)
{
    writer.addAttribute("Name", configuration.name.GetString());
    writeInstallerConfigurationAttributes(writer, configuration);
    if (!configuration.overriddenInstallerName.IsEmpty())
        writer.addAttribute("OverriddenInstallerName", configuration.overriddenInstallerName.GetString());
    if (configuration.includeOnlineFeatures)
        writer.addNarrowAttribute("IncludeOnlineFeatures", "Yes");
    writer.addNarrowAttribute("RedistInclMode", redistModeName(configuration.redistInclusionMode));
}
