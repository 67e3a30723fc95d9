// Closes the programs that hold a file the installation must replace, where the device access can
// close programs. One closing session stays open across several requests until end().
#pragma once

#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"
#include "source/kx/core/hal/HalInterface.h"

class AppClosingContext {
public:
    enum State : int { NotBegun = 0, Active = 1, Unavailable = 2 };

    explicit AppClosingContext(std::shared_ptr<HalInterface> halOut);
    // Ends a session still open.
    ~AppClosingContext();
    AppClosingContext(const AppClosingContext&) = delete;
    AppClosingContext& operator=(const AppClosingContext&) = delete;

    // Closes the programs of the list whose file is an ".exe". False when the device access cannot
    // close programs, when a program could not be added, or when the closing failed; an empty list
    // is true once a session could be begun.
    bool closeLockingApps(const std::vector<LockingProcess>& processes);
    // Finishes and ends an active session.
    void end();
    int getState() const { return state_; }

private:
    std::shared_ptr<HalInterface> hal_;
    int state_ = NotBegun;
    DWORD handle_ = 0;
};
