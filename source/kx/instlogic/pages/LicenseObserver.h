// What the licence page hears from its logic while the licence text downloads. Both calls come on
// the download worker's thread: the page stores what it needs and posts to its own window.
#pragma once

#include <cstdint>

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class LicenseObserver : public PageObserver {
public:
    // The announced length (its low and high words), then each block's length (high word 0).
    virtual void downloadAdvanced(std::uint32_t low, std::uint32_t high) = 0;
    // The download ended with a DownloadResult code; the text is then ready to be read.
    virtual void downloadEnded(int code) = 0;
};
