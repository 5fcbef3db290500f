#pragma once
// What a vehicle unit recorded over one day or a run of days, for each of its two card slots:
// one line per activity period with the driver whose card was in the slot, the country and the
// GNSS position; totals per slot; the odometer at the start and end of the days, the distance
// and the average speed. Reads the archive through dm.
//
//   VehicleDayDetail v;
//   v.setVehicle(vehiclesId, vrn, vin);
//   v.build(day, day, false);                  // both slots and the odometer
//   v.mtVehicleAct[0], v.mtVehicleAct[1], v.FOdoBegin, v.FDistanceTraveled, ...

#include "core/MemTable.h"
#include "reports/DayDetail.h"

#include <array>
#include <vector>

// A slot's totals in seconds.
struct TVehicleSlotCounter {
    int32_t riposo = 0, estrazioneCarta = 0, disponibilita = 0, lavoro = 0, guida = 0;
};

// The texts of a slot's totals panel (and of the report's variables).
struct VehicleTotalsText {
    QString riposo, lavoro, disponibilita, guida, estrazione, totale;
};

// The texts of the odometer fields.
struct VehicleOdoText {
    QString begin, end, distance, speed;
};

class VehicleDayDetail {
public:
    VehicleDayDetail();

    void setVehicle(int vehiclesId, const QString &vrn, const QString &vin);
    // Both slots and the odometer for the days from actDate to actDate2; false when a slot
    // could not be read whole.
    bool build(TDateTime actDate, TDateTime actDate2, bool guidaSenzaCarta);

    // One slot's lines into mtVehicleAct[slot] and its totals (slot below 0 counts as 0, above
    // 1 as 1). With guidaSenzaCarta only driving without a card stays listed; the totals count
    // every line. False when the archive could not be read: the lines built so far stay.
    bool BuildVehicleActDataSet(int vehiclesId, TDateTime actDate, TDateTime actDate2, int slot, const QString &vrn,
                                bool guidaSenzaCarta = false);
    // The holder of the card in the slot over a period (UTC): "SURNAME FIRST_NAME", or empty.
    QString getDriverInfo(TDateTime oraInizio, TDateTime oraFine, const QString &vrn, int slot);
    // Whole seconds between the two instants, split into hours, minutes and seconds.
    static int64_t getDeltaTime(TDateTime oraInizio, TDateTime oraFine, int &days, int &hours, int &minutes, int &seconds);

    void updateActivityCounter(int activity, bool estrazioneCarta, TDateTime actBegin, TDateTime actEnd, int slot);
    void resetActivityCounter(int slot);
    VehicleTotalsText refreshActivityCounter(int slot) const;
    void updateOdoInfo(TDateTime actDate, TDateTime actDate2);
    VehicleOdoText refreshOdoInfo() const;

    // The map page at a line's position (decimal-degree texts) by the setting MAPURL; empty
    // when there is no position ("0") or the texts are no coordinates.
    // km/h of a distance driven in that time, to the nearest (halves to even); 0 without time.
    static int averageSpeed(int km, int64_t drivingSecs);
    static QString mapUrl(const QString &lat, const QString &lon);

    int vehiclesId() const { return FvehiclesId; }
    const QString &vrn() const { return Fvrn; }
    const QString &vin() const { return Fvin; }
    TDateTime actDate() const { return FactDate; }
    TDateTime actDate2() const { return FactDate2; }

    std::array<MemTable, 2> mtVehicleAct;
    std::array<TVehicleSlotCounter, 2> FactivityCounter;
    int FOdoBegin = -1, FOdoEnd = -1;
    int FDistanceTraveled = 0, FAverageSpeed = 0;

private:
    struct Period {
        TDateTime start;
        int A = 0, P = 0, C = 0;
    };
    struct CardInsertion {
        TDateTime insertion, withdrawal; // insertion without its seconds; withdrawal zero when empty
        QString name;
    };
    bool refreshContext(int vehiclesId, TDateTime actDate, TDateTime actDate2);
    bool buildSlot(TDateTime actDate, TDateTime actDate2, int slot, const QString &vrn, bool guidaSenzaCarta);
    void readInsertions(const QString &vrn, int slot, TDateTime to);
    void writeLine(int slot, const Period &p, TDateTime end, bool lastLine, QString &previousDriver);
    static void keepDrivingWithoutCard(MemTable &t);

    int FvehiclesId = 0;
    QString Fvrn, Fvin;
    TDateTime FactDate, FactDate2;
    DayDetail::DayContext m_context{TLuoghiRegistrati::Vehicle};
    std::vector<CardInsertion> m_insertions; // of one registration number and slot
    QString m_insertionsVrn;
    int m_insertionsSlot = -1;
    TDateTime m_insertionsTo; // insertions read up to this instant
};
