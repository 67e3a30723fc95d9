/*
 * Builds and queries the in-memory project: a fixed node skeleton made by the constructor, and
 * lists that the add methods fill. The add methods drop null references, so the searches can use
 * each item without testing it. Language lookups chain together: templates are collected from the
 * project and its includes, one is chosen as main, and its feature is then sought in the node
 * tree. Platform records are created on demand and tied to this project's properties. Sequences
 * stay stored as text and are parsed at each request.
 */
#include "source/kx/core/model/project/InstallData.h"

#include "source/kx/core/model/project/SequenceText.h"
#include "zellibs/zelutils/fs/FileFunctions.h"

namespace {

// Searches in list order, so of several items with the same name the one added first is found.
template <class T> std::shared_ptr<T> findByName(const std::vector<std::shared_ptr<T>>& list, const CString& name)
{
    for (const std::shared_ptr<T>& item : list) {
        if (item->getName().CompareNoCase(name) == 0)
            return item;
    }
    return nullptr;
}

std::shared_ptr<Feature> makeNode(const std::shared_ptr<Feature>& parent, const WCHAR* name, int displayMode)
{
    std::shared_ptr<Feature> node = Feature::create(name);
    node->setDisplayMode(displayMode);
    parent->addSubFeature(node);
    return node;
}

}  // namespace

// The accessors find these nodes by name, so a name changed here must change there too.
InstallData::InstallData() : root_(Feature::create())
{
    root_->setDisplayMode(FEATURE_NOT_VISIBLE);
    makeNode(root_, u"Feature", FEATURE_NOT_VISIBLE);
    const std::shared_ptr<Feature> extraData = makeNode(root_, u"ExtraData", FEATURE_NOT_VISIBLE);
    makeNode(extraData, u"EULA", FEATURE_COLLAPSED);
    makeNode(extraData, u"Redist", FEATURE_COLLAPSED);
}

InstallData::~InstallData() = default;

int InstallData::copySettingsFrom(const InstallData& other)
{
    // Copying a project onto itself must stop here, because clear() below would empty the very
    // variables about to be copied.
    if (&other == this)
        return count();
    projectFilePath_ = other.projectFilePath_;
    bannerInterval_ = other.bannerInterval_;
    // Records are merged one by one, so platforms only this project has stay. The other project's
    // records are not shared, as they were made for its own properties.
    for (const std::shared_ptr<SupportedPlatform>& platform : other.platforms_)
        getOrCreatePlatform(platform->getPlatformId())->copyFrom(*platform);
    const PropertySet& source = other.getProperties();
    // The parent's entries go in first so that the source's own entries, written afterwards,
    // replace them where an id occurs in both.
    if (const PropertySet* parent = source.getParent()) {
        for (const auto& [id, text] : parent->entries())
            getProperties().setValue(id, text);
    }
    for (const auto& [id, text] : source.entries())
        getProperties().setValue(id, text);
    clear();
    // Each variable is cloned, so later changes to one project's variables do not reach the
    // other's.
    for (int i = 0; i < other.count(); ++i)
        add(other.at(i)->clone());
    return count();
}

std::shared_ptr<Feature> InstallData::getEulaNode() const
{
    const std::shared_ptr<Feature> extraData = getExtraDataRoot();
    return extraData ? extraData->findSubFeature(u"EULA") : nullptr;
}

std::shared_ptr<Feature> InstallData::findNode(const CString& path) const
{
    if (path.IsEmpty())
        return nullptr;
    std::shared_ptr<Feature> node = root_;
    int start = 0;
    // The bound includes the length itself so that a trailing "/" is noticed. For "Feature/" the
    // second round starts at 8, reads an empty piece and gives null, while for "Feature" the start
    // becomes 8, past the length of 7, and the node is returned.
    while (node && start <= path.GetLength()) {
        int end = path.Find(u'/', start);
        if (end < 0)
            end = path.GetLength();
        const CString piece = path.Mid(start, end - start);
        node = piece.IsEmpty() ? nullptr : node->findSubFeature(piece);
        start = end + 1;
    }
    return node;
}

void InstallData::addInclude(const std::shared_ptr<InstallData>& project)
{
    if (project)
        includes_.push_back(project);
}

void InstallData::addLanguageTemplate(const std::shared_ptr<LanguageTemplate>& languageTemplate)
{
    if (languageTemplate)
        languageTemplates_.push_back(languageTemplate);
}

std::vector<std::shared_ptr<LanguageTemplate>> InstallData::collectLanguageTemplates() const
{
    std::vector<std::shared_ptr<LanguageTemplate>> collected;
    const auto take = [&collected](const std::vector<std::shared_ptr<LanguageTemplate>>& templates) {
        for (const std::shared_ptr<LanguageTemplate>& candidate : templates) {
            bool known = false;
            // Comparing with everything kept so far also drops a repeated feature name within one
            // project, not just between projects.
            for (const std::shared_ptr<LanguageTemplate>& kept : collected)
                known = known || kept->getFeature().CompareNoCase(candidate->getFeature()) == 0;
            if (!known)
                collected.push_back(candidate);
        }
    };
    // Own templates are taken first, so they win over an include's template for the same feature.
    // Only the direct includes' own lists are read, not the includes of those projects.
    take(languageTemplates_);
    for (const std::shared_ptr<InstallData>& include : includes_)
        take(include->languageTemplates_);
    return collected;
}

std::shared_ptr<LanguageTemplate> InstallData::getMainLanguageTemplate() const
{
    const std::vector<std::shared_ptr<LanguageTemplate>> templates = collectLanguageTemplates();
    // Must come before front(), which is undefined on an empty vector.
    if (templates.empty())
        return nullptr;
    for (const std::shared_ptr<LanguageTemplate>& candidate : templates) {
        if (candidate->isMain())
            return candidate;
    }
    return templates.front();
}

std::shared_ptr<Feature> InstallData::getLanguageFeature() const
{
    const std::shared_ptr<LanguageTemplate> main = getMainLanguageTemplate();
    // The lower-case "feature" still finds the node "Feature", since names compare without regard
    // to case. A template with an empty feature name gives the path "feature/", and so no node.
    return main ? findNode(u"feature/" + main->getFeature()) : nullptr;
}

void InstallData::addCustomAction(const std::shared_ptr<CustomAction>& action)
{
    if (action)
        customActions_.push_back(action);
}

std::shared_ptr<CustomAction> InstallData::findCustomAction(const CString& name) const
{
    return findByName(customActions_, name);
}

void InstallData::addCustomPage(const std::shared_ptr<CustomPage>& page)
{
    if (page)
        customPages_.push_back(page);
}

std::shared_ptr<CustomPage> InstallData::findCustomPage(const CString& name) const
{
    return findByName(customPages_, name);
}

void InstallData::addBanner(const std::shared_ptr<BannerElement>& banner)
{
    if (banner)
        banners_.push_back(banner);
}

void InstallData::addBuildConfiguration(const std::shared_ptr<InstallerConfiguration>& configuration)
{
    if (configuration)
        buildConfigurations_.push_back(configuration);
}

int InstallData::findPlatformIndex(PlatformId platform) const
{
    for (size_t i = 0; i < platforms_.size(); ++i) {
        if (platforms_[i]->getPlatformId() == platform)
            return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<SupportedPlatform> InstallData::getOrCreatePlatform(PlatformId platform)
{
    const int index = findPlatformIndex(platform);
    if (index >= 0)
        return platforms_[static_cast<size_t>(index)];
    // The record is given the address of this project's property set, not a copy, so that it can
    // fall back to the project's values.
    auto record = std::make_shared<SupportedPlatform>(platform, &getProperties());
    platforms_.push_back(record);
    return record;
}

CString InstallData::getProjectFolder() const
{
    return getFolderPath(projectFilePath_);
}

bool InstallData::getActionSequence(const CString& name, std::vector<CString>& actions) const
{
    readSequenceSection(customActionsSequence_, name, actions);
    return !actions.empty();
}

int InstallData::getPageSequence(const CString& name, std::vector<CString>& pages) const
{
    readSequenceSection(customPagesSequence_, name, pages);
    return static_cast<int>(pages.size());
}

bool InstallData::getAllSequencedActions(std::vector<CString>& actions) const
{
    readAllSequenceValues(customActionsSequence_, actions);
    // The list is tested as a whole, so entries the caller already had also give true. Pass an
    // empty list to learn whether the sequence holds any action.
    return !actions.empty();
}
