/*
 * Builds, searches and copies the feature tree, and turns its attributes to and from text. A
 * parent owns its sub-features through subFeatures_ while parent_ is weak, so getParent gives null
 * once the parent has gone. setName and addSubFeature both rely on findSubFeature to keep sibling
 * names apart. clone fills a new feature from create and attaches cloned sub-features through
 * addSubFeature, which sets their parent.
 */
#include "source/kx/core/model/entries/Feature.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kEnglishUnitedStates = 1033;

bool hasFileToRegister(const FileEntryBase& folder)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const std::shared_ptr<FileEntryBase> child = folder.getChild(i);
        // Goes depth first and stops at the first match. A folder's own flags are not tested, only
        // those of the files below it.
        if (child->isFile() ? (child->getFlags() & FILE_ENTRY_REGISTER) != 0 : hasFileToRegister(*child))
            return true;
    }
    return false;
}

}  // namespace

// Both objects live as long as the feature and clone fills them in place, so the code uses them
// without a null test.
Feature::Feature() : registry_(std::make_shared<RegistryRoot>()), iisSettings_(std::make_unique<IisSettings>()) { }

std::shared_ptr<Feature> Feature::create(const CString& name)
{
    // The constructor is private, out of reach of make_shared. With the default empty name,
    // setName changes nothing and the feature stays unnamed.
    std::shared_ptr<Feature> feature(new Feature());
    feature->setName(name);
    return feature;
}

bool Feature::setName(const CString& name)
{
    if (name.IsEmpty())
        return false;
    if (name.CompareNoCase(getName()) == 0)
        return true;
    // Without a parent there are no siblings to clash with; the name is tested again when
    // addSubFeature attaches the feature.
    if (const std::shared_ptr<Feature> parent = getParent()) {
        const std::shared_ptr<Feature> sibling = parent->findSubFeature(name);
        if (sibling && sibling.get() != this)
            return false;
    }
    return PayloadEntry::setName(name);
}

CString Feature::getEntryPath() const
{
    // The names are gathered first and joined once: prepending level by level copies a deep
    // tree's long names once per level.
    std::vector<const CString*> names;
    size_t length = 0;
    const auto gather = [&](const CString& name) {
        if (name.IsEmpty())
            return;
        // Counts a separator for each name, one more than the join needs: App and Docs reserve 9
        // units for the 8 of App/Docs.
        length += name.str().size() + 1;
        names.push_back(&name);
    };
    gather(getName());
    std::vector<std::shared_ptr<Feature>> parents;  // keeps the names alive while they are joined
    for (std::shared_ptr<Feature> up = getParent(); up; up = up->getParent()) {
        gather(up->getName());
        parents.push_back(up);
    }
    std::u16string path;
    path.reserve(length);
    // The names were gathered from this feature upwards, so they are joined from the back.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += u'/';
        path += (*it)->str();
    }
    return CString(std::move(path));
}

size_t Feature::getEntryPathLength() const
{
    size_t length = getName().str().size();
    for (std::shared_ptr<Feature> up = getParent(); up; up = up->getParent()) {
        // Must agree with the text getEntryPath builds. The separator counts only when something
        // stands below it: Docs under App gives 4 + 3 + 1 = 8, while an unnamed feature under App
        // gives 3.
        if (!up->getName().IsEmpty())
            length += up->getName().str().size() + (length != 0 ? 1 : 0);
    }
    return length;
}

bool Feature::hasContent() const
{
    // The file search comes last because it may walk the whole content tree, while the list tests
    // only look at whether a list is empty.
    if (hasRegistryContent() || !environmentVariables_.empty() || !shortcuts_.empty() || !fileAssociations_.empty() ||
        !scripts_.empty() || hasFilesToRegister())
        return true;
    return Folder::hasContent();
}

bool Feature::addSubFeature(const std::shared_ptr<Feature>& sub)
{
    if (!sub || sub->getName().IsEmpty() || findSubFeature(sub->getName()))
        return false;
    // getSelf needs this feature to be held by a shared_ptr already, which create sees to.
    sub->parent_ = getSelf();
    subFeatures_.push_back(sub);
    return true;
}

bool Feature::removeSubFeature(const std::shared_ptr<Feature>& sub)
{
    const std::shared_ptr<Feature> parent = sub ? sub->getParent() : nullptr;
    // The parent asked here is the one recorded in `sub`; whether `sub` is in this feature's own
    // list is tested next.
    if (!parent || parent->getName().IsEmpty())
        return false;
    const auto found = std::find(subFeatures_.begin(), subFeatures_.end(), sub);
    if (found == subFeatures_.end())
        return false;
    subFeatures_.erase(found);
    return true;
}

std::shared_ptr<Feature> Feature::findSubFeature(const CString& name) const
{
    for (const std::shared_ptr<Feature>& sub : subFeatures_) {
        if (sub->getName().CompareNoCase(name) == 0)
            return sub;
    }
    return nullptr;
}

std::shared_ptr<Feature> Feature::findSubFeatureByLocale(std::uint16_t localeId) const
{
    for (const std::shared_ptr<Feature>& sub : subFeatures_) {
        if (sub->localeId_ == localeId)
            return sub;
    }
    return nullptr;
}

std::shared_ptr<Feature> Feature::findSubFeatureForLocale(std::uint16_t localeId) const
{
    if (std::shared_ptr<Feature> exact = findSubFeatureByLocale(localeId))
        return exact;
    std::shared_ptr<Feature> best;
    // Every score is at least 1, so the first sub-feature is always taken, and the strict
    // comparison below keeps the earlier of two equals. For 1031, a sub-feature of 2055 (score 4)
    // wins over one of 1033 (score 3).
    int bestScore = 0;
    for (const std::shared_ptr<Feature>& sub : subFeatures_) {
        const int score = localeMatchScore(sub->localeId_, localeId);
        if (score > bestScore) {
            best = sub;
            bestScore = score;
        }
    }
    return best;
}

void Feature::addComponentFeature(const CString& name)
{
    if (name.IsEmpty())
        return;
    // The search needs the list sorted, so names enter only at the place it finds. The test for
    // the end must come before *place is read.
    const auto place = std::lower_bound(componentFeatures_.begin(), componentFeatures_.end(), name);
    if (place == componentFeatures_.end() || *place != name)
        componentFeatures_.insert(place, name);
}

bool Feature::addShortcut(const std::shared_ptr<Shortcut>& shortcut)
{
    if (!shortcut || shortcut->getName().IsEmpty())
        return false;
    shortcuts_.push_back(shortcut);
    return true;
}

void Feature::addEnvironmentVariable(const std::shared_ptr<EnvironmentVariable>& variable)
{
    if (variable)
        environmentVariables_.push_back(variable);
}

void Feature::addFileAssociation(const std::shared_ptr<FileAssociation>& association)
{
    if (association)
        fileAssociations_.push_back(association);
}

void Feature::addScript(const std::shared_ptr<FeatureScript>& script)
{
    if (script)
        scripts_.push_back(script);
}

bool Feature::hasFilesToRegister() const
{
    return hasFileToRegister(*getContentTree());
}

std::shared_ptr<Feature> Feature::clone(bool deep, bool withContent) const
{
    std::shared_ptr<Feature> copy = create();
    // Brings the name over as well, without which addSubFeature would turn down the clone of a
    // sub-feature.
    copy->copyFrom(*this, withContent);
    copy->description_ = description_;
    copy->preselection_ = preselection_;
    copy->displayMode_ = displayMode_;
    copy->skippable_ = skippable_;
    copy->storeFileTimes_ = storeFileTimes_;
    copy->failed_ = failed_;
    copy->installAsAdmin_ = installAsAdmin_;
    copy->localeId_ = localeId_;
    copy->componentFeatures_ = componentFeatures_;
    // The records are cloned, so changing one in the copy leaves the original's alone. They go
    // straight into the lists, having passed the add methods' tests when first added.
    for (const std::shared_ptr<Shortcut>& shortcut : shortcuts_)
        copy->shortcuts_.push_back(shortcut->clone());
    for (const std::shared_ptr<EnvironmentVariable>& variable : environmentVariables_)
        copy->environmentVariables_.push_back(variable->clone());
    for (const std::shared_ptr<FileAssociation>& association : fileAssociations_)
        copy->fileAssociations_.push_back(association->clone());
    for (const std::shared_ptr<FeatureScript>& script : scripts_) {
        auto scriptCopy = std::make_shared<FeatureScript>();
        scriptCopy->copyFrom(*script);
        copy->scripts_.push_back(scriptCopy);
    }
    // The copy keeps the registry root it was created with and takes only the content.
    copy->registry_->copyFrom(*registry_);
    *copy->iisSettings_ = *iisSettings_;
    if (deep) {
        for (const std::shared_ptr<Feature>& sub : subFeatures_)
            copy->addSubFeature(sub->clone(true));
    }
    return copy;
}

int localeMatchScore(std::uint16_t candidate, std::uint16_t wanted)
{
    if ((candidate & kPrimaryLanguageMask) != (wanted & kPrimaryLanguageMask)) {
        // Reached only when the primary languages differ. For 2057, which shares its low 10 bits
        // (9) with 1033, the candidate 1033 scores 6 below instead of 3.
        if (candidate == kEnglishUnitedStates)
            return 3;
        return candidate == 0 ? 2 : 1;
    }
    if (candidate < 1024)
        return 5;
    // The bits above the tenth are the sub-language. For 1036, candidate 1036 gives 6, the neutral
    // 12 gives 5 above, and 3084 has sub-language 3 and gives 4.
    return (candidate >> 10) == 1 ? 6 : 4;
}

CString featureDisplayModeName(int mode)
{
    if (mode == FEATURE_COLLAPSED)
        return u"Collapsed";
    return mode == FEATURE_NOT_VISIBLE ? CString(u"Not visible") : CString(u"Expanded");
}

int featureDisplayModeFromName(const CString& name)
{
    // Each of the three names reads back as its own mode, but a mode outside them, such as 7, is
    // written as "Expanded" and comes back as 0.
    if (name == u"Collapsed")
        return FEATURE_COLLAPSED;
    return name == u"Not visible" ? FEATURE_NOT_VISIBLE : FEATURE_EXPANDED;
}

CString featurePreselectionName(int preselection)
{
    if (preselection == FEATURE_PRESELECTED)
        return u"Default";
    return preselection == FEATURE_REQUIRED ? CString(u"Required") : CString(u"Not preselected");
}

int featurePreselectionFromName(const CString& name)
{
    // Both texts give the same value, so "Unattended only" is written back as "Default".
    if (name == u"Default" || name == u"Unattended only")
        return FEATURE_PRESELECTED;
    return name == u"Required" ? FEATURE_REQUIRED : FEATURE_NOT_PRESELECTED;
}
