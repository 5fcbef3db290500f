#pragma once
// SIGTERM and Ctrl-C (SIGINT) for the command line. They are the program's to handle, not the
// database engine's (which would otherwise drop the connection under a running import): the
// first one asks the running operation to stop as the stop button does, so that the current
// unit of work is rolled back and the summary still printed; a second one ends the program at
// once with the signal's default action.

// Installs the handlers (call before the archive is opened, and again after it, so that the
// engine finds them there and leaves them alone).
void installInterruptHandlers();
// A signal arrived and asked to stop.
bool interruptRequested();
// "SIGINT" or "SIGTERM": the signal that asked; empty when none did.
const char *interruptSignalName();
// For tests: forget an earlier request.
void clearInterruptRequest();
