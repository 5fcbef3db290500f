#pragma once
// The cross-checks ("Verifiche Incrociate") between what the vehicle units and the driver cards
// recorded, for chosen vehicles, chosen drivers and a period:
//   - "Veicoli/Conducenti": the card insertions the vehicles recorded with a card of none of
//     the drivers (someone else drove the company's vehicles): mtListaV, report "Verifica1";
//   - "Conducenti/Veicoli": the vehicles on the drivers' cards that are none of the vehicles
//     (the company's drivers drove other vehicles): mtListaC, report "Verifica2".
// Used by the dialog, `cronarca report verifiche` and the tests alike.
//
// The period is of local days: from "Dal:" 00:00 (none: from the first record) to "Al:" 00:00,
// the "Al:" day itself left out; without "Al:" it runs to the end of today. Cards are compared
// by the driver's identification (the first 14 characters of the card number, any letter case),
// so a driver's renewed card is his; registration numbers without regard to letter case.
//
//   VerificheIncrociate v;
//   v.veicoliConducenti({vrns, drivers, dal, al});   // throws DbError
//   v.reportVerifiche1(al, dal, frxRep1());           // the pages, then myShowReport() ...

#include "core/MemTable.h"
#include "core/TDateTime.h"

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class ReportEngine;

struct VerificaConducente {
    int id = 0;         // DRIVERS_ID
    QString cardNumber; // the card in force, the full number
    QString surname, firstName;
};

struct VerificheInput {
    QStringList vehicles;                    // registration numbers
    std::vector<VerificaConducente> drivers;
    TDateTime dal, al;                       // local days; zero: not given
};

class VerificheIncrociate {
public:
    VerificheIncrociate();

    // "Verifica1": VRN, HOLDER_SURNAME, HOLDER_FIRST_NAME, FCARDNUM, CARD_INSERTION_TIME,
    // CARD_WITHDRAWAL_TIME (local times). During "Conducenti/Veicoli" the chosen vehicles (VRN).
    MemTable mtListaV;
    // "Verifica2": DRIVERS_ID, CARD_NUMBER, HOLDER_SURNAME, HOLDER_FIRST_NAME, VIN (the
    // registration number), FIRST_USE, LAST_USE (local times). During "Veicoli/Conducenti" the
    // chosen drivers (DRIVERS_ID, CARD_NUMBER: their identification).
    MemTable mtListaC;

    // The checks; each empties both tables first. Return the rows found. Throw DbError.
    int veicoliConducenti(const VerificheInput &in);
    int conducentiVeicoli(const VerificheInput &in);

    // Every vehicle of the archive (registration numbers, in the register's order) and every
    // driver with a card in force (by surname and name), as "all" takes them; a driver by
    // DRIVERS_ID (nullopt when absent). Throw DbError.
    static QStringList allVehicles();
    static std::vector<VerificaConducente> allDrivers();
    static std::optional<VerificaConducente> driverById(int id);

    // The UTC instants [from, to) of a period of local days, as of the local day today.
    static std::pair<TDateTime, TDateTime> bounds(TDateTime dal, TDateTime al, TDateTime today);

    // The reports over the tables: variables DAL and AL ("..............." for a bound not
    // given), NVEICOLI and NCONDUCENTI (how many were compared), NRIGHE (the rows found); the template "Verifica1"
    // (respectively "Verifica2") prepared in rep. False when the template could not be loaded.
    // The tables must outlive the output.
    bool reportVerifiche1(TDateTime al, TDateTime dal, ReportEngine &rep) const;
    bool reportVerifiche2(TDateTime al, TDateTime dal, ReportEngine &rep) const;

private:
    bool prepare(const QString &templateName, int rows, TDateTime al, TDateTime dal, ReportEngine &rep) const;
    void reset();
    int m_vehicles = 0, m_drivers = 0;
};
