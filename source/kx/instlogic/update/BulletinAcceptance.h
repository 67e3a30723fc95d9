// Taking an update bulletin's bytes as the run's bulletin, and registering the features it offers
// as downloads. The prerequisites page uses both for a freshly downloaded bulletin, the start-up
// of a relaunch for the bulletin kept in "last_bulletin.xml".
#pragma once

#include <cstdint>
#include <vector>

class FeatureServices;

// The bytes parse as a bulletin (against the project's live-update location) written for this
// installer's version; it then becomes the run's bulletin. A refused bulletin leaves the run's
// bulletin as it was.
bool acceptUpdateBulletin(FeatureServices& features, const std::vector<std::uint8_t>& bytes);

// Each feature of the run's bulletin's first version that is offered under its status and has an
// address gets a download record (its address and package size) in the item map.
void addBulletinDownloads(FeatureServices& features);
