#pragma once
// The one source of "now" and "today". Tests install a FixedClock.

#include "core/TDateTime.h"

class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime nowUtc() const;
    // Wall-clock time of the machine's local zone (used only for "today" in dialogs).
    virtual TDateTime nowLocal() const;
    TDateTime today() const { return nowLocal().date(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(TDateTime local, TDateTime utc = TDateTime()) : m_local(local), m_utc(utc.isZero() ? local : utc) {}
    TDateTime nowUtc() const override { return m_utc; }
    TDateTime nowLocal() const override { return m_local; }
    void set(TDateTime local) { m_local = m_utc = local; }

private:
    TDateTime m_local, m_utc;
};

Clock &appClock();
// Installs a clock (not owned); nullptr restores the system clock.
void setAppClock(Clock *clock);

// Keeps a clock installed for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock *c) { setAppClock(c); }
    ~ScopedClock() { setAppClock(nullptr); }
};
