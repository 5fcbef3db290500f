#pragma once
// Helpers of the driver card storage steps (the steps themselves are TTachoFile members).

#include "storage/ArchiveCopy.h"
#include "core/TDateTime.h"

#include <QString>
#include <cstddef>

class TTachoFile;
struct TDriverCardFile;
struct TCardVehicleRecord;

// The texts a card import stores for its holder and card, from EF_Identification (second
// generation when present) and EF_Driving_Licence_Info.
struct CardHolderTexts {
    QString firstName, surname;   // upper-cased (a to z only)
    QString firstName1, surname1; // as decoded, trimmed
    QString cardNumber;           // card number text
    QString driverIdentification; // its first 14 characters
    QString language;             // preferred language, trimmed
    QString licenceNumber;        // driving licence number, trimmed; empty without the EF
};
CardHolderTexts cardHolderTexts(const TTachoFile &f);

// DRIVER_ACT.MATCH_FIELD: driver as 9 digits, the day as day-month-year (ddmmyyyy), slot as 2
// digits, minute of the day as 5 digits.
QString cardActivityMatchField(int driversId, TDateTime day, int slot, int minute);
// The day lies within the card's validity, compared as calendar days; false without both dates.
bool cardDayWithinValidity(TDateTime day, TDateTime validityBegin, TDateTime expiry);
// A vehicle-used record with both uses set and the last not before the first.
bool cardVehicleRecordStored(const TCardVehicleRecord &r);
size_t cardPlacesCount(const TTachoFile &f);
// The download date-time of a card file: from its name (C_yyyymmdd_hhmm...DDD, also returned
// in *fromName), else its last activity day, else the file's last-modified time.
TDateTime cardDownloadDateTime(const TDriverCardFile &rec, NameDate *fromName = nullptr);
