/*
 * Holds the bold-font switch and the last recorded screen type in atomics, so calls from different
 * threads need no lock.
 */
#include "source_vk/vkUiUtils/ToolkitFlags.h"

#include <atomic>

namespace {

std::atomic<bool> g_boldDialogFonts {true};
std::atomic<int> g_storedScreenType {1};

}  // namespace

void setBoldDialogFonts(bool bold)
{
    g_boldDialogFonts = bold;
}

bool getBoldDialogFonts()
{
    return g_boldDialogFonts;
}

bool getSharedUiFlag()
{
    return false;
}

void storeScreenType(int type)
{
    g_storedScreenType = type;
}
