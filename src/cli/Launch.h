#pragma once
// Which of the program's three executables runs a command line. `cronarca` is a small front
// with no libraries that answers --version itself and otherwise replaces itself with
// `cronarca-cli` (the headless commands, Qt Core and the archive libraries) or
// `cronarca-desktop` (the desktop program and the commands that paint pages). All three live
// side by side in the program folder. Plain C++ only: the front must not load Qt.

enum class Runner {
    Version,  // --version: answered by whoever reads it
    Headless, // cronarca-cli: the headless commands, --help and usage errors
    Desktop,  // cronarca-desktop: no command, or a command that paints
    Decoder,  // cronarca-decode: `decode`, with the decoder's libraries alone
};

// True for the commands whose pages need the GUI library (fonts): `report`.
bool commandPaints(const char *name);

// The runner for argv as parseCommandLine() will read it: global options up to the command.
Runner chooseRunner(int argc, char **argv);

// Replaces this process with the executable `name` from this executable's folder, passing
// argv on (argv[0] becomes its path). Returns only on failure, with the exit status to use.
int execSibling(const char *name, char **argv);
