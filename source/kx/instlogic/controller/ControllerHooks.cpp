/*
 * Holds the process-wide hooks object, built on the first call.
 */
#include "source/kx/instlogic/controller/ControllerHooks.h"

ControllerHooks& controllerHooks()
{
    static ControllerHooks hooks;
    return hooks;
}
