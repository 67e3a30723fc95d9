#include "source_vk/vkUiUtils/WaitCursor.h"

void showWaitCursor(bool, bool)
{
}

void noteUiMessage(UINT)
{
}
