#pragma once
// What the driver report builders are given for one driver: the register's values of the
// driver and the period asked. The driver reports dialog and `cronarca report` fill it from
// the drivers list (reports/DriverReports.h).

#include "core/TDateTime.h"

#include <QString>

struct DriverReportInput {
    int drvId = 0;         // DRIVERS_ID
    QString cardId;        // DRIVER_IDENTIFICATION, printed as the card
    QString driver;        // the name printed: first name and surname
    // The days asked, local time (zero: not given on that side).
    TDateTime dal, al;
    TDateTime lastDown;    // ULTIMO_DOWNLOAD (UTC; zero: none)
    TDateTime cardExpire;  // CARD_VALIDITY_EXPIRE of the card in force (zero: not known)
    // true: the pages replace the ones prepared before; false: they follow them (batches).
    bool reset = true;
};

// A period bound as the reports print it: "dd/mm/yyyy", or "..............." when not given.
inline QString periodoReport(TDateTime t) { return t.seconds() <= 0 ? QStringLiteral("...............") : t.toItalianDate(); }
