/*
 * Turns an InstallData project into the "data.xml" document. WriteInstallDataXml opens the root
 * element and calls the section writers in a fixed order, and these hand the same XmlWriter down
 * to helpers for features, folders, actions and pages. An element's attributes are added right
 * after it is started, before its text or child elements. The short form drops file contents, the
 * other feature components and banner source paths, while the full form instead prunes parts of
 * the "ExtraData" tree. The project is taken as const, yet writing content sorts its file trees in
 * place.
 */
#include "source/kx/core/xml/InstallDataXmlWriter.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/properties/PropertySetIterator.h"
#include "source/kx/core/model/registry/RegistryXmlWriter.h"
#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/CustomPageXmlReader.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/core/xml/InstallerConfigurationXml.h"
#include "source/kx/core/xml/PayloadEntryXml.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/xml/MemoryStream.h"

namespace {

// Shape shared by the leaf elements that carry text and no attributes, such as "Version",
// "IncludeFile" and "Redist".
void textElement(XmlWriter& writer, const char* name, const CString& text)
{
    writer.startElement(name);
    writer.writeText(text.GetString());
    writer.endElement(name);
}

// Walks the content tree depth first. A file ends the recursion with a single element, while a
// folder stays open until all its children are written, so the nesting of the XML mirrors the
// tree. Children come out in their stored order, which is why writeContentXml sorts the tree
// before calling this.
void writeEntryXml(XmlWriter& writer, const FileEntryBase& entry)
{
    if (entry.isFile()) {
        writer.startElement("File");
        writer.addAttribute("Name", entry.getName().GetString());
        writer.addAttribute("Flags", uintToString(entry.getFlags()).GetString());
        // The cast relies on isFile() having chosen this branch; the source path exists on
        // FileComponent, not on the shared base.
        writer.addAttribute("OrigPath", static_cast<const FileComponent&>(entry).getOrigPath().GetString());
        writer.endElement("File");
        return;
    }
    writer.startElement("Folder");
    writer.addAttribute("Name", entry.getName().GetString());
    writer.addAttribute("Flags", uintToString(entry.getFlags()).GetString());
    // A null result means a plain folder, and then none of the link attributes are written. The
    // presence of "DynFileLk" therefore marks a folder linked to a source directory.
    if (const DynamicFolderAttributes* link = static_cast<const FileList&>(entry).findAttributes()) {
        writer.addNarrowAttribute("DynFileLk", "Yes");
        writer.addAttribute("DflSourceFolder", link->sourceFolder.GetString());
        writer.addNarrowAttribute("DflIncludeSubFolders", link->includeSubFolders ? "Yes" : "No");
        writer.addNarrowAttribute("DflSelfRegister", link->selfRegister ? "Yes" : "No");
        writer.addNarrowAttribute("DflIncludeAllFiles", link->includeAllFiles ? "Yes" : "No");
        // The two filters are written only when not all files are taken, so a link that includes
        // everything carries no filter text even if the model still holds some.
        if (!link->includeAllFiles) {
            writer.addAttribute("DflFilterInclude", link->filterInclude.GetString());
            writer.addAttribute("DflFilterExclude", link->filterExclude.GetString());
        }
    }
    for (int i = 0; i < entry.getChildCount(); ++i)
        writeEntryXml(writer, *entry.getChild(i));
    writer.endElement("Folder");
}

bool hasSubFeatures(const Feature& feature)
{
    return feature.getSubFeatureCount() > 0;
}

// In the full form the "ExtraData" node is left out when none of its sub-features has any, and so
// is every direct sub-feature of it without sub-features.
bool leftOut(const Feature& feature, const Feature* extraData, bool shortForm)
{
    // The short form never prunes, and a project without an "ExtraData" tree has nothing to prune.
    if (shortForm || !extraData)
        return false;
    // Features are compared by address, so `extraData` must be the project's own node and not a
    // copy. Example: the node holds A without sub-features and B with one sub-feature C. B keeps
    // the node alive here, A is dropped by the test below, and B is written. C is written too,
    // because its parent is B and not the node. With A alone, or with no sub-features at all, the
    // whole node is dropped.
    if (&feature == extraData) {
        for (int i = 0; i < feature.getSubFeatureCount(); ++i) {
            if (hasSubFeatures(*feature.getSubFeature(i)))
                return false;
        }
        return true;
    }
    // Only direct children of the node are candidates; deeper features and those of the main tree
    // fail the parent test and are always written.
    return feature.getParent().get() == extraData && !hasSubFeatures(feature);
}

// Writes what a feature installs, for the full form only. "Content" is written even when the tree
// is empty, whereas each other section appears only if the feature has entries for it, so an
// absent section stands for an empty one.
void writeFeatureComponents(XmlWriter& writer, const Feature& feature)
{
    writeContentXml(writer, feature);
    if (feature.getShortcutCount() > 0)
        writeShortcuts(writer, feature);
    if (feature.countEnvironmentVariables() > 0)
        writeEnvironmentVariables(writer, feature);
    if (feature.getFileAssociationCount() > 0)
        writeFileAssociations(writer, feature);
    if (feature.hasRegistryContent())
        writeRegistryXml(writer, *feature.getRegistry());
    if (feature.getScriptCount() > 0)
        writeFeatureScripts(writer, feature);
    if (feature.getIisSettings().hasEntries())
        writeIisSettings(writer, feature.getIisSettings());
}

void writeIncludes(XmlWriter& writer, const InstallData& project)
{
    if (project.getIncludeCount() == 0)
        return;
    // Include paths are stored relative to the project's folder, so they stay valid when the
    // project and its includes are moved together.
    CString folder = project.getProjectFolder();
    writer.startElement("Includes");
    for (int i = 0; i < project.getIncludeCount(); ++i) {
        const CString& path = project.getInclude(i)->getProjectFilePath();
        // Both paths are needed to form a relative one. An include without a file path is skipped,
        // and with an empty project folder all are skipped, which leaves an empty "Includes"
        // element.
        if (!path.IsEmpty() && !folder.IsEmpty())
            textElement(writer, "IncludeFile", makeRelativePath(folder, path));
    }
    writer.endElement("Includes");
}

// Serves both the project's own properties and those of a single platform, told apart in the
// document only by the enclosing element. The element is written even for an empty set, so a
// caller that wants it omitted has to test first, as writePlatforms does.
void writeProjectVariables(XmlWriter& writer, const PropertySet& properties)
{
    writer.startElement("Variables");
    PropertySetIterator entries(properties);
    // The iterator has to be advanced before the first read, so getId() and getText() are valid
    // only after next() has returned true.
    while (entries.next()) {
        writer.startElement("Variable");
        writer.addAttribute("Type", propertyName(entries.getId()).GetString());
        writer.addAttribute("Value", entries.getText().GetString());
        writer.endElement("Variable");
    }
    writer.endElement("Variables");
}

void writePlatforms(XmlWriter& writer, const InstallData& project)
{
    writer.startElement("SupportedPlatforms");
    for (int i = 0; i < project.getPlatformCount(); ++i) {
        const SupportedPlatform& platform = *project.getPlatform(i);
        writer.startElement("Platform");
        // Groups are written with their names, so that the reader finds the same record again.
        writer.addAttribute("Type", platformName(platform.getPlatformId(), false).GetString());
        if (platform.getProperties().hasEntries())
            writeProjectVariables(writer, platform.getProperties());
        std::vector<CString> names;
        std::vector<CString> params;
        // The two lists run in parallel: entry r of `params` belongs to entry r of `names`. The
        // loop is bounded by `names` alone, so both calls must deliver the same number of entries
        // in the same order.
        platform.getRequirementNames(names);
        platform.getRequirementParams(params);
        if (!names.empty()) {
            writer.startElement("Requirements");
            for (size_t r = 0; r < names.size(); ++r) {
                writer.startElement("Requirement");
                writer.addAttribute("name", names[r].GetString());
                writer.addAttribute("param", params[r].GetString());
                writer.endElement("Requirement");
            }
            writer.endElement("Requirements");
        }
        writer.endElement("Platform");
    }
    writer.endElement("SupportedPlatforms");
}

const char* bannerScreenName(int slot)
{
    // The table is indexed by slot number, so its order must follow the BANNER_SCREEN_ constants.
    // It is independent of the order in which writeBanners emits the screens.
    static const char* const names[BANNER_SCREEN_COUNT] = {"PPC", "QVGA", "IC", "PPC_Wide"};
    return names[slot];
}

void writeBanners(XmlWriter& writer, const InstallData& project, bool shortForm)
{
    // Sets the sequence of the screen elements in the document, which need not match the slot
    // numbers. A new screen needs an entry here as well as a name in bannerScreenName.
    static const int order[BANNER_SCREEN_COUNT] = {BANNER_SCREEN_QVGA, BANNER_SCREEN_PPC, BANNER_SCREEN_PPC_WIDE,
                                                   BANNER_SCREEN_PC};
    writer.startElement("Banners");
    writer.addAttribute("Interval", uintToString(project.getBannerInterval()).GetString());
    for (int i = 0; i < project.getBannerCount(); ++i) {
        const BannerElement& banner = *project.getBanner(i);
        writer.startElement("BannerElement");
        if (!shortForm)
            writer.addAttribute("OrigPath", banner.getOrigPath().GetString());
        writer.addAttribute("BaseName", banner.getBaseName().GetString());
        writer.addAttribute("Link", banner.getLink().GetString());
        // Every slot is written for every banner, including unavailable ones, which are marked
        // with "Available" set to "No" instead of being left out.
        for (int slot : order) {
            writer.startElement("BannerScreenElement");
            writer.addNarrowAttribute("Screen", bannerScreenName(slot));
            writer.addNarrowAttribute("Available", banner.isScreenAvailable(slot) ? "Yes" : "No");
            writer.addNarrowAttribute("Format", banner.isJpeg(slot) ? "Jpeg" : "Bmp");
            writer.endElement("BannerScreenElement");
        }
        writer.endElement("BannerElement");
    }
    writer.endElement("Banners");
}

}  // namespace

void writeContentXml(XmlWriter& writer, const Folder& entry)
{
    writer.startElement("Content");
    const std::shared_ptr<FileList>& tree = entry.getContentTree();
    // The tree is reached through a shared pointer, so sorting works although the entry is const,
    // and the new order remains in the model afterwards. Code that holds child indexes into this
    // tree must not keep them across a write.
    tree->sort();
    for (int i = 0; i < tree->getChildCount(); ++i)
        writeEntryXml(writer, *tree->getChild(i));
    writer.endElement("Content");
}

void writeRequiredRedistsXml(XmlWriter& writer, const Folder& entry)
{
    if (entry.getRequiredRedistCount() == 0)
        return;
    writer.startElement("RequiresRedist");
    for (int i = 0; i < entry.getRequiredRedistCount(); ++i)
        textElement(writer, "Redist", entry.getRequiredRedist(i));
    writer.endElement("RequiresRedist");
}

void writeFeatureXml(XmlWriter& writer, const Feature& feature, const Feature* extraData, bool shortForm)
{
    // Tested before anything is started, so a pruned feature leaves no empty element behind, and
    // its sub-features are not visited.
    if (leftOut(feature, extraData, shortForm))
        return;
    writer.startElement("Feature");
    writeFeatureAttributes(writer, feature, nullptr, false);
    writer.startElement("SubFeatures");
    // The same `extraData` pointer is passed all the way down, since each level has to recognise
    // the direct children of that node. "SubFeatures" is written even when the feature has none.
    for (int i = 0; i < feature.getSubFeatureCount(); ++i)
        writeFeatureXml(writer, *feature.getSubFeature(i), extraData, shortForm);
    writer.endElement("SubFeatures");
    if (feature.getComponentFeatureCount() > 0) {
        writer.startElement("ComponentFeatures");
        for (int i = 0; i < feature.getComponentFeatureCount(); ++i)
            textElement(writer, "ComponentFeature", feature.getComponentFeature(i));
        writer.endElement("ComponentFeatures");
    }
    // Required redistributables sit outside this condition, so the short form still names them
    // although it omits the files and other components.
    if (!shortForm)
        writeFeatureComponents(writer, feature);
    writeRequiredRedistsXml(writer, feature);
    writer.endElement("Feature");
}

void writeCustomActionXml(XmlWriter& writer, const CustomAction& action, bool shortForm)
{
    writer.startElement("CustomAction");
    writeCustomActionAttributes(writer, action);
    // As with features, the short form keeps the action's attributes and its required
    // redistributables but not its files.
    if (!shortForm)
        writeContentXml(writer, action);
    writeRequiredRedistsXml(writer, action);
    writer.endElement("CustomAction");
}

void writeLanguageTemplateXml(XmlWriter& writer, const LanguageTemplate& languageTemplate)
{
    writer.startElement("LanguageTemplate");
    writer.addAttribute("feature", languageTemplate.getFeature().GetString());
    writer.addAttribute("pattern", languageTemplate.getPattern().GetString());
    // Every mode other than INI_GEN_NONE is written as "LikeTarven", so adding a further mode
    // needs a change here to stay distinguishable in the document.
    writer.addNarrowAttribute("inigen", languageTemplate.getIniGen() == INI_GEN_NONE ? "None" : "LikeTarven");
    writer.addNarrowAttribute("ismain", languageTemplate.isMain() ? "Yes" : "No");
    writer.addAttribute("installMode", installModeName(languageTemplate.getInstallMode()).GetString());
    // An empty script is expressed by a missing attribute, not by an empty one; the uninstall
    // script below follows the same rule.
    if (!languageTemplate.getInstallScript().IsEmpty())
        writer.addAttribute("instscript", languageTemplate.getInstallScript().GetString());
    if (!languageTemplate.getUninstallScript().IsEmpty())
        writer.addAttribute("uninstscript", languageTemplate.getUninstallScript().GetString());
    writer.endElement("LanguageTemplate");
}

void writeInstallerVariablesXml(XmlWriter& writer, const VariableTable& variables)
{
    // Lists the platform and per-user pairs that are looked up, and the order in which their
    // values are written. A value stored under a pair that is not listed does not reach the
    // document. PLATFORM_WINDOWS stands twice because it is queried once with the per-user flag
    // off and once with it on.
    static const std::pair<PlatformId, bool> keys[] = {{0, false},
                                                       {1, false},
                                                       {2, false},
                                                       {3, false},
                                                       {4, false},
                                                       {5, false},
                                                       {6, false},
                                                       {7, false},
                                                       {8, false},
                                                       {PLATFORM_CONTROLLERS, false},
                                                       {PLATFORM_WINDOWS, false},
                                                       {PLATFORM_WINDOWS, true},
                                                       {PLATFORM_ALL, false}};
    writer.startElement("InstallerVariables");
    for (int i = 0; i < variables.count(); ++i) {
        const InstallerVariable& variable = *variables.at(i);
        writer.startElement("InstallerVariable");
        writer.addAttribute("name", variable.getName().GetString());
        writer.addNarrowAttribute("persistent", variable.isPersistent() ? "yes" : "no");
        for (const auto& [platform, perUser] : keys) {
            CString value = variable.getValue(platform, perUser);
            // Unset and empty values look the same here and give no "Definition". A variable
            // without any value still gets its element, with its name and persistence.
            if (value.IsEmpty())
                continue;
            writer.startElement("Definition");
            writer.addAttribute("platform", platformName(platform, false).GetString());
            // Both Windows entries share one platform name, so this attribute is all that
            // separates them. A variable with both values gets two "Definition" elements for that
            // platform, and only the second carries user="current".
            if (perUser)
                writer.addNarrowAttribute("user", "current");
            writer.writeText(value.GetString());
            writer.endElement("Definition");
        }
        writer.endElement("InstallerVariable");
    }
    writer.endElement("InstallerVariables");
}

void WriteInstallDataXml(const InstallData& project, std::vector<BYTE>& bytes, bool shortForm)
{
    MemoryStream stream(bytes, false);
    XmlWriter writer(stream, true);
    writer.startElement("data");
    textElement(writer, "Version", u"3");
    // Platforms here, and banners and build configurations at the end, depend on the same project
    // switch, so a document has either all three sections or none of them.
    if (project.writesBuildSections())
        writePlatforms(writer, project);
    writeIncludes(writer, project);
    writeProjectVariables(writer, project.getProperties());
    writeInstallerVariablesXml(writer, project);
    writer.startElement("Features");
    // The shared pointer is held in a local variable so that the raw pointer handed to
    // writeFeatureXml stays valid through both calls.
    std::shared_ptr<Feature> extraData = project.getExtraDataRoot();
    if (std::shared_ptr<Feature> features = project.getFeatureRoot())
        writeFeatureXml(writer, *features, extraData.get(), shortForm);
    // The node is passed both as the feature and as the tree to prune, which lets the full form
    // drop it as a whole. It is written after the main feature root, inside the same "Features"
    // element.
    if (extraData)
        writeFeatureXml(writer, *extraData, extraData.get(), shortForm);
    writer.endElement("Features");
    writer.startElement("LanguageTemplates");
    for (int i = 0; i < project.getLanguageTemplateCount(); ++i)
        writeLanguageTemplateXml(writer, *project.getLanguageTemplate(i));
    writer.endElement("LanguageTemplates");
    writer.startElement("CustomActions");
    for (int i = 0; i < project.getCustomActionCount(); ++i)
        writeCustomActionXml(writer, *project.getCustomAction(i), shortForm);
    writer.endElement("CustomActions");
    // The sequence is optional and is left out when empty, unlike the surrounding list elements,
    // which are written even without entries.
    if (!project.getCustomActionsSequence().IsEmpty())
        textElement(writer, "CustomActionsSequence", project.getCustomActionsSequence());
    writer.startElement("CustomPages");
    for (int i = 0; i < project.getCustomPageCount(); ++i)
        writeCustomPage(writer, *project.getCustomPage(i));
    writer.endElement("CustomPages");
    if (!project.getCustomPagesSequence().IsEmpty())
        textElement(writer, "CustomPagesSequence", project.getCustomPagesSequence());
    if (project.writesBuildSections()) {
        writeBanners(writer, project, shortForm);
        writer.startElement("BuildConfigurations");
        for (int i = 0; i < project.getBuildConfigurationCount(); ++i) {
            writer.startElement("BuildConfiguration");
            writeBuildConfiguration(writer, *project.getBuildConfiguration(i));
            writer.endElement("BuildConfiguration");
        }
        writer.endElement("BuildConfigurations");
    }
    writer.endElement("data");
}
