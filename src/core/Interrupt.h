#pragma once
// SIGTERM and Ctrl-C (SIGINT) for the command line. They are the program's to handle, not the
// database engine's (which would otherwise drop the connection under a running import): the
// first one asks the running operation to stop as the stop button does, so that the current
// unit of work is rolled back and the summary still printed; a second one ends the program at
// once with the signal's default action.

#include <csignal>

// Installs the handlers (call before the archive is opened, and again after it: the engine
// puts its own in front of them on its first attachment; InterruptsHeld does both).
// A system call the signal comes in is carried on, not cut short: the database engine does
// not expect its calls to fail for a signal, and once it had one cut short (a thread of ours
// waiting while pages were painted) it spun for ever on detaching. The stop is seen when the
// work next asks. Only a wait the user must be able to leave, such as a prompt, asks for its
// call to be cut short (cutWaits), and puts the usual handlers back when done.
void installInterruptHandlers(bool cutWaits = false);
// A signal arrived and asked to stop.
bool interruptRequested();
// "SIGINT" or "SIGTERM": the signal that asked; empty when none did.
const char *interruptSignalName();
// For tests: forget an earlier request.
void clearInterruptRequest();

// Holds SIGTERM and Ctrl-C back while the database engine is loaded and attaches: on its
// first attachment the engine puts handlers of its own in front of ours, which drop the
// connection under the command. When the scope ends ours are installed again and a signal
// that came meanwhile reaches them. The engine's threads started meanwhile keep the signals
// held, so that they always reach the program's own thread.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    sigset_t m_previous;
};
