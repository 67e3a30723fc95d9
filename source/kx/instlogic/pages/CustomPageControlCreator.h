// How a custom page's control records become windows: the page dialog's control container
// implements it and the page logic hands it the laid-out page.
#pragma once

#include "source/kx/core/model/PlatformId.h"

class CustomPageLayout;

class CustomPageControlCreator {
public:
    virtual ~CustomPageControlCreator() = default;

    // Makes one window per control record of the layout; 1 when every record became a window.
    virtual int createControls(const CustomPageLayout& layout, PlatformId targetPlatform) = 0;
    // The control id belongs to a window the creator made.
    virtual bool isOwnControl(int controlId) const = 0;
};
