// Breaking into a debugger.
#pragma once

// Stops the calling thread in the debugger that is attached to the process (a tracer holds it:
// the thread receives SIGTRAP). Without a debugger nothing happens and the call returns: on the
// device an unhandled break would end the program, which its crash handling never wants.
void DebugBreak();
