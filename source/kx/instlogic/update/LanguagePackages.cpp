/*
 * Matches language files to the project's language templates and turns each into a sub-feature
 * with a one-file package. A file taken by pattern gets its language from its name; a custom file
 * is picked by extension alone and goes to the feature of the main template. Both ways end in
 * takeLanguageFile, which fills the sub-feature and registers the file's path in the item map. The
 * project from FeatureServices is changed in place, and customLanguageFileName reads back what was
 * put there.
 */
#include "source/kx/instlogic/update/LanguagePackages.h"

#include <limits>
#include <memory>
#include <vector>

#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// A language template with the project feature it fills.
struct TemplateFeature {
    std::shared_ptr<LanguageTemplate> languageTemplate;
    std::shared_ptr<Feature> feature;
};

// The project's templates, in order, that name a feature the project has.
std::vector<TemplateFeature> languageTemplateFeatures(const InstallData& project)
{
    std::vector<TemplateFeature> table;
    for (int i = 0; i < project.getLanguageTemplateCount(); ++i) {
        const auto& languageTemplate = project.getLanguageTemplate(i);
        // Templates without a feature are dropped, so positions in the table need not agree with
        // the project's template indexes; addLanguagePackage therefore looks an entry up by its
        // template pointer.
        if (auto feature = project.findNode(u"Feature/" + languageTemplate->getFeature()))
            table.push_back({languageTemplate, std::move(feature)});
    }
    return table;
}

// The first template marked main, and the extension of its files ("." and the pattern's
// extension); false when there is none or its pattern has no extension.
bool findMainTemplate(const InstallData& project, TemplateFeature& main, CString& extension)
{
    for (const auto& entry : languageTemplateFeatures(project)) {
        if (!entry.languageTemplate->isMain())
            continue;
        const CString patternExtension = getExtension(entry.languageTemplate->getPattern());
        // The first main template decides: without an extension the search ends, and a later main
        // template is not tried.
        if (patternExtension.IsEmpty())
            return false;
        main = entry;
        extension = u"." + patternExtension;
        return true;
    }
    return false;
}

// The files (not the folders) directly in a folder of the input side, in enumeration order.
std::vector<CString> listFiles(HalInterface& hal, const CString& folder)
{
    std::vector<CString> files;
    bool isFolder = false;
    std::shared_ptr<HalFindEnumerator> listing;
    if (!hal.exists(folder, &isFolder) || !isFolder || !hal.findFirst(folder, listing) || !listing)
        return files;
    do {
        CString name;
        listing->getName(name);
        if (!listing->isDirectory() && name != u"." && name != u"..")
            files.push_back(joinPath(folder, name));
    } while (listing->next());
    return files;
}

// Makes the file the sub-feature's whole package: a copy, unchanged, into the template's folder.
void takeLanguageFile(const DeviceServices& device, FeatureServices& features, Feature& sub,
                      const LanguageTemplate& languageTemplate, const CString& path, bool besideProgram)
{
    const auto hal = device.getHalIn();
    // The template's pattern decides the place; when it gives none, the file goes under its own
    // name into the target folder.
    auto placed = sub.setSingleFile(languageTemplate.getPattern(), getFileName(path));
    if (!placed.first)
        placed = sub.setSingleFile(u"<TARGETDIR>/" + getFileName(path), getFileName(path));
    if (placed.second) {
        placed.second->setOrigPath(path);
        placed.second->setOrigBesideProgram(besideProgram);
    }
    std::uint64_t size = 0;
    if (!hal->getFileSize(path, size))
        LogPrintf(u"Language file %s: its size cannot be read", path.GetString());
    sub.setRequiredSpace(size);
    sub.setCompressedSize(size);
    sub.setDigest(computeFileDigest(hal, path));
    // The latest possible time: with equal versions but different digests, isFeatureChanged in its
    // default mode never finds a bulletin feature newer than this file, so a local language file
    // is not replaced on its timestamp.
    sub.setTimestamp(Timestamp(std::numeric_limits<std::int64_t>::max()));
    features.getItemMap().addItem(sub, ITEM_SINGLE_FILE, path, size);
}

// The first file anywhere in a content tree, depth first.
std::shared_ptr<FileEntryBase> firstFile(const std::shared_ptr<FileEntryBase>& node)
{
    if (!node || node->isFile())
        return node;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (auto file = firstFile(node->getChild(i)))
            return file;
    return nullptr;
}

}  // namespace

bool addLanguagePackage(const DeviceServices& device, FeatureServices& features, const CString& path,
                        bool besideProgram)
{
    const auto& project = *features.getInstallData();
    const auto table = languageTemplateFeatures(project);
    for (int i = 0; i < project.getLanguageTemplateCount(); ++i) {
        const auto& languageTemplate = project.getLanguageTemplate(i);
        std::uint16_t languageId = 0;
        if (!languageTemplate->matchFileName(path, languageId))
            continue;
        const TemplateFeature* entry = nullptr;
        for (const auto& candidate : table)
            if (candidate.languageTemplate == languageTemplate)
                entry = &candidate;
        // The first matching template decides; when its feature is absent the file is refused,
        // even if a later template would match too.
        if (entry == nullptr)
            return false;
        auto sub = entry->feature->findSubFeatureByLocale(languageId);
        if (!sub) {
            CString englishName;
            // The name is looked up before anything is created, so an unknown language leaves the
            // project unchanged.
            if (!getLanguageEnglishName(languageId, englishName))
                return false;
            sub = Feature::create(englishName);
            // isFeatureChanged lets a filled version replace an empty one, so the new language
            // starts with its parent's version.
            sub->setVersion(entry->feature->getVersion());
            sub->setLocaleId(languageId);
            if (!entry->feature->addSubFeature(sub))
                return false;
        }
        takeLanguageFile(device, features, *sub, *languageTemplate, path, besideProgram);
        return true;
    }
    return false;
}

// The folders beside the program hold its own files, read where it lies (the program's host folder
// when it runs from outside the device root).
void addLanguagePackagesIn(const DeviceServices& device, FeatureServices& features, const CString& folder)
{
    // Must live until the loop ends, as the files are listed and also read for size and digest
    // under it.
    const platform::HostFolderAccess ownFiles;
    for (const auto& path : listFiles(*device.getHalIn(), folder))
        addLanguagePackage(device, features, path, true);
}

void useCustomLanguageIn(const DeviceServices& device, FeatureServices& features, const CString& folder)
{
    TemplateFeature main;
    CString extension;
    if (!findMainTemplate(*features.getInstallData(), main, extension))
        return;
    const platform::HostFolderAccess ownFiles;
    CString chosen;
    // No break on a match: with a.lng and b.lng listed in that order, b.lng is taken. The
    // extension is compared without regard to case.
    for (const auto& path : listFiles(*device.getHalIn(), folder)) {
        const int dot = findExtensionPos(path);
        if (path.Mid(dot).CompareNoCase(extension) == 0)
            chosen = path;
    }
    if (chosen.IsEmpty())
        return;
    const CString title = getFileTitle(chosen);
    std::uint16_t languageId = CUSTOM_LANGUAGE_ID;
    // A title that is already a language of the feature keeps that language's id. Any other title
    // takes the one custom id, so a custom language of a different name is removed first; one of
    // the same name is reused.
    if (const auto named = main.feature->findSubFeature(title)) {
        languageId = named->getLocaleId();
    } else if (const auto custom = main.feature->findSubFeatureByLocale(CUSTOM_LANGUAGE_ID)) {
        if (custom->getName().CompareNoCase(title) != 0)
            main.feature->removeSubFeature(custom);
    }
    // After a removal this finds nothing, and a new sub-feature is made under the custom id.
    auto sub = main.feature->findSubFeatureByLocale(languageId);
    if (!sub) {
        sub = Feature::create(title);
        sub->setLocaleId(languageId);
        if (!main.feature->addSubFeature(sub))
            return;
    }
    takeLanguageFile(device, features, *sub, *main.languageTemplate, chosen, true);
}

CString customLanguageFileName(const InstallData& project, const CString& languageName)
{
    TemplateFeature main;
    CString extension;
    // The extension is set on success alone; without a usable main template the result is the bare
    // language name.
    if (findMainTemplate(project, main, extension)) {
        if (const auto custom = main.feature->findSubFeatureByLocale(CUSTOM_LANGUAGE_ID)) {
            if (const auto file = firstFile(custom->getContentTree()))
                return file->getName();
        }
    }
    return languageName + extension;
}
