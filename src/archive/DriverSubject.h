#pragma once
// A driver as the drivers list gives it to the work done over many drivers (the driver
// reports, the company view, the commands that take --driver again and again or --all).

#include "core/TDateTime.h"

#include <QString>
#include <optional>
#include <vector>

struct DriverSubject {
    int drvId = 0;
    QString identification; // DRIVER_IDENTIFICATION
    QString firstName, surname;
    QString remarks;        // OSSERVAZIONI
    TDateTime lastDownload; // ULTIMO_DOWNLOAD (UTC; zero: none)
    TDateTime cardExpire;   // CARD_VALIDITY_EXPIRE of the card in force (zero: none)

    // First name and surname, as the reports print it.
    QString name() const;
};

// The drivers whose card in force (V_VALID_CARDS) begins with their identification, ordered by
// surname and first name: all of them, or those of ids (the print list). Throws DbError.
std::vector<DriverSubject> driversWithCard(const std::vector<int> &ids = {});
// One driver by DRIVERS_ID, with the card in force when there is one; nullopt when there is no
// such driver. Throws DbError.
std::optional<DriverSubject> driverSubject(int drvId);
