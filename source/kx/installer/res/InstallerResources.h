// The installer's resource module: the toolkit's pictures and templates with the installer's own
// (source/kx/installer/res/), compiled into the library so that `setup` and in-process runs share it.
#pragma once

#include "platform/ui/resources/ResourceApi.h"

HINSTANCE kxInstallerResources();
