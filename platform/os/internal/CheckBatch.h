// The checks one file call shares among its walks of device paths and its reads of the attribute
// store. A walk checks that the device root is still the folder at its path, reads the host's
// change notifications before it trusts the folder index, and the store is looked at for a newer
// file before its entries are trusted; each costs a system call. While a batch lives on a thread,
// each of these is made once: the first walk or read makes it and the later ones rely on it.
// A walk opens a batch for itself; a call opens one around several walks and reads only where
// nothing it does in between changes the device (a move resolves both paths and reads what the
// source holds before it renames). Batches nest; the outermost one holds the checks.
//
// A batch may trust the folder index as the notifications last read left it, without a read of
// its own: for a walk whose answer a later walk checks afresh before anyone can see what was done
// with it (the folder an unnamed file is made in, named later by a walk that reads them).
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

class CheckBatch {
public:
    // How the batch's walks take the host's change notifications: read once before the first
    // walk trusts the folder index, or taken as last read (an outer batch decides for its own).
    enum class Notifications { Read, AsLastRead };

    explicit CheckBatch(Notifications notifications = Notifications::Read);
    ~CheckBatch();
    CheckBatch(const CheckBatch&) = delete;
    CheckBatch& operator=(const CheckBatch&) = delete;

    // What the outermost batch of this thread has checked; nothing when no batch is open.
    struct Checks {
        std::string root;          // the device root's host path, when its identity was checked
        dev_t rootDevice = 0;
        ino_t rootInode = 0;
        bool notificationsRead = false;
        bool storeLooked = false;
    };
    static Checks* current();

private:
    bool outermost_;
};

}  // namespace platform
