/*
 * Notes the first SIGINT or SIGTERM in a flag that running work polls, and lets a second one end
 * the process.
 */
#include "core/Interrupt.h"

#include <csignal>
#include <pthread.h>

namespace {
volatile std::sig_atomic_t requested = 0;

void onSignal(int sig)
{
    if (requested) {
        // The signal is blocked while its handler runs, so the raised one takes effect, with the
        // default action, once the handler returns.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    requested = sig;
}
} // namespace

void installInterruptHandlers(bool cutWaits)
{
    struct sigaction act {};
    act.sa_handler = onSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = cutWaits ? 0 : SA_RESTART;
    sigaction(SIGINT, &act, nullptr);
    sigaction(SIGTERM, &act, nullptr);
}

bool interruptRequested() { return requested != 0; }

const char *interruptSignalName()
{
    switch (requested) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
    }
}

void clearInterruptRequest() { requested = 0; }

InterruptsHeld::InterruptsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

InterruptsHeld::~InterruptsHeld()
{
    // Handlers first, mask second: a pending signal is delivered as soon as it is unblocked.
    installInterruptHandlers();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
