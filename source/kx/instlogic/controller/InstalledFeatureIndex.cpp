/*
 * Keeps two maps in step: one holds the pairs under the installed feature, the other leads from
 * the project feature to that key. The pairs own both features, so the raw pointers used as keys
 * stay valid until clear.
 */
#include "source/kx/instlogic/controller/InstalledFeatureIndex.h"

#include "source/kx/core/model/entries/Feature.h"

bool InstalledFeatureIndex::add(const std::shared_ptr<Feature>& installed, const std::shared_ptr<Feature>& project)
{
    // Both sides are checked before either map changes, so a refused pair leaves no half entry.
    if (!installed || !project || byInstalled_.count(installed.get()) != 0 || byProject_.count(project.get()) != 0)
        return false;
    byInstalled_.emplace(installed.get(), Pair {installed, project});
    byProject_.emplace(project.get(), installed.get());
    return true;
}

void InstalledFeatureIndex::clear()
{
    byProject_.clear();
    byInstalled_.clear();
}

std::shared_ptr<Feature> InstalledFeatureIndex::findProject(const Feature* installed) const
{
    const auto found = byInstalled_.find(installed);
    return found == byInstalled_.end() ? nullptr : found->second.project;
}

std::shared_ptr<Feature> InstalledFeatureIndex::findInstalled(const Feature* project) const
{
    const auto found = byProject_.find(project);
    // The lookup with at cannot miss, because add and clear change both maps together.
    return found == byProject_.end() ? nullptr : byInstalled_.at(found->second).installed;
}

std::vector<InstalledFeatureIndex::Pair> InstalledFeatureIndex::pairs() const
{
    std::vector<Pair> all;
    all.reserve(byInstalled_.size());
    for (const auto& entry : byInstalled_)
        all.push_back(entry.second);
    return all;
}
