// Brings the project up to date with the update bulletin before the feature selection: features
// the bulletin adds are inserted, changed ones take the bulletin's properties, and each is marked
// in its selection state (2 added, 1 changed, 0 nothing to do).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"

class Feature;
class InstalledLog;
class FeatureServices;
class UpdateBulletin;

// Selection-state marks of the patcher.
constexpr int FEATURE_MARK_NONE = 0;
constexpr int FEATURE_MARK_CHANGED = 1;
constexpr int FEATURE_MARK_ADDED = 2;

// Mode of isFeatureChanged in which any digest difference counts, whatever the timestamps.
constexpr int FEATURE_CHANGE_ANY_DIGEST = 3;

// Whether `other` replaces `current`. Version texts are compared as plain text.
bool isFeatureChanged(int mode, const Feature& current, const Feature& other);
// Clears the mark of every marked feature below and at the node whose installed record is
// unchanged; true when an installed feature has changed.
bool markChangedInstalledFeatures(const InstalledLog& log, const std::shared_ptr<Feature>& node);

class UpdatePatcher {
public:
    // The run's project is not owned; the bulletin may be null.
    UpdatePatcher(const FeatureServices& features, std::shared_ptr<UpdateBulletin> bulletin)
        : features_(features), bulletin_(std::move(bulletin))
    {
    }

    // Replaces the bulletin by the one the bytes hold, read against the project's live-update
    // location. False for a document that is refused or has no version; the bulletin is then
    // empty, so nothing of a refused document is ever applied.
    bool parseBulletin(const std::vector<std::uint8_t>& bytes);
    // The bulletin has a first version.
    bool hasBulletin() const;
    const std::shared_ptr<UpdateBulletin>& getBulletin() const { return bulletin_; }
    // isFeatureChanged in the default mode: whether the bulletin's feature replaces the project's.
    bool isFeatureChanged(const Feature& projectFeature, const Feature& bulletinFeature) const;

    // Adds the first bulletin version's new features and, with alsoUpdate, takes over its changed
    // ones and its installer variables. False without a bulletin or without a version.
    bool applyBulletinFeatures(bool alsoUpdate);
    // Inserts a copy of the bulletin feature below the project node its path names.
    void addBulletinFeature(const Feature& bulletinFeature);
    static void copyFeatureProperties(Feature& projectFeature, const Feature& bulletinFeature);

private:
    const FeatureServices& features_;
    std::shared_ptr<UpdateBulletin> bulletin_;
};
