// Where the newer installer is stored before it replaces this one: how well a folder suits the
// copy, and the choice among the device's candidate folders.
#pragma once

#include <cstdint>

// How well a folder suits the installer copy; higher is better.
enum StorageRating : int {
    STORAGE_UNKNOWN = 0,       // no storage information for the folder
    STORAGE_TOO_SMALL = 1,     // less free than the installer plus 16384 bytes
    STORAGE_NOT_WRITABLE = 2,  // a test file cannot be made in the folder
    STORAGE_TIGHT = 3,         // room, but less than 2.5 times the installer free
    STORAGE_SUITABLE = 4,
};
