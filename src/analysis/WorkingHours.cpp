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

void splitDayNight(TDateTime s, TDateTime e, int &day, int &night)
{
    Tdm::splitDayNight(s, e, ActiveUser.Notturno_Iniz, ActiveUser.Notturno_Fine, day, night);
}
} // namespace

void AnalysisEngine::ElaboraRapportoOre(TDateTime dataInizio, TDateTime dataFine, const TLuoghiRegistrati &places)
{
    m_testOre.clear();
    const TDateTime from = dataInizio.isZero() ? TDateTime() : dataInizio.addDays(-2);
    const TDateTime stop = dataFine.isZero() ? TDateTime() : dataFine.addDays(1);
    bool open = false;
    TestOreRow day;
    QStringList vehicles;
    QString currentVehicle;
    int restSince = 0;
    const auto closeDay = [&] {
        if (!open)
            return;
        day.VEICOLO = vehicles.size() == 1 ? vehicles.front()
                      : vehicles.isEmpty() ? currentVehicle
                                           : vehicles.join(u' ');
        day.DURATA = int((day.FINE.seconds() - day.INIZIO.seconds()) / 60);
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
        TDateTime end = r.end();
        if (!stop.isZero() && end > stop)
            end = stop.addSecs(-1);
        const int minutes = int((end.seconds() - r.ENTRY_TIME.seconds()) / 60);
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
        splitDayNight(r.ENTRY_TIME, end, d, n);
        if (!open) {
            day = TestOreRow();
            day.INIZIO = r.ENTRY_TIME;
            day.FINE = end;
            const TCountryArray c = places.getWPCountry(r.ENTRY_TIME, end);
            day.COUNTRYS = countryText(c[0]);
            day.COUNTRYF = countryText(c[1]);
            addActivity(day, act, minutes, d, n);
            restSince = 0;
            open = true;
            continue;
        }
        day.FINE = end;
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
        const TDateTime end = r.end();
        const TCountryArray c = places.getWPCountry(r.ENTRY_TIME, end);
        // Pieces cut at midnight; an empty piece makes no row.
        for (TDateTime s = r.ENTRY_TIME; s < end;) {
            const TDateTime pieceEnd = std::min(end, s.date().addDays(1));
            const int minutes = int((pieceEnd.seconds() - s.seconds()) / 60);
            int d = 0, n = 0;
            splitDayNight(s, pieceEnd, d, n);
            const int64_t key = s.dayNumber();
            auto it = byDay.find(key);
            if (it == byDay.end()) {
                TestOreRow o;
                o.INIZIO = s.date();
                o.FINE = s.date().addSecs(TDateTime::SecsPerDay - 1);
                o.DW_INIZIO = o.DW_FINE = o.INIZIO.dayOfWeek();
                it = byDay.emplace(key, m_testOre.size()).first;
                m_testOre.push_back(o);
            }
            TestOreRow &o = m_testOre[it->second];
            o.DURATA = 1440;
            addActivity(o, act, minutes, d, n);
            o.VEICOLO = lastVehicle;
            o.COUNTRYS = countryText(c[0]);
            o.COUNTRYF = countryText(c[1]);
            s = pieceEnd;
        }
    }
}
