// A kernel object that WaitForSingleObject can wait for. Other kinds of handles (threads,
// events) derive from it to become waitable.
#pragma once

#include "platform/os/internal/HandleTable.h"

namespace platform {

class WaitableObject : public KernelObject {
public:
    // WAIT_OBJECT_0 when signalled within the time, else WAIT_TIMEOUT; INFINITE waits on.
    virtual DWORD waitFor(DWORD milliseconds) = 0;
};

}  // namespace platform
