/*
 * Holds the application pointer in one shared slot: start-up code sets it and script functions
 * fetch it.
 */
#include "source/kx/instlogic/lua/ScriptApplication.h"

#include "platform/base/HookSlot.h"

namespace {

platform::HookSlot<ScriptApplication> g_application;

}  // namespace

void setScriptApplication(ScriptApplication* application)
{
    g_application.set(application);
}

ScriptApplication* getScriptApplication()
{
    return g_application.get();
}
