// The wizard's page ids and wizard modes, shared by the controller, the page logics and the
// wizard's dialogs. Ids 13 to 22 are the project's custom pages.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

constexpr int PAGE_NONE = 0;
constexpr int PAGE_TETHERING = 1;
constexpr int PAGE_PREREQUISITES = 2;
constexpr int PAGE_NEW_VERSION = 3;
constexpr int PAGE_WELCOME = 4;
constexpr int PAGE_LICENSE = 5;
constexpr int PAGE_USERS = 6;
constexpr int PAGE_DEVICE_DESTINATION = 7;
constexpr int PAGE_DESTINATION = 8;
constexpr int PAGE_FEATURE_SELECTION = 9;
constexpr int PAGE_REDISTRIBUTABLES = 10;
constexpr int PAGE_INSTALLATION = 11;
constexpr int PAGE_END = 12;
constexpr int PAGE_CUSTOM_FIRST = 13;
constexpr int PAGE_CUSTOM_LAST = 22;

constexpr bool isCustomPageId(int id)
{
    return id >= PAGE_CUSTOM_FIRST && id <= PAGE_CUSTOM_LAST;
}

constexpr int WIZARD_MODE_NONE = 0;
constexpr int WIZARD_MODE_PREREQUISITES = 1;
constexpr int WIZARD_MODE_NEW_INSTALL = 2;
constexpr int WIZARD_MODE_UPDATE = 3;
constexpr int WIZARD_MODE_ADD_REMOVE = 4;
constexpr int WIZARD_MODE_UNINSTALL = 5;
constexpr int WIZARD_MODE_CHANGE = 6;
constexpr int WIZARD_MODE_CHANGE_DEVICE_INSTALL = 7;
constexpr int WIZARD_MODE_NEWER_INSTALLER = 8;
constexpr int WIZARD_MODE_REPAIR_BROKEN = 9;
constexpr int WIZARD_MODE_REPAIR = 10;
constexpr int WIZARD_MODE_FULL_BACKUP = 11;

// The page's name, by which the project places its custom pages after it ("Welcome page", ...);
// both destination pages are "Destination page", every custom id "Custom page", others empty.
CString getPageName(int id);

// The bit a custom page's supported modes must hold to be shown in the wizard mode; 0 for the
// modes that show no custom pages.
std::uint32_t getCustomPageModeBit(int wizardMode);
