/*
 * Compares a point's name with one environment value.
 */
#include "core/FaultPoint.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {
bool armed(const char *name)
{
    // Read once, at the first call; later changes to the environment have no effect.
    static const char *const point = std::getenv("CRONARCA_FAULT_POINT");
    return point && std::strcmp(point, name) == 0;
}
} // namespace

void faultPoint(const char *name)
{
    if (armed(name))
        std::raise(SIGKILL);
}

int faultError(const char *name) { return armed(name) ? ENOSPC : 0; }
