// What the end page hears of the "POST-EXIT" custom actions that run when the user leaves.
#pragma once

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class PostExitObserver : public PageObserver {
public:
    virtual void postExitStarted() = 0;
    // Called on the actions' own thread with their result.
    virtual void postExitEnded(bool succeeded) = 0;
};
