#pragma once
// A synthetic driver for the benchmarks: activity changes, vehicle uses and specific
// conditions of a run of days, and their writing into the open archive.
//
// The days: six working days a week, shifts of 12 to 15 hours starting between 04:30 and
// 07:00, segments of driving, work, availability and breaks of 15 to 60 minutes (a 45-minute
// break after at most 4 h of driving), the short stops of 1 to 4 minutes that real cards show
// between segments, a change at every midnight, one or two vehicles a day, an out-of-scope
// period and a ferry crossing pair every month.

#include "analysis/AnalysisEngine.h"
#include "archive/Tdm.h"

#include <algorithm>
#include <random>
#include <vector>

struct SyntheticDriver {
    std::vector<ActivityChange> changes;
    std::vector<VehicleUse> uses;
    std::vector<std::pair<TDateTime, int>> conditions;
};

class YearBuilder {
public:
    // days: how many days from firstDay (a year unless told).
    YearBuilder(unsigned seed, TDateTime firstDay, int days = 365) : m_rng(seed), m_first(firstDay), m_days(days) {}

    SyntheticDriver build()
    {
        int ongoing = ActRest;
        for (int day = 0; day < m_days; ++day) {
            const TDateTime d0 = m_first.addDays(day);
            // The card repeats the ongoing activity at the start of every day.
            add(d0, 0, ongoing);
            if (d0.isoDayOfWeek() == 7)
                continue;
            workDay(d0, day);
            ongoing = ActRest;
        }
        return std::move(m_out);
    }

private:
    int uni(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }

    void add(TDateTime d0, int minute, int act)
    {
        ActivityChange c;
        c.shortDate = d0;
        c.fullDate = d0.addSecs(int64_t(minute) * 60);
        c.T = minute;
        c.A = act;
        m_out.changes.push_back(c);
    }

    QString vin(int n) const { return QStringLiteral("ZBENCH0000000%1").arg(n, 4, 10, QChar(u'0')); }

    void workDay(TDateTime d0, int day)
    {
        int t = uni(270, 420);
        const int end = std::min(t + uni(720, 900), 1439 - 5);
        const int startOfShift = t;
        // One vehicle a day, sometimes two; the use starts a few minutes before the first driving.
        const int swapAt = uni(0, 4) == 0 ? t + uni(240, 420) : end;
        m_out.uses.push_back({d0.addSecs(int64_t(t - uni(1, 10)) * 60), d0.addSecs(int64_t(swapAt) * 60), vin(uni(1, 8))});
        if (swapAt < end)
            m_out.uses.push_back({d0.addSecs(int64_t(swapAt) * 60 + 30), d0.addSecs(int64_t(end + 3) * 60), vin(uni(1, 8))});

        int drivingSinceBreak = 0;
        while (t < end) {
            int act;
            int len = uni(15, 60);
            if (drivingSinceBreak >= 240) {
                act = ActRest;
                len = 45;
                drivingSinceBreak = 0;
            } else {
                const int r = uni(0, 99);
                act = r < 55 ? ActDriving : r < 80 ? ActWork : r < 90 ? ActAvailability : ActRest;
                if (act == ActDriving)
                    drivingSinceBreak += len;
            }
            add(d0, t, act);
            t += len;
            // Short stops between segments.
            if (t < end && uni(0, 9) < 9) {
                for (int pieces = uni(1, 4); pieces > 0 && t < end; --pieces) {
                    add(d0, t, uni(0, 2) == 0 ? ActRest : uni(0, 1) ? ActWork : ActAvailability);
                    t += uni(1, 4);
                }
            }
        }
        add(d0, std::min(t, 1439), ActRest);

        // A period out of scope and a ferry crossing pair once a month.
        if (day % 30 == 3) {
            const int b = startOfShift + uni(60, 180);
            m_out.conditions.push_back({d0.addSecs(int64_t(b) * 60), 1});
            m_out.conditions.push_back({d0.addSecs(int64_t(b + uni(30, 120)) * 60), 2});
        }
        if (day % 30 == 17) {
            const int c = startOfShift + uni(120, 300);
            m_out.conditions.push_back({d0.addSecs(int64_t(c) * 60 + 31), 3});
            m_out.conditions.push_back({d0.addSecs(int64_t(c + uni(180, 360)) * 60), 3});
        }
    }

    std::mt19937 m_rng;
    TDateTime m_first;
    int m_days;
    SyntheticDriver m_out;
};

inline void writeDriver(int id, const SyntheticDriver &d)
{
    auto drv = dm->creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                                            "VALUES (:ID, :F, :S, :I)"));
    drv->setInt(QStringLiteral("ID"), id)
        .setText(QStringLiteral("F"), QStringLiteral("Autista"))
        .setText(QStringLiteral("S"), QString::number(id))
        .setText(QStringLiteral("I"), QStringLiteral("B%1").arg(id, 13, 10, QChar(u'0')));
    drv->execute();
    auto act = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, T, A, S, C, P) "
                                            "VALUES (:ID, :SD, :FD, :T, :A, 0, 0, 0)"));
    for (const ActivityChange &c : d.changes) {
        act->setInt(QStringLiteral("ID"), id)
            .setDate(QStringLiteral("SD"), c.shortDate)
            .setTimestamp(QStringLiteral("FD"), c.fullDate)
            .setInt(QStringLiteral("T"), c.T)
            .setInt(QStringLiteral("A"), c.A);
        act->execute();
    }
    auto use = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_USEDVEHICLES (DRIVERS_ID, FIRST_USE, LAST_USE, VIN) "
                                            "VALUES (:ID, :F, :L, :V)"));
    for (const VehicleUse &u : d.uses) {
        use->setInt(QStringLiteral("ID"), id)
            .setTimestamp(QStringLiteral("F"), u.firstUse)
            .setTimestamp(QStringLiteral("L"), u.lastUse)
            .setText(QStringLiteral("V"), u.vin);
        use->execute();
    }
    auto cond = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                             "VALUES (:ID, :T, :TYPE)"));
    for (const auto &[t, type] : d.conditions) {
        cond->setInt(QStringLiteral("ID"), id).setTimestamp(QStringLiteral("T"), t).setInt(QStringLiteral("TYPE"), type);
        cond->execute();
    }
    dm->Transaction1().commitRetaining();
}
