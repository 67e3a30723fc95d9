// Installed features (from "InstalledLog.xml") paired with the project features they correspond
// to. Either feature finds its pair by identity; each feature is in at most one pair. Pairs are
// walked in the order of their installed features' identities.
#pragma once

#include <map>
#include <memory>
#include <vector>

class Feature;

class InstalledFeatureIndex {
public:
    struct Pair {
        std::shared_ptr<Feature> installed;
        std::shared_ptr<Feature> project;
    };

    // False, nothing changed, when either feature is already paired or one is null.
    bool add(const std::shared_ptr<Feature>& installed, const std::shared_ptr<Feature>& project);
    void clear();
    bool empty() const { return byInstalled_.empty(); }
    size_t size() const { return byInstalled_.size(); }

    // The pair's other feature; empty when the feature has no pair.
    std::shared_ptr<Feature> findProject(const Feature* installed) const;
    std::shared_ptr<Feature> findInstalled(const Feature* project) const;
    std::vector<Pair> pairs() const;

private:
    std::map<const Feature*, Pair> byInstalled_;
    std::map<const Feature*, const Feature*> byProject_;  // to the installed key
};
