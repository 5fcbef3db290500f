#include "core/FaultPoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

void faultPoint(const char *name)
{
    static const char *const armed = std::getenv("CRONARCA_FAULT_POINT");
    if (armed && std::strcmp(armed, name) == 0)
        std::raise(SIGKILL);
}
