// A project model as text, one line per field, read through the model's own accessors and never
// through the XML writer: a document written and read back must give the text of the model it was
// written from. Comparing two writings instead misses a field that the writer leaves out and the
// reader fills with a default of its own, since both models then write the same bytes.
// The text holds what "data.xml" carries in the form asked for: the short form has no feature
// components, no content of custom actions and no banner sources; the full form leaves out the
// "ExtraData" sub-features without sub-features of their own, as the writer does. A package's
// download address is no part of the file. Content trees are given in their current order: take
// the text after the model was written, which sorts them.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Utf8.h"
#include "source/kx/core/model/components/IisAppPool.h"
#include "source/kx/core/model/components/IisApplication.h"
#include "source/kx/core/model/components/IisWebSite.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/core/model/project/BannerElement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/model/project/SupportedPlatform.h"
#include "source/kx/core/model/properties/PropertySetIterator.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/registry/RegistryValue.h"
#include "source/kx/core/model/variables/InstallerVariable.h"

namespace project_model_text {

// Collects the text. The calls return the object itself so that they can be chained, and a field
// goes to the line opened last. A function must therefore add the fields of an item before it
// opens lines for the item's children.
class Lines {
public:
    // One line "<indent><name>" followed by " <field>=<value>" for each field added to it.
    Lines& line(int depth, const char* name)
    {
        // The line break comes first, not last, which leaves the line open for fields added later,
        // even by another function. Depth 2 with "key" appends a line break, four blanks and
        // "key"; the whole text thus starts with a line break.
        text_ += '\n' + std::string(static_cast<size_t>(depth) * 2, ' ') + name;
        return *this;
    }
    Lines& field(const char* name, const CString& value)
    {
        // The quotes keep an empty string visible as name="" and show blanks at the ends of a
        // value.
        text_ += std::string(" ") + name + "=\"" + platform::utf16ToUtf8Lossy(value.str()) + '"';
        return *this;
    }
    Lines& field(const char* name, long long value)
    {
        text_ += std::string(" ") + name + '=' + std::to_string(value);
        return *this;
    }
    Lines& field(const char* name, unsigned long long value)
    {
        text_ += std::string(" ") + name + '=' + std::to_string(value);
        return *this;
    }
    // Takes the other number types, such as int, bool or a 32-bit mask, for which the two 64-bit
    // overloads alone would be ambiguous. The casts give an exact match with one of those
    // overloads, and a plain function is preferred to a template, so the call does not come back
    // here.
    template <typename Number>
    Lines& field(const char* name, Number value)
    {
        // Picks the overload by signedness: a 32-bit -1 stays -1, while an unsigned 0xFFFFFFFF
        // gives 4294967295. A bool counts as unsigned and gives 0 or 1.
        if constexpr (std::is_signed_v<Number>)
            return field(name, static_cast<long long>(value));
        else
            return field(name, static_cast<unsigned long long>(value));
    }
    // The reference is valid only as long as this object lives.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Writes one line per entry in the order of the iterator, so two sets that hold the same entries
// in a different order would give different texts.
inline void properties(Lines& out, int depth, const PropertySet& set)
{
    PropertySetIterator entries(set);
    // The iterator has to be advanced before the first entry is read, hence next() in the
    // condition.
    while (entries.next())
        out.line(depth, "property").field("id", static_cast<int>(entries.getId())).field("text", entries.getText());
}

// Opens no line of its own: the caller has to open one first, and these fields are added to it.
// Features and custom actions share it, so a field added here appears in the text of both.
inline void payloadEntry(Lines& out, const PayloadEntry& entry)
{
    out.field("name", entry.getName())
            .field("prompt", entry.getPrompt())
            .field("platforms", entry.getPlatformMask())
            .field("full", entry.isFullInstall())
            .field("space", entry.getRequiredSpace())
            .field("compressed", entry.getCompressedSize())
            .field("digest", entry.getDigest())
            .field("time", entry.getTimestamp().getSeconds())
            .field("version", entry.getVersion());
}

// Walks the tree depth first, a folder before its children, which are indented one step further.
// The fields of an entry must be complete before the loop at the end, as the first child opens a
// new line.
inline void contentEntry(Lines& out, int depth, const FileEntryBase& entry)
{
    out.line(depth, entry.isFile() ? "file" : "folder").field("name", entry.getName()).field("flags", entry.getFlags());
    if (entry.isFile()) {
        // The cast relies on isFile(), which separates FileComponent from FileList; the return
        // keeps a file from reaching the cast to FileList below.
        out.field("source", static_cast<const FileComponent&>(entry).getOrigPath());
        return;
    }
    // A null result means that the folder has no link attributes; its line then ends after the
    // flags.
    if (const DynamicFolderAttributes* link = static_cast<const FileList&>(entry).findAttributes()) {
        out.field("linkSource", link->sourceFolder)
                .field("subFolders", link->includeSubFolders)
                .field("selfRegister", link->selfRegister)
                .field("allFiles", link->includeAllFiles);
        // The filters are given only if not all files are included. Two folders that both include
        // all files and differ just in their filters give the same text.
        if (!link->includeAllFiles)
            out.field("include", link->filterInclude).field("exclude", link->filterExclude);
    }
    for (int i = 0; i < entry.getChildCount(); ++i)
        contentEntry(out, depth + 1, *entry.getChild(i));
}

// The "content" line is written even when there is no tree, so a missing tree and an empty one
// read the same. The root of the tree gets no line; its children start one step below "content".
inline void content(Lines& out, int depth, const Folder& folder)
{
    out.line(depth, "content");
    if (const auto& tree = folder.getContentTree())
        for (int i = 0; i < tree->getChildCount(); ++i)
            contentEntry(out, depth + 1, *tree->getChild(i));
}

// Used for features and custom actions in both forms, unlike the content trees, which belong to
// the full form.
inline void redists(Lines& out, int depth, const Folder& folder)
{
    for (int i = 0; i < folder.getRequiredRedistCount(); ++i)
        out.line(depth, "redist").field("name", folder.getRequiredRedist(i));
}

// Handles both node types, since a key's default value and its children come back through here. A
// value ends the recursion; a key goes on to its children.
inline void registryNode(Lines& out, int depth, const RegistryNode& node)
{
    // Decides which of the two casts is valid, so it has to come before either of them.
    if (node.isValue()) {
        const auto& value = static_cast<const RegistryValue&>(node);
        out.line(depth, "value")
                .field("name", value.getName())
                .field("format", static_cast<int>(value.getFormat()))
                .field("data", value.getData());
        return;
    }
    const auto& key = static_cast<const RegistryKey&>(node);
    out.line(depth, "key").field("name", key.getName()).field("flags", static_cast<int>(key.getFlags()));
    // The default value has an accessor of its own and may be missing. It is written ahead of the
    // children at the same depth as they are.
    if (const auto& value = key.getDefaultValue())
        registryNode(out, depth + 1, *value);
    for (int i = 0; i < key.childCount(); ++i)
        registryNode(out, depth + 1, *key.childAt(i));
}

inline void registry(Lines& out, int depth, const RegistryRoot& root)
{
    // Missing hives are skipped without a line. The index is written for those present, so that
    // the same key under another hive changes the text.
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive)
        if (const auto key = root.getHive(hive)) {
            out.line(depth, "hive").field("index", hive);
            registryNode(out, depth + 1, *key);
        }
}

// Writes the pools first, then the sites with their applications one step deeper. An application
// names its pool through its own "pool" field and is not checked against the pools listed above
// it.
inline void iis(Lines& out, int depth, const IisSettings& settings)
{
    for (int i = 0; i < settings.getAppPoolCount(); ++i) {
        const IisAppPool& pool = *settings.getAppPool(i);
        out.line(depth, "appPool")
                .field("name", pool.getName())
                .field("dotnet", pool.getDotNetVersion())
                .field("queue", pool.getQueueLength())
                .field("managed", pool.getManagedMode())
                .field("enable32", pool.getEnable32())
                .field("identity", pool.getIdentity())
                .field("idle", pool.getIdleTimeout())
                .field("processes", pool.getMaxProcesses());
    }
    for (int i = 0; i < settings.getWebSiteCount(); ++i) {
        const IisWebSite& site = *settings.getWebSite(i);
        out.line(depth, "webSite")
                .field("name", site.getName())
                .field("port", site.getPort())
                .field("number", site.getSiteNumber());
        for (int a = 0; a < site.getApplicationCount(); ++a) {
            const IisApplication& application = *site.getApplication(a);
            out.line(depth + 1, "application")
                    .field("name", application.getName())
                    .field("source", application.getSourcePath())
                    .field("pool", application.getAppPool());
        }
    }
}

// Writes what a feature installs, and is called for the full form alone. The groups come in a
// fixed order at one depth, and groups without items leave no line, apart from "content".
inline void components(Lines& out, int depth, const Feature& feature)
{
    content(out, depth, feature);
    for (int i = 0; i < feature.getShortcutCount(); ++i) {
        const Shortcut& shortcut = *feature.getShortcut(i);
        out.line(depth, "shortcut")
                .field("name", shortcut.getName())
                .field("position", shortcut.getLinkPos())
                .field("target", shortcut.getLinkedTo())
                .field("folder", shortcut.getFolderName())
                .field("icon", shortcut.getIconPath())
                .field("iconIndex", shortcut.getIconIndex());
    }
    for (int i = 0; i < feature.countEnvironmentVariables(); ++i) {
        const EnvironmentVariable& variable = *feature.getEnvironmentVariable(i);
        out.line(depth, "environment")
                .field("name", variable.getName())
                .field("value", variable.getValue())
                .field("type", variable.getType())
                .field("addMode", variable.getAddMode())
                .field("placement", variable.getPlacement())
                .field("replaceInUpgrade", variable.getRepInUpgrade())
                .field("wasPresent", variable.getWasPresent())
                .field("removeTrailingSlash", variable.getRemoveTrailingSlash());
    }
    for (int i = 0; i < feature.getFileAssociationCount(); ++i) {
        const FileAssociation& association = *feature.getFileAssociation(i);
        out.line(depth, "association")
                .field("progId", association.getProgId())
                .field("description", association.getDescription())
                .field("icon", association.getIconPath())
                .field("iconIndex", association.getIconIndex());
        // Extensions are one step below their association and their actions two steps, so the
        // indentation tells which extension a verb belongs to when an association has several.
        for (int e = 0; e < association.getExtensionCount(); ++e) {
            const FileExtension& extension = *association.getExtension(e);
            out.line(depth + 1, "extension")
                    .field("name", extension.getName())
                    .field("command", extension.getExtensionCommand())
                    .field("reset", extension.getExpAssReset());
            // The actions appear in the order in which their container yields them.
            for (const auto& [verb, command] : extension.getActions())
                out.line(depth + 2, "action").field("verb", verb).field("arguments", command);
        }
    }
    registry(out, depth, *feature.getRegistry());
    for (int i = 0; i < feature.getScriptCount(); ++i) {
        const FeatureScript& script = *feature.getScript(i);
        out.line(depth, "script")
                .field("name", script.getName())
                .field("script", script.getScript())
                .field("time", script.getExecutionTime());
    }
    iis(out, depth, feature.getIisSettings());
}

// The full form's rule for the "ExtraData" node and its direct sub-features.
inline bool leftOut(const Feature& feature, const Feature* extraData, bool shortForm)
{
    // In the short form, or in a project without an "ExtraData" node, nothing is left out. Past
    // this point extraData is not null, which the comparisons below rely on.
    if (shortForm || extraData == nullptr)
        return false;
    // The node itself stays if at least one direct sub-feature has sub-features of its own. With
    // children A (none) and B (two), the node and B are written and A is dropped; with A alone, or
    // with no children at all, the node goes as well.
    if (&feature == extraData) {
        for (int i = 0; i < feature.getSubFeatureCount(); ++i)
            if (feature.getSubFeature(i)->getSubFeatureCount() > 0)
                return false;
        return true;
    }
    // Compares the objects themselves, not names. Features deeper in "ExtraData" and those of the
    // main tree have another parent and are kept, and so is a root without a parent.
    return feature.getParent().get() == extraData && feature.getSubFeatureCount() == 0;
}

// Writes a feature and, by recursion, its sub-features, passing extraData and shortForm down
// unchanged so that the same rule applies at every depth.
inline void feature(Lines& out, int depth, const Feature& node, const Feature* extraData, bool shortForm)
{
    // Returning here skips the whole subtree, but nothing else is lost: a feature left out has
    // either no sub-features or just ones that would be left out themselves.
    if (leftOut(node, extraData, shortForm))
        return;
    // The line is opened before payloadEntry, which adds to the current line, and the fields below
    // join it too. Component features, contents and sub-features must follow after that, as they
    // open lines of their own.
    out.line(depth, "feature");
    payloadEntry(out, node);
    out.field("description", node.getDescription())
            .field("preselection", node.getPreselection())
            .field("display", node.getDisplayMode())
            .field("admin", node.isInstallAsAdmin())
            .field("locale", node.getLocaleId())
            .field("files", node.getTotalFiles())
            .field("equivalentSpace", node.getEquivalentRequiredSpace())
            .field("skippable", node.isSkippable())
            .field("storeTimes", node.getStoreFileTimes())
            .field("failed", node.isFailed());
    for (int i = 0; i < node.getComponentFeatureCount(); ++i)
        out.line(depth + 1, "componentFeature").field("name", node.getComponentFeature(i));
    if (!shortForm)
        components(out, depth + 1, node);
    redists(out, depth + 1, node);
    for (int i = 0; i < node.getSubFeatureCount(); ++i)
        feature(out, depth + 1, *node.getSubFeature(i), extraData, shortForm);
}

// Writes the fields that layout components have in common, then those of the particular kind on
// the same line. Containers recurse into their children.
inline void layout(Lines& out, int depth, const LayoutComponent& component)
{
    out.line(depth, "component")
            .field("kind", static_cast<int>(component.getKind()))
            .field("id", component.getId())
            .field("top", component.getMarginTop())
            .field("left", component.getMarginLeft())
            .field("bottom", component.getMarginBottom())
            .field("right", component.getMarginRight());
    // The kind decides which cast is valid. A kind without a case here would show just the common
    // fields, so a new kind with data of its own needs a case for that data to be compared.
    switch (component.getKind()) {
    case LayoutComponentKind::TextView:
        out.field("text", static_cast<const TextView&>(component).getText());
        break;
    case LayoutComponentKind::EditBox: {
        const auto& edit = static_cast<const EditBox&>(component);
        out.field("text", edit.getText()).field("variable", edit.getVariable()).field("path", edit.isAPath());
        break;
    }
    case LayoutComponentKind::LinearLayout: {
        const auto& linear = static_cast<const LinearLayout&>(component);
        // Has to come before the loop, because the first child opens a new line and the field
        // would end up on the last child's line.
        out.field("vertical", linear.isVertical());
        for (int i = 0; i < linear.getChildCount(); ++i)
            layout(out, depth + 1, *linear.getChild(i));
        break;
    }
    }
}

// Asks each variable for its value under a fixed list of platform and user pairs, as the values
// are looked up by key here and not enumerated.
inline void installerVariables(Lines& out, const InstallData& project)
{
    // The 13 pairs are the platforms 0 to 8, the group of controllers, Windows twice, once per
    // user, and the group of all platforms. A value stored under a pair that is not listed does
    // not get into the text, so a new platform needs an entry here.
    static const std::pair<PlatformId, bool> keys[] = {
            {0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false},
            {8, false}, {PLATFORM_CONTROLLERS, false}, {PLATFORM_WINDOWS, false}, {PLATFORM_WINDOWS, true},
            {PLATFORM_ALL, false}};
    for (int i = 0; i < project.count(); ++i) {
        const InstallerVariable& variable = *project.at(i);
        out.line(0, "installerVariable").field("name", variable.getName()).field("persistent", variable.isPersistent());
        // An empty value gives no line, so an undefined pair and one defined as an empty string
        // read the same.
        for (const auto& [platform, perUser] : keys)
            if (const CString value = variable.getValue(platform, perUser); !value.IsEmpty())
                out.line(1, "definition").field("platform", platform).field("user", perUser).field("value", value);
    }
}

inline void buildSections(Lines& out, const InstallData& project, bool shortForm)
{
    for (int i = 0; i < project.getPlatformCount(); ++i) {
        const SupportedPlatform& platform = *project.getPlatform(i);
        out.line(0, "platform").field("id", platform.getPlatformId());
        properties(out, 1, platform.getProperties());
        std::vector<CString> names, params;
        platform.getRequirementNames(names);
        platform.getRequirementParams(params);
        // The parameters are matched to the names by position and may be fewer: with three names
        // and two parameters, the third line gets param="". The bounds check keeps params[r] from
        // reading past the end.
        for (size_t r = 0; r < names.size(); ++r)
            out.line(1, "requirement").field("name", names[r]).field("param", r < params.size() ? params[r] : CString());
    }
    // Written even without banners, since the interval belongs to the project and not to a banner.
    out.line(0, "banners").field("interval", project.getBannerInterval());
    for (int i = 0; i < project.getBannerCount(); ++i) {
        const BannerElement& banner = *project.getBanner(i);
        out.line(1, "banner").field("base", banner.getBaseName()).field("link", banner.getLink());
        // Must stay ahead of the loop over the screens, so that the source lands on the banner's
        // line and not on that of its last screen.
        if (!shortForm)
            out.field("source", banner.getOrigPath());
        // Unavailable screens get a line as well, so a screen that changes its availability shows
        // up as a changed field, not as a missing line.
        for (int slot = 0; slot < BANNER_SCREEN_COUNT; ++slot)
            out.line(2, "screen")
                    .field("slot", slot)
                    .field("available", banner.isScreenAvailable(slot))
                    .field("jpeg", banner.isJpeg(slot));
    }
    for (int i = 0; i < project.getBuildConfigurationCount(); ++i) {
        const InstallerConfiguration& configuration = *project.getBuildConfiguration(i);
        out.line(0, "buildConfiguration")
                .field("name", configuration.name)
                .field("type", configuration.installerType)
                .field("installerPlatform", configuration.installerPlatform)
                .field("targets", configuration.targetPlatformMask)
                .field("installerName", configuration.overriddenInstallerName)
                .field("online", configuration.includeOnlineFeatures)
                .field("redists", configuration.redistInclusionMode);
    }
}

}  // namespace project_model_text

// Builds the whole text in a fixed order. Two texts can be compared only if both were made with
// the same shortForm value, since the forms leave out different parts.
inline std::string projectModelText(const InstallData& project, bool shortForm)
{
    using namespace project_model_text;
    Lines out;
    properties(out, 0, project.getProperties());
    installerVariables(out, project);
    // Fetched before the main tree is walked, because leftOut needs it there too. The shared
    // pointer is held until the function ends, which keeps the raw pointer passed down valid;
    // without an "ExtraData" node that pointer is null and nothing is left out.
    const std::shared_ptr<Feature> extraData = project.getExtraDataRoot();
    if (const std::shared_ptr<Feature> features = project.getFeatureRoot())
        feature(out, 0, *features, extraData.get(), shortForm);
    if (extraData)
        feature(out, 0, *extraData, extraData.get(), shortForm);
    for (int i = 0; i < project.getLanguageTemplateCount(); ++i) {
        const LanguageTemplate& language = *project.getLanguageTemplate(i);
        out.line(0, "languageTemplate")
                .field("feature", language.getFeature())
                .field("pattern", language.getPattern())
                .field("ini", language.getIniGen())
                .field("main", language.isMain())
                .field("mode", language.getInstallMode())
                .field("install", language.getInstallScript())
                .field("uninstall", language.getUninstallScript());
    }
    for (int i = 0; i < project.getCustomActionCount(); ++i) {
        const CustomAction& action = *project.getCustomAction(i);
        // Opened without fields, as payloadEntry adds the first ones, just as for a feature. The
        // content and redistributable lines follow once the action's own fields are complete.
        out.line(0, "customAction");
        payloadEntry(out, action);
        out.field("type", action.getActionType())
                .field("installer", action.getInstallerType())
                .field("stored", action.getStoreLocation())
                .field("mask", action.getExecutionMask())
                .field("command", action.getCommand())
                .field("param", action.getParam())
                .field("postInstall", action.getPostInstallMode())
                .field("postInstallText", action.getPostInstallText());
        if (!shortForm)
            content(out, 1, action);
        redists(out, 1, action);
    }
    // One field for the whole sequence, written apart from the actions themselves, so that a
    // changed sequence shows even when the list of actions is the same.
    out.line(0, "actionsSequence").field("text", project.getCustomActionsSequence());
    for (int i = 0; i < project.getCustomPageCount(); ++i) {
        const CustomPage& page = *project.getCustomPage(i);
        out.line(0, "customPage")
                .field("name", page.getName())
                .field("title", page.getTitle())
                .field("modes", page.getSupportedModes())
                .field("targets", page.getTargetPlatMask())
                .field("onActivation", page.getOnActivationScript())
                .field("onBack", page.getOnBackScript())
                .field("onNext", page.getOnNextScript());
        // A page may have no layout; its line then stands without component lines.
        if (const auto& root = page.getLayout())
            layout(out, 1, *root);
    }
    out.line(0, "pagesSequence").field("text", project.getCustomPagesSequence());
    // If the project does not write its build sections, platforms, banners and build
    // configurations are missing from the text, and differences in them go unnoticed by a
    // comparison.
    if (project.writesBuildSections())
        buildSections(out, project, shortForm);
    // Returned as a copy, which is needed because text() refers to a member of the local object.
    return out.text();
}
