// string.find, string.match, string.gmatch and string.gsub as scripts get them: Lua 5.3's
// patterns, matched by a matcher of our own that charges its steps to the state's bounds
// (chargeScriptWork), so a pattern that backtracks without end stops at the run's cancel as a
// loop of the script does. The library's own matcher cannot be stopped once it runs.
#pragma once

struct lua_State;

// Puts the four functions into the global table "string", which is also what strings index
// (("x"):find(...)). Raises a Lua error when memory runs out; run it under lua_pcall.
void openPatternFunctions(lua_State* state);
