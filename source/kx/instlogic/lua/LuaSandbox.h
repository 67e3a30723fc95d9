// The standard libraries as scripts get them: all of them open, with every function that names a
// file (io.open, io.lines, io.input, io.output, os.remove, os.rename, os.tmpname, dofile,
// loadfile) taking device paths under the device root, os.execute starting device programs,
// and no way to load host code (io.popen, package.loadlib, the file searchers of require) or
// binary chunks.
#pragma once

struct lua_State;

// A lua_CFunction: opens the libraries into the state's globals; run it under lua_pcall.
int openScriptLibraries(lua_State* state);
