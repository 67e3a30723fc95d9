// The standard libraries as scripts get them: all of them open, with every function that names a
// file (io.open, io.lines, io.input, io.output, io.tmpfile, os.remove, os.rename, os.tmpname,
// dofile, loadfile) acting on device paths through the device's own calls (a file is opened in
// one step and read and written through its handle), os.execute starting device programs, and
// no way to load host code (io.popen, package.loadlib, the file searchers of require) or binary
// chunks, to end the process (os.exit), to read the host's environment (os.getenv answers nil)
// or to reach the interpreter's internals (the debug library keeps traceback and getinfo only).
// Nothing a script writes runs as a finalizer: the interpreter runs finalizers with its hook off,
// where neither the run's cancel nor any other bound could stop them, so setmetatable refuses a
// metatable that holds "__gc" and the metatables of files and "Hal" objects are out of reach.
// A script's standard input is empty: io.read() answers nil and loadfile() loads an empty chunk.
#pragma once

class CString;
struct lua_State;

// A lua_CFunction: opens the libraries into the state's globals; run it under lua_pcall.
int openScriptLibraries(lua_State* state);

// Long C functions charge their work here, a round of instructions at a time: the state's count
// hook (the run's cancel, the instruction budget) looks at its bounds as after that many
// instructions and may end the call with a Lua error, so the caller must hold nothing that needs
// a destructor. Does nothing in a state without a count hook.
void chargeScriptWork(lua_State* state);

// Gives the scripts of the state a folder where a file they write anew is named before it takes
// the file's place (see openDeviceStream): a run's work folder, which a later run removes once the
// run has ended, so that a run killed between the two steps leaves nothing beside the file. The
// folder is not owned and must outlive the state's scripts; null takes it away. May raise a Lua
// error (memory).
void setScriptStagingFolder(lua_State* state, const CString* folder);
