// The standard libraries as scripts get them: all of them open, with every function that names a
// file (io.open, io.lines, io.input, io.output, io.tmpfile, os.remove, os.rename, os.tmpname,
// dofile, loadfile) acting on device paths through the device's own calls (a file is opened in
// one step and read and written through its handle), os.execute starting device programs, and
// no way to load host code (io.popen, package.loadlib, the file searchers of require) or binary
// chunks, to end the process (os.exit), to read the host's environment (os.getenv answers nil)
// or to reach the interpreter's internals (the debug library keeps traceback and getinfo only).
#pragma once

struct lua_State;

// A lua_CFunction: opens the libraries into the state's globals; run it under lua_pcall.
int openScriptLibraries(lua_State* state);
