/*
 * Converts payload entries, features and custom actions to and from XML attributes, and reads
 * requirement definitions. The feature and custom action functions run the shared entry functions
 * first and then handle their own attributes, so a refused name ends a read before those are
 * looked at. Readers put defaults in place of absent attributes, and writers leave out some
 * attributes that hold just these defaults. The two sides have to be changed together, or a value
 * left out on writing comes back as a different one.
 */
#include "source/kx/core/xml/PayloadEntryXml.h"

#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

void addNumber64(XmlWriter& writer, const char* name, std::int64_t value)
{
    addXmlText(writer, name, xmlDecimal64Text(value));
}

// A type other than the two tested is written as "RunScript", which is also what the reader falls
// back to, so an unknown value comes back as CUSTOM_ACTION_RUN_SCRIPT.
const char* customActionTypeName(int type)
{
    if (type == CUSTOM_ACTION_LAUNCH_EXECUTABLE)
        return "LaunchExecutable";
    return type == CUSTOM_ACTION_FEATURE_SCRIPT ? "FeatureScript" : "RunScript";
}

const char* customActionInstallerName(int type)
{
    if (type == CUSTOM_ACTION_WINDOWS_ONLY)
        return "WindowsOnly";
    return type == CUSTOM_ACTION_CONTROLLER_ONLY ? "ControllerOnly" : "Both";
}

// An unknown mode is written as "ShowUnchecked". The reader makes the same choice for unknown
// text, but takes a missing or empty attribute as CUSTOM_ACTION_DONT_SHOW.
const char* postInstallModeName(int mode)
{
    if (mode == CUSTOM_ACTION_DONT_SHOW)
        return "DontShow";
    return mode == CUSTOM_ACTION_SHOW_CHECKED ? "ShowChecked" : "ShowUnchecked";
}

}  // namespace

bool readPayloadEntryAttributes(std::span<const XmlAttribute> attributes, PayloadEntry& entry)
{
    CString name = xmlAttributeText(attributes, "Name");
    // The name is set before the other fields because it is the one step here that can refuse; a
    // later place would leave a refused entry half changed.
    if (!entry.setName(name)) {
        LogPrintf(u"Payload entry: the name \"%s\" is refused (empty or used by a sibling)", name.GetString());
        return false;
    }
    const CString* platforms = findXmlAttribute(attributes, "Platforms");
    const CString* fullInstall = findXmlAttribute(attributes, "FullInst");
    entry.setPrompt(xmlAttributeText(attributes, "Prompt"));
    // The writer leaves "Platforms" out for the full mask, so a missing attribute has to mean
    // PLATFORM_MASK_ALL here.
    entry.setPlatformMask(platforms ? platformMaskFromNames(*platforms) : PLATFORM_MASK_ALL);
    // Only "No", in upper or lower case, switches this off; a missing attribute or other text such
    // as "0" leaves it on.
    entry.setFullInstall(!(fullInstall && xmlTextIs(*fullInstall, u"No")));
    entry.setRequiredSpace(static_cast<std::uint64_t>(xmlDecimal64(xmlAttributeText(attributes, "ReqSpace"))));
    // A missing size reads as 0, which the writer in turn expresses by leaving the attribute out.
    entry.setCompressedSize(static_cast<std::uint64_t>(xmlDecimal64(xmlAttributeText(attributes, "compressed-size"))));
    entry.setUrl(xmlAttributeText(attributes, "url"));
    entry.setDigest(xmlAttributeText(attributes, "Digest"));
    entry.setTimestamp(Timestamp(xmlDecimal64(xmlAttributeText(attributes, "Timestamp"))));
    entry.setVersion(xmlAttributeText(attributes, "Version"));
    return true;
}

bool readRequirementDefinitionAttributes(std::span<const XmlAttribute> attributes, Requirement& requirement,
                                         bool nameRequired)
{
    if (nameRequired) {
        const CString name = xmlAttributeText(attributes, "Name");
        // Tested before the first setter, so a refused definition leaves the requirement as it
        // was.
        if (name.IsEmpty()) {
            LogPrintf(u"Requirement definition without a name");
            return false;
        }
        requirement.setName(name);
    }
    const CString* platforms = findXmlAttribute(attributes, "Platforms");
    requirement.setPrompt(xmlAttributeText(attributes, "FullName"));
    requirement.setPlatformMask(platforms ? platformMaskFromNames(*platforms) : PLATFORM_MASK_ALL);
    return true;
}

void writePayloadEntryAttributes(XmlWriter& writer, const PayloadEntry& entry, const WCHAR* location,
                                 bool qualifiedName)
{
    addXmlText(writer, "Name", qualifiedName ? entry.getEntryPath() : entry.getName());
    addXmlText(writer, "Prompt", entry.getPrompt());
    if (entry.getPlatformMask() != PLATFORM_MASK_ALL)
        addXmlText(writer, "Platforms", platformMaskToNames(entry.getPlatformMask()));
    writer.addNarrowAttribute("FullInst", entry.isFullInstall() ? "Yes" : "No");
    addNumber64(writer, "ReqSpace", static_cast<std::int64_t>(entry.getRequiredSpace()));
    // Without a compressed size neither this attribute nor "url" is written, even when a location
    // was passed.
    if (entry.getCompressedSize() != 0) {
        addNumber64(writer, "compressed-size", static_cast<std::int64_t>(entry.getCompressedSize()));
        if (location) {
            // The slashes are changed in a copy, as the caller's location is constant:
            // "data\en\a.bin" is written as "data/en/a.bin".
            CString url(location);
            for (char16_t& unit : url.str()) {
                if (unit == u'\\')
                    unit = u'/';
            }
            addXmlText(writer, "url", url);
        }
    }
    addXmlText(writer, "Digest", entry.getDigest());
    addNumber64(writer, "Timestamp", entry.getTimestamp().getSeconds());
    addXmlText(writer, "Version", entry.getVersion());
}

bool readFeatureAttributes(std::span<const XmlAttribute> attributes, Feature& feature)
{
    // Has to succeed before the files are cleared, so a feature whose name is refused keeps its
    // content tree.
    if (!readPayloadEntryAttributes(attributes, feature))
        return false;
    feature.clearFiles();
    const CString* installAs = findXmlAttribute(attributes, "InstallAs");
    const CString* skippable = findXmlAttribute(attributes, "Skippable");
    const CString* storeTimes = findXmlAttribute(attributes, "StoreFileTimes");
    const CString* failed = findXmlAttribute(attributes, "Failed");
    feature.setDescription(xmlAttributeText(attributes, "Desc"));
    feature.setPreselection(featurePreselectionFromName(xmlAttributeText(attributes, "Presel")));
    feature.setDisplayMode(featureDisplayModeFromName(xmlAttributeText(attributes, "Mode")));
    feature.setInstallAsAdmin(installAs && xmlTextIs(*installAs, u"admin"));
    // Only the low 16 bits are kept: 1033 stays 1033, while 65537 would become 1.
    feature.setLocaleId(static_cast<std::uint16_t>(xmlDecimal(xmlAttributeText(attributes, "LocaleId"))));
    // Counts above the signed range survive the detour through a signed number: 4294967295 becomes
    // -1 in xmlDecimal and is 4294967295 again after the cast.
    feature.setTotalFiles(static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "TotalFiles"))));
    feature.setEquivalentRequiredSpace(
            static_cast<std::uint64_t>(xmlDecimal64(xmlAttributeText(attributes, "EqReqSpace"))));
    feature.setSkippable(skippable && xmlTextIs(*skippable, u"yes"));
    // The default runs opposite to its neighbours: file times are stored unless the text is "no",
    // whereas "Skippable" and "Failed" need an explicit "yes".
    feature.setStoreFileTimes(!(storeTimes && xmlTextIs(*storeTimes, u"no")));
    feature.setFailed(failed && xmlTextIs(*failed, u"yes"));
    return true;
}

void writeFeatureAttributes(XmlWriter& writer, const Feature& feature, const WCHAR* location, bool qualifiedName)
{
    writePayloadEntryAttributes(writer, feature, location, qualifiedName);
    addXmlText(writer, "Desc", feature.getDescription());
    addXmlText(writer, "Presel", featurePreselectionName(feature.getPreselection()));
    addXmlText(writer, "Mode", featureDisplayModeName(feature.getDisplayMode()));
    // From here on, attributes other than "LocaleId" are written only when they differ from what
    // readFeatureAttributes assumes for a missing one: not admin, zero counts, not skippable, file
    // times stored, not failed.
    if (feature.isInstallAsAdmin())
        writer.addNarrowAttribute("InstallAs", "admin");
    addXmlText(writer, "LocaleId", uintToString(feature.getLocaleId()));
    if (feature.getTotalFiles() != 0)
        addXmlText(writer, "TotalFiles", uintToString(feature.getTotalFiles()));
    if (feature.getEquivalentRequiredSpace() != 0)
        addNumber64(writer, "EqReqSpace", static_cast<std::int64_t>(feature.getEquivalentRequiredSpace()));
    if (feature.isSkippable())
        writer.addNarrowAttribute("Skippable", "yes");
    if (!feature.getStoreFileTimes())
        writer.addNarrowAttribute("StoreFileTimes", "no");
    if (feature.isFailed())
        writer.addNarrowAttribute("Failed", "yes");
}

bool readCustomActionAttributes(std::span<const XmlAttribute> attributes, CustomAction& action)
{
    if (!readPayloadEntryAttributes(attributes, action))
        return false;
    CString type = xmlAttributeText(attributes, "ActionType");
    CString installer = xmlAttributeText(attributes, "InstallerType");
    CString postInstall = xmlAttributeText(attributes, "PostInstallMode");
    const CString* mask = findXmlAttribute(attributes, "ExecutionMask");
    // These comparisons respect case, unlike the yes/no attributes: "launchexecutable" falls
    // through to CUSTOM_ACTION_RUN_SCRIPT.
    action.setActionType(type == u"LaunchExecutable" ? CUSTOM_ACTION_LAUNCH_EXECUTABLE
                         : type == u"FeatureScript"  ? CUSTOM_ACTION_FEATURE_SCRIPT
                                                     : CUSTOM_ACTION_RUN_SCRIPT);
    action.setInstallerType(installer == u"WindowsOnly"      ? CUSTOM_ACTION_WINDOWS_ONLY
                            : installer == u"ControllerOnly" ? CUSTOM_ACTION_CONTROLLER_ONLY
                                                             : CUSTOM_ACTION_BOTH);
    // The second condition is needed because a missing attribute reads as empty text, which also
    // differs from "InsideInstaller". So missing gives false, "InsideInstaller" gives false, and
    // other text that is present gives true.
    action.setStoreLocation(xmlAttributeText(attributes, "StoreLocation") != u"InsideInstaller" &&
                            findXmlAttribute(attributes, "StoreLocation") != nullptr);
    // Only a missing attribute gives 15, the four lowest bits set; text that is present but holds
    // no number gives 0.
    action.setExecutionMask(mask ? static_cast<std::uint32_t>(xmlDecimal(*mask)) : 15U);
    action.setCommand(xmlAttributeText(attributes, "Command"));
    action.setParam(xmlAttributeText(attributes, "Param"));
    // Empty text is tested separately from unknown text: the former hides the option, the latter
    // shows it unchecked.
    action.setPostInstallMode(postInstall == u"ShowChecked" ? CUSTOM_ACTION_SHOW_CHECKED
                              : postInstall == u"DontShow"  ? CUSTOM_ACTION_DONT_SHOW
                              : postInstall.IsEmpty()       ? CUSTOM_ACTION_DONT_SHOW
                                                            : CUSTOM_ACTION_SHOW_UNCHECKED);
    action.setPostInstallText(xmlAttributeText(attributes, "PostInstallText"));
    return true;
}

void writeCustomActionAttributes(XmlWriter& writer, const CustomAction& action)
{
    // The null location keeps "url" out of custom actions, even for one with a compressed size,
    // and the name is written without its path.
    writePayloadEntryAttributes(writer, action, nullptr, false);
    writer.addNarrowAttribute("ActionType", customActionTypeName(action.getActionType()));
    writer.addNarrowAttribute("InstallerType", customActionInstallerName(action.getInstallerType()));
    writer.addNarrowAttribute("StoreLocation",
                              action.getStoreLocation() ? "InstalledWithTheProduct" : "InsideInstaller");
    addXmlText(writer, "ExecutionMask", uintToString(action.getExecutionMask()));
    addXmlText(writer, "Command", action.getCommand());
    addXmlText(writer, "Param", action.getParam());
    writer.addNarrowAttribute("PostInstallMode", postInstallModeName(action.getPostInstallMode()));
    addXmlText(writer, "PostInstallText", action.getPostInstallText());
}
