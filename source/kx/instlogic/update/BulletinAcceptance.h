// Taking an update bulletin's bytes as the run's bulletin, and registering the features it offers
// as downloads. The prerequisites page uses both for a freshly downloaded bulletin, the start-up
// of a relaunch for the bulletin kept in "last_bulletin.xml".
#pragma once

#include <cstdint>
#include <vector>

class InstallerController;

// The bytes parse as a bulletin (against the project's live-update location) written for this
// installer's version; it then becomes the controller's bulletin. A refused bulletin leaves the
// controller's bulletin as it was.
bool acceptUpdateBulletin(InstallerController& controller, const std::vector<std::uint8_t>& bytes);

// Each feature of the controller's bulletin's first version that is offered under its status and
// has an address gets a download record (its address and package size) in the item map.
void addBulletinDownloads(InstallerController& controller);
