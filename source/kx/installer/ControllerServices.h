// What the controller needs of the installer's other parts during start-up and its run (script
// events, welcome banners, language packages, redistributables), installed in its hooks.
#pragma once

#include <cstdint>

class InstallerController;

void installControllerServices(InstallerController& controller);
// Makes the language's translation of the installer's texts current (payload, language folder or
// files beside the program).
void loadInstallerTranslation(InstallerController& controller, std::uint16_t languageId);
