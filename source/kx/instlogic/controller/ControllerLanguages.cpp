// The installer's languages: the current language and the language features it selects, the
// default language of the system, the "AdditionalLanguages" group and the translation files of
// the installer's own texts beside the program.
#include <algorithm>
#include <set>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/LocaleApi.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source_vk/vkutils/CultureTable.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The name ties three places together: the group is created, found and recognised in setLanguage
// by it.
const char16_t* const kAdditionalLanguages = u"AdditionalLanguages";
const char16_t* const kForcedTranslation = u"TARVEN_Installer-Force.lng";
const char16_t* const kTranslationPrefix = u"TARVEN_Installer-";
const char16_t* const kTranslationSuffix = u".lng";

// The name part between the prefix and ".lng" of a translation file name; false when the name
// has not that form (letters compared without regard to case).
bool translationCultureName(const CString& name, CString& culture)
{
    const CString prefix(kTranslationPrefix);
    const CString suffix(kTranslationSuffix);
    const int length = name.GetLength();
    // At least one character has to stand between the two parts. "TARVEN_Installer-de-DE.lng" has
    // 26 characters, 17 of them prefix and 4 suffix, which leaves the 5 of "de-DE".
    if (length <= prefix.GetLength() + suffix.GetLength())
        return false;
    if (name.Left(prefix.GetLength()).CompareNoCase(prefix) != 0 ||
        name.Right(suffix.GetLength()).CompareNoCase(suffix) != 0)
        return false;
    culture = name.Mid(prefix.GetLength(), length - prefix.GetLength() - suffix.GetLength());
    return true;
}

}  // namespace

CString InstallerController::getProgramPath() const
{
    // A path set for the run comes before the module's own path.
    return programPath_.IsEmpty() ? toBackslashes(AppFolders::instance().getModulePath()) : programPath_;
}

// An accepted licence is dropped once its feature is no longer selected, for example after a
// change of language. The installed licence may then take its place if it matches the current one.
void InstallerController::refreshAcceptedEula()
{
    if (acceptedEula_ && !isFeatureSelected(acceptedEula_))
        acceptedEula_.reset();
    if (!acceptedEula_)
        adoptInstalledEula();
}

// Switches the run to a language: features of the former language are deselected, then those of
// the new one are selected through the templates. An id of 0 leaves the language and the selection
// alone and only refreshes the accepted licence.
void InstallerController::setLanguage(std::uint16_t id, const CString& name)
{
    if (!installData_)
        DBGCHK("");
    if (id != 0) {
        // With no language set before, there is nothing of a former language to take away.
        if (languageId_ != 0) {
            // Additional languages the user chose stay, with the features they stand for.
            std::set<CString> kept;
            for (const auto& feature : selectedFeatures_) {
                const auto parent = feature->getParent();
                if (!parent || parent->getName() != kAdditionalLanguages)
                    continue;
                kept.insert(feature->getEntryPath());
                for (int i = 0; i < feature->getComponentFeatureCount(); ++i)
                    kept.insert(feature->getComponentFeature(i));
            }
            // So do the installed language features other than the installed language's own: the
            // user added them beside it, and the language set again over the installed features
            // (an update, a change) would take them away with nothing newer for them.
            const std::uint16_t installedLanguage = installedLog_ ? installedLog_->getLanguageId() : 0;
            // Without an installed log the installed language is 0, and without an index nothing
            // counts as installed, so neither case keeps a feature by mistake.
            const auto addedBeside = [&](const Feature& feature) {
                return installedIndex_ && feature.getLocaleId() != installedLanguage &&
                       installedIndex_->findInstalled(&feature) != nullptr;
            };
            // Gathered in a list first, so that selectedFeatures_ does not change while it is
            // being walked.
            std::vector<std::shared_ptr<Feature>> dropped;
            for (const auto& feature : selectedFeatures_) {
                if (feature->hasLocaleId() && kept.count(feature->getEntryPath()) == 0 && !addedBeside(*feature))
                    dropped.push_back(feature);
            }
            for (const auto& feature : dropped)
                deselectFeature(feature);
        }
        languageId_ = id;
        languageName_ = name;
        for (const auto& [feature, languageTemplate] : languageTemplates_) {
            // This mode takes the sub-features of each language; the others take only the one that
            // matches the new id, if there is one.
            if (languageTemplate->getInstallMode() == LANGUAGE_INSTALL_ALL) {
                for (int i = 0; i < feature->getSubFeatureCount(); ++i)
                    selectFeature(feature->getSubFeature(i));
            } else if (auto sub = feature->findSubFeatureByLocale(id)) {
                selectFeature(sub);
            }
        }
    }
    // Comes last because it depends on both the new language id and the new selection.
    refreshAcceptedEula();
}

// The list is emptied first, so a project without a language feature gives an empty list.
void InstallerController::getLanguageFeatures(std::vector<std::shared_ptr<Feature>>& features) const
{
    features.clear();
    const auto languageFeature = installData_ ? installData_->getLanguageFeature() : nullptr;
    if (!languageFeature)
        return;
    for (int i = 0; i < languageFeature->getSubFeatureCount(); ++i)
        features.push_back(languageFeature->getSubFeature(i));
    std::stable_sort(features.begin(), features.end(),
                     [](const auto& a, const auto& b) { return a->getName().Compare(b->getName()) < 0; });
}

// Goes from the closest match to the loosest: a custom language, the system's exact id, relatives
// of the same primary language, English, and at last the first language by name. Returns 0 only if
// no language is offered or that first one has no id.
std::uint16_t InstallerController::chooseDefaultLanguage() const
{
    std::vector<std::shared_ptr<Feature>> features;
    getLanguageFeatures(features);
    if (features.empty())
        return 0;
    std::set<std::uint16_t> offered;
    for (const auto& feature : features)
        offered.insert(feature->getLocaleId());
    if (offered.count(CUSTOM_LANGUAGE_ID) != 0)
        return CUSTOM_LANGUAGE_ID;
    // Two system ids are exchanged for another sublanguage of the same primary language: 0x040A
    // and 0x0C0A share 0x0A, 0x0C1A and 0x081A share 0x1A.
    std::uint16_t system = GetSystemDefaultLangID();
    if (system == 0x040A)
        system = 0x0C0A;
    else if (system == 0x0C1A)
        system = 0x081A;
    if (offered.count(system) != 0)
        return system;
    // The low ten bits of a language id are the primary language, the upper six the sublanguage.
    // For 0x0C07 the primary is 0x07 and the first sublanguage is 0x0407, which is tried next.
    const std::uint16_t primary = system & 0x3FF;
    const auto firstSublanguage = static_cast<std::uint16_t>(primary | 0x400);
    if ((system >> 10) != 1 && offered.count(firstSublanguage) != 0)
        return firstSublanguage;
    // Then the bare primary id, 0x0007 in that example. Below 0x400 the system id is itself the
    // primary id and has been tried already.
    if (system >= 0x400 && offered.count(primary) != 0)
        return primary;
    // The set is ordered, so among several relatives the lowest id wins, whatever order the
    // project lists them in.
    for (const std::uint16_t id : offered) {  // ascending
        if ((id & 0x3FF) == primary)
            return id;
    }
    // 1033 is 0x0409, English (United States).
    if (offered.count(1033) != 0)
        return 1033;
    return features.front()->getLocaleId();
}

std::shared_ptr<Feature> InstallerController::findAdditionalLanguagesFeature() const
{
    const auto root = installData_ ? installData_->getFeatureRoot() : nullptr;
    return root ? root->findSubFeature(kAdditionalLanguages) : nullptr;
}

// Nodes are compared by identity, not by name; null means that the feature has no template.
std::shared_ptr<LanguageTemplate>
InstallerController::findLanguageTemplate(const std::shared_ptr<Feature>& feature) const
{
    for (const auto& [node, languageTemplate] : languageTemplates_) {
        if (node == feature)
            return languageTemplate;
    }
    return nullptr;
}

// Templates whose feature is not in the project are left out, so the nodes in the index are not
// null.
void InstallerController::buildLanguageTemplateIndex()
{
    languageTemplates_.clear();
    if (!installData_)
        return;
    for (int i = 0; i < installData_->getLanguageTemplateCount(); ++i) {
        const auto& languageTemplate = installData_->getLanguageTemplate(i);
        if (auto node = installData_->findNode(CString(u"Feature/") + languageTemplate->getFeature()))
            languageTemplates_.emplace_back(node, languageTemplate);
    }
}

// Offers the languages of the "user selects others" groups as one list. Each entry stands for one
// language and names, as component features, that language's sub-feature in each group that has
// it. For groups with 0x0407 and 0x0409, the list gets two entries.
void InstallerController::buildAdditionalLanguages()
{
    std::set<std::uint16_t> ids;
    std::vector<std::shared_ptr<Feature>> groups;
    for (const auto& [feature, languageTemplate] : languageTemplates_) {
        if (languageTemplate->getInstallMode() != LANGUAGE_INSTALL_USER_SELECTS_OTHERS)
            continue;
        groups.push_back(feature);
        for (int i = 0; i < feature->getSubFeatureCount(); ++i) {
            const std::uint16_t id = feature->getSubFeature(i)->getLocaleId();
            if (id != 0 && id != CUSTOM_LANGUAGE_ID)
                ids.insert(id);
        }
    }
    // With a single language there is nothing to add to the main one, so no group is made.
    if (ids.size() < 2)
        return;
    auto additional = findAdditionalLanguagesFeature();
    if (!additional) {
        additional = Feature::create(kAdditionalLanguages);
        additional->setDescription(u"Additional Languages");
        installData_->getFeatureRoot()->addSubFeature(additional);
        // The item is added once the feature hangs in the tree, because its entry path is made up
        // of its parents' names as well.
        itemMap_->addItem(*additional, ITEM_ARCHIVE_ENTRY, additional->getEntryPath(), 0);
    }
    for (const std::uint16_t id : ids) {
        auto language = additional->findSubFeatureByLocale(id);
        if (!language) {
            const int row = FindCultureByLcid(id);
            // A language the culture table does not know has no name to show and is left out.
            if (row < 0)
                continue;
            language = Feature::create(getCultureEntry(static_cast<unsigned>(row))->languageName);
            language->setLocaleId(id);
            if (!additional->addSubFeature(language))
                continue;
            itemMap_->addItem(*language, ITEM_ARCHIVE_ENTRY, language->getEntryPath(), 0);
        }
        // The list is built anew, so entries already there are not doubled. setLanguage uses these
        // paths to keep the features of an additional language the user chose.
        language->clearComponentFeatures();
        for (const auto& group : groups) {
            if (auto sub = group->findSubFeatureByLocale(id))
                language->addComponentFeature(sub->getEntryPath());
        }
    }
}

void InstallerController::restoreInstalledLanguage()
{
    restoreLanguageOf(*installedLog_);
}

// A language that was installed but is not offered by the project gets a feature of its own first,
// so that it can be chosen. The language is set even when that feature could not be added.
void InstallerController::restoreLanguageOf(const InstalledLog& log)
{
    const std::uint16_t installed = log.getLanguageId();
    const auto languageFeature = installData_ ? installData_->getLanguageFeature() : nullptr;
    if (installed == 0 || !languageFeature)
        return;
    const auto found = languageFeature->findSubFeatureByLocale(installed);
    if (!found) {
        auto added = Feature::create(log.getLanguageName());
        added->setLocaleId(installed);
        if (!languageFeature->addSubFeature(added))
            LogPrintf(u"Installed language %u: no feature could be added for it", static_cast<unsigned>(installed));
    }
    setLanguage(installed, log.getLanguageName());
}

// Takes the language from the log before the full state is loaded. The flag keeps
// loadInstalledState from setting it a second time, which would undo a choice made in between. A
// local log is used, so installedLog_ is not touched.
void InstallerController::takeInstalledLanguage()
{
    if (installedLanguageTaken_ || installedStateLoaded_ || !installData_)
        return;
    InstalledLog log;
    if (!readInstalledLog(halOut_, log) || log.getFeatureCount() == 0)
        return;
    const CString& name = log.getProgramName();
    if (!name.IsEmpty() && name.Compare(installData_->getProperties().getProgramName()) != 0)
        return;  // another program's installation: its language is none of this run's business
    restoreLanguageOf(log);
    installedLanguageTaken_ = true;
}

void InstallerController::scanTranslationFiles()
{
    const platform::HostFolderAccess ownFiles;  // the translations lie beside the program
    const CString folder = getFolderPath(getProgramPath());
    std::shared_ptr<HalFindEnumerator> entries;
    if (!halIn_->findFirst(folder, entries) || !entries)
        return;
    // findFirst already stands on the first entry, so the loop moves on only at its end.
    do {
        if (entries->isDirectory())
            continue;
        CString name;
        entries->getName(name);
        if (getExtension(name).CompareNoCase(u"lng") != 0)
            continue;
        // This name also fits the general pattern, with "Force" as its culture, so it has to be
        // tested first. It is loaded at once, as it applies to whatever language is chosen.
        if (name.CompareNoCase(kForcedTranslation) == 0) {
            forcedTranslation_ = true;
            if (!loadXlateTable(joinPath(folder, name)))
                LogPrintf(u"Translation %s gave no text", name.GetString());
            continue;
        }
        CString culture;
        std::uint32_t lcid = 0;
        // Cut to 16 bits because applyTranslationFile looks the languages up by their 16-bit id.
        if (translationCultureName(name, culture) && GetLcidFromCultureName(culture, lcid))
            translationLcids_.insert(static_cast<std::uint16_t>(lcid));
    } while (entries->next());
}

// Returns false only when there is no file for the language; the forced translation comes before
// the language's own.
bool InstallerController::applyTranslationFile(std::uint16_t languageId)
{
    CString name;
    if (forcedTranslation_) {
        name = kForcedTranslation;
    } else {
        CString culture;
        if (translationLcids_.count(languageId) == 0 || !GetCultureNameFromLcid(languageId, culture))
            return false;
        // The file name is put together again from the culture's name, as the scan kept only the
        // ids.
        name = CString(kTranslationPrefix) + culture + kTranslationSuffix;
    }
    // The file was chosen: the answer stays true when it then gives no text.
    const platform::HostFolderAccess ownFiles;
    if (!loadXlateTable(joinPath(getFolderPath(getProgramPath()), name)))
        LogPrintf(u"Translation %s gave no text", name.GetString());
    return true;
}
