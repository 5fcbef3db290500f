// The working-hours table: driving, work and availability per working day or per calendar
// day, each split into day and night minutes, with the vehicles and the countries.

#include "analysis/AnalysisEngine.h"

#include "analysis/TLuoghiRegistrati.h"
#include "archive/Tdm.h"
#include "core/Codec.h"

#include <map>

namespace {
constexpr int MaxVehicles = 5;

QString countryText(int code) { return code > 0 ? getNationNumeric(code) : QString(); }

// Adds minutes, split into day and night, to the totals of an activity.
void addActivity(TestOreRow &o, int act, int minutes, int day, int night)
{
    switch (act) {
    case ActDriving:
        o.GUIDA += minutes, o.GUIDA_GIORNO += day, o.GUIDA_NOTTE += night;
        break;
    case ActWork:
        o.LAVORO += minutes, o.LAVORO_GIORNO += day, o.LAVORO_NOTTE += night;
        break;
    case ActAvailability:
        o.DISPONIBILITA += minutes, o.DISPONIBILITA_GIORNO += day, o.DISPONIBILITA_NOTTE += night;
        break;
    default:
        return;
    }
    o.TOTALE += minutes, o.TOTALE_GIORNO += day, o.TOTALE_NOTTE += night;
    o.DURATA_GIORNO += day, o.DURATA_NOTTE += night;
}
} // namespace

void AnalysisEngine::ElaboraRapportoOre(TDateTime dataInizio, TDateTime dataFine, const TLuoghiRegistrati &places)
{
    m_testOre.clear();
    const TDateTime from = dataInizio.isZero() ? TDateTime() : dataInizio.addDays(-2);
    const TDateTime stop = dataFine.isZero() ? TDateTime() : dataFine.addDays(1);
    bool open = false;
    TestOreRow day;
    // The working day's span in UTC: its length is real time.
    TDateTime dayStart, dayEnd;
    QStringList vehicles;
    QString currentVehicle;
    int restSince = 0;
    const auto closeDay = [&] {
        if (!open)
            return;
        day.VEICOLO = vehicles.size() == 1 ? vehicles.front()
                      : vehicles.isEmpty() ? currentVehicle
                                           : vehicles.join(u' ');
        day.DURATA = int((dayEnd.seconds() - dayStart.seconds()) / 60);
        day.DW_INIZIO = day.INIZIO.dayOfWeek();
        day.DW_FINE = day.FINE.dayOfWeek();
        m_testOre.push_back(day);
        vehicles.clear();
        open = false;
    };
    for (const TestActRow &r : m_timeline) {
        if (r.ENTRY_TIME < from)
            continue;
        if (!stop.isZero() && r.ENTRY_TIME >= stop)
            break;
        // Minutes are real ones; a row past the limit is cut one second before it.
        TDateTime end = localEnd(r), utcEnd = r.utcEnd();
        if (!stop.isZero() && end > stop) {
            end = stop.addSecs(-1);
            utcEnd = utcOfLocal(stop).addSecs(-1);
        }
        const int minutes = int((utcEnd.seconds() - r.utcStart.seconds()) / 60);
        const int act = r.checkAct();
        // Every first row of a working day closes the one before.
        if (r.NUOVO_GIORNO == 1)
            closeDay();
        if (!r.VIN.isEmpty()) {
            currentVehicle = r.VIN;
            if (act != ActRest && vehicles.size() < MaxVehicles && !vehicles.contains(r.VIN))
                vehicles << r.VIN;
        }
        if (act == ActRest) {
            if (open)
                restSince += minutes;
            continue;
        }
        int d = 0, n = 0;
        splitDayNight(r.utcStart, utcEnd, d, n);
        if (!open) {
            day = TestOreRow();
            day.INIZIO = r.ENTRY_TIME;
            day.FINE = end;
            dayStart = r.utcStart;
            dayEnd = utcEnd;
            const TCountryArray c = places.getWPCountry(r.ENTRY_TIME, end);
            day.COUNTRYS = countryText(c[0]);
            day.COUNTRYF = countryText(c[1]);
            addActivity(day, act, minutes, d, n);
            restSince = 0;
            open = true;
            continue;
        }
        day.FINE = end;
        dayEnd = utcEnd;
        day.RIPOSO = minutes + restSince;
        restSince = 0;
        addActivity(day, act, minutes, d, n);
    }
    // The last working day is written too.
    closeDay();
}

void AnalysisEngine::ElaboraRapportoOre24h(TDateTime dataInizio, TDateTime dataFine, const TLuoghiRegistrati &places)
{
    (void)dataFine;
    m_testOre.clear();
    const TDateTime from = dataInizio.isZero() ? TDateTime() : dataInizio.addDays(-2);
    std::map<int64_t, size_t> byDay; // calendar day -> row
    QString lastVehicle;
    for (const TestActRow &r : m_timeline) {
        if (r.ENTRY_TIME < from)
            continue;
        if (!r.VIN.isEmpty())
            lastVehicle = r.VIN;
        const int act = r.checkAct();
        if (act == ActRest)
            continue;
        const TCountryArray c = places.getWPCountry(r.ENTRY_TIME, localEnd(r));
        // Pieces cut at local midnight, each with its real minutes: on the nights the clock
        // changes a calendar day holds 23 or 25 hours. An empty piece makes no row.
        forEachLocalDay(r.utcStart, r.utcEnd(), [&](TDateTime s, TDateTime utcStart, TDateTime utcEnd) {
            const int minutes = int((utcEnd.seconds() - utcStart.seconds()) / 60);
            int d = 0, n = 0;
            splitDayNight(utcStart, utcEnd, d, n);
            const int64_t key = s.dayNumber();
            auto it = byDay.find(key);
            if (it == byDay.end()) {
                TestOreRow o;
                o.INIZIO = s.date();
                o.FINE = s.date().addSecs(TDateTime::SecsPerDay - 1);
                o.DW_INIZIO = o.DW_FINE = o.INIZIO.dayOfWeek();
                o.DURATA = int((utcOfLocal(o.INIZIO.addDays(1)).seconds() - utcOfLocal(o.INIZIO).seconds()) / 60);
                it = byDay.emplace(key, m_testOre.size()).first;
                m_testOre.push_back(o);
            }
            TestOreRow &o = m_testOre[it->second];
            addActivity(o, act, minutes, d, n);
            o.VEICOLO = lastVehicle;
            o.COUNTRYS = countryText(c[0]);
            o.COUNTRYF = countryText(c[1]);
        });
    }
}
