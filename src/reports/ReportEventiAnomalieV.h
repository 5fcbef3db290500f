#pragma once
// The events and faults report of the vehicles ("Eventi e anomalie", template
// "EventiAnomalieVeicoli1"): the type scan that finds which event and fault types the vehicles
// have in a period, and the report of one vehicle with the types kept, its over-speeding and
// its out-of-scope periods with the driver and the activities. Reads the archive through dm.
//
//   EventiAnomalieFlags flags;                       // all off
//   scanEventiAnomalieV(vrn, dal, al, selez, flags); // for each vehicle: the types found
//   EventiAnomalieSelection sel{flags, selez};
//   reportEventiAnomalieV(sel, in, frxRep1(), &why);

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReportInput.h"
#include "reports/VehicleReports.h"

#include <QStringList>
#include <array>
#include <utility>
#include <vector>

// The bits of "Selezione".
namespace Selez {
constexpr int Eventi = 1, Anomalie = 2, Velocita = 4, Out = 8, All = 15;
} // namespace Selez

// A group of event or fault types, as the check boxes of "Eventi/Anomalie" show them: entry i
// stands for code base + i; the last entry of every group but the first stands for a range of
// reserved codes.
struct TypeGroup {
    const char *name;        // "Eventi", "Anomalie", "AnomalieSens", "Guasti", "GuastiCarta"
    QString title;           // the group box's caption
    QString table, column;   // VEHICLE_EVENTS / EVENT_TYPE, VEHICLE_FAULTS / FAULT_TYPE
    QString parameter;       // the first entry's parameter: "firstEvt", "firstEvt1", ...
    int base = 0;            // code of entry 0
    int reservedFirst = -1;  // the codes of the last entry when it is a range; -1: entry = code
    int reservedLast = -1;
    QStringList captions;    // one per entry
    int entries() const { return int(captions.size()); }
    // The codes of an entry.
    std::pair<int, int> codes(int entry) const;
};

// The five groups in the order of the page: general events, security breaches of the vehicle
// unit, of the sensor, equipment faults, card faults.
const std::array<TypeGroup, 5> &typeGroups();
constexpr int GroupEventi = 0, GroupAnomalie = 1, GroupAnomalieSens = 2, GroupGuasti = 3, GroupGuastiCarta = 4;

// The group and entry of a stored code (0 to 79); {-1, -1} for any other.
std::pair<int, int> entryOfCode(int code);

// The five arrays of flags, one per group.
struct EventiAnomalieFlags {
    std::array<std::vector<bool>, 5> flags;
    EventiAnomalieFlags();
    bool get(int group, int entry) const { return flags[size_t(group)][size_t(entry)]; }
    void set(int group, int entry, bool on) { flags[size_t(group)][size_t(entry)] = on; }
    void clear();
    bool any(int group) const;
    // Every entry of every group on.
    static EventiAnomalieFlags all();
    // The entries whose codes are all among the codes given ("3,5,28-31" read by the caller):
    // an entry of a range is on when any code of its range is given.
    static EventiAnomalieFlags ofCodes(const std::vector<int> &codes);
};

// A group's type condition: the text for the statement and the codes bound to its parameters.
// "and (EVENT_TYPE = :firstEvt)" for one entry; "and ((EVENT_TYPE = :firstEvt) or (EVENT_TYPE =
// :firstEvt_1))" for more; a range entry "((EVENT_TYPE >= :firstEvt_2) and (EVENT_TYPE <=
// :firstEvt_3))". Empty when no entry of the group is on.
struct TypeCondition {
    QString sql;
    std::vector<std::pair<QString, int>> params;
};
TypeCondition typeCondition(int group, const EventiAnomalieFlags &f);

// The type scan of one vehicle (period in local time, zero: open): with Selez::Eventi every
// stored event type from 0 to 47 turns its entry on, with Selez::Anomalie every fault type from
// 48 to 79. Returns how many rows were seen. Throws DbError.
int scanEventiAnomalieV(const QString &vrn, TDateTime dal, TDateTime al, int selez, EventiAnomalieFlags &f);

struct EventiAnomalieSelection {
    EventiAnomalieFlags flags;
    int selez = Selez::All;
};

// The tables of one vehicle's report (datasets "EventiV", "AnomalieV", "VelocitaV", "OutV").
struct EventiAnomalieTables {
    MemTable mtQEventiV, mtQAnomalieV, mtQVelocitaV, mtVeicoliOut;
    EventiAnomalieTables();
    // "RESULT": what the report found nothing of.
    QString result() const;
};

// Fills the tables of one vehicle. Throws DbError.
void buildEventiAnomalieV(const EventiAnomalieSelection &sel, const VehicleReportInput &in, EventiAnomalieTables &t);
// reportEventiAnomalieV: builds the tables and prepares the report (the engine keeps them).
bool reportEventiAnomalieV(const EventiAnomalieSelection &sel, const VehicleReportInput &in, ReportEngine &rep,
                           QString *failure);
// The builder of the report loop with this selection.
VehicleReportBuilder eventiAnomalieBuilder(const EventiAnomalieSelection &sel);

// getActivitiesVehicle: the activity of the driver slot at the start of [dal, al) (UTC, as
// stored), or the first one after it while earlier rows are pending; -1 when no row. activities
// receives the names of every activity seen, in code order, joined by "; ". Rows are read in
// the order of FULL_DATE. Throws DbError.
int getActivitiesVehicle(const QString &vrn, QString &activities, TDateTime dal, TDateTime al);
