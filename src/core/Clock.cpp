/*
 * Routes time requests through one shared pointer that starts at a static system clock, so
 * appClock() works without any setup call.
 */
#include "core/Clock.h"

#include <QDateTime>

namespace {
Clock systemClock;
Clock *current = &systemClock;
} // namespace

TDateTime Clock::nowUtc() const { return TDateTime::fromQDateTime(QDateTime::currentDateTimeUtc()); }
TDateTime Clock::nowLocal() const { return TDateTime::fromQDateTime(QDateTime::currentDateTime()); }

Clock &appClock() { return *current; }
void setAppClock(Clock *clock) { current = clock ? clock : &systemClock; }
