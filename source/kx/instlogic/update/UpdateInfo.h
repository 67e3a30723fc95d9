// What the update bulletin offers beyond the installed program: the newer version with an
// installer for this one, and the features that are new or changed, as reported in
// "update_info.xml" for an outside caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "zellibs/zelutils/text/Timestamp.h"

class BulletinVersion;
class Feature;
class FeatureServices;
class UpdateBulletin;

// How a reported feature changed, lowest first.
enum FeatureChangeKind : int {
    FEATURE_CHANGE_NEW = 0,        // added by the bulletin
    FEATURE_CHANGE_KNOWN = 1,      // known but not chosen
    FEATURE_CHANGE_INSTALLED = 2,  // chosen for installation
};

// One name of the report, filled from the node with the latest timestamp.
struct UpdateRecord {
    CString description;
    Timestamp timestamp;
    CString digest;
    int changeKind = FEATURE_CHANGE_NEW;  // the highest kind seen for the name
};

int getFeatureChangeKind(const FeatureServices& features, const std::shared_ptr<Feature>& feature);
// The bulletin's version with an installer for this one when it is newer than the project's
// program and offered in the installed language; null otherwise. `exact`: its installer matches
// this installer's platform or type.
std::shared_ptr<BulletinVersion> findNewerVersion(const UpdateBulletin* bulletin, const FeatureServices& features,
                                                  bool& exact);
bool hasNewerVersion(const UpdateBulletin* bulletin, const FeatureServices& features);
// The report "update_info.xml" of the run's bulletin and project: the newer version and, by name,
// the features that are new or changed; with the update manager as an installed feature when asked.
void buildUpdateReport(const FeatureServices& features, bool addUpdateManager, std::vector<std::uint8_t>& bytes);
