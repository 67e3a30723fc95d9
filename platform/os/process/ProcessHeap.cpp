/*
 * Limits glibc's malloc to one arena for all threads.
 */
#include "platform/os/process/ProcessHeap.h"

#include <malloc.h>

namespace platform {

void shareOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace platform
