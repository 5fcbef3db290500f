// Driver card storage: a decoded card download into the archive, in one unit of work of the
// data module's transaction. Every detail table is written with an update-or-insert on its
// natural key, so overlapping and repeated downloads never duplicate a row; rows the archive
// already holds unchanged are not sent again (RowWriter).

#include "storage/CardStorage.h"
#include "storage/DownloadCommon.h"
#include "storage/PendingCopies.h"
#include "storage/StoredRows.h"
#include "core/FaultPoint.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"

#include "tacho/card/CardEFs.h"
#include "core/Codec.h"
#include "core/Progress.h"
#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"

#include <QDate>
#include <QHash>

namespace {

// Both ends of the 32-bit range stand for "no time". Records whose times are used as keys or
// compared are filtered with this before binding; bindTime does not use it and goes by the
// converted value instead.
bool unsetTime(uint32_t t) { return t == 0 || t == 0xFFFFFFFFu; }

// A tachograph instant; the "no value" pattern becomes null.
template <class Target>
void bindTime(Target &q, const QString &name, uint32_t t)
{
    // The test is made on the converted value, so whatever UnixToDateTime turns into a zero
    // date-time reaches the database as null and not as a date of its own.
    const TDateTime v = UnixToDateTime(t);
    if (v.isZero())
        q.setNull(name);
    else
        q.setTimestamp(name, v);
}

// Takes a value already converted, unlike bindTime. A card date that is not set is stored as null,
// so that queries on validity do not meet an invented day.
void bindDate(Statement &q, const QString &name, TDateTime v)
{
    if (v.isZero())
        q.setNull(name);
    else
        q.setDate(name, v);
}

// The steps call this once before their loops and then set the columns of each record, so the
// target has to keep a bound value from one add() to the next. The statement must have all three
// parameters: DRIVER_ACT has no CARD_NUMBER, which is why UpdateDriverActivities binds its two ids
// itself.
template <class Target>
void bindOwner(Target &q, int driversId, int driversCardId, const QString &cardNumber)
{
    q.setInt(QStringLiteral("DRIVERS_ID"), driversId);
    q.setInt(QStringLiteral("DRIVERS_CARD_ID"), driversCardId);
    q.setText(QStringLiteral("CARD_NUMBER"), cardNumber);
}

// Replaces any reason already recorded. The step name goes in front, so a database error in the
// events step reads "EF_Events: " followed by the error's text.
void failWith(TTachoFile &f, const QString &step, const DbError &e)
{
    f.failureReason = QStringLiteral("%1: %2").arg(step, failureText(e));
}

} // namespace

// The key has fixed-width fields, so that equal inputs give equal text and neighbouring fields
// cannot run into each other. Driver 42, 7 March 2024, slot 0, minute 485 gives 000000042 07 03
// 2024 00 00485 without the spaces. Rows already stored carry this text, so a change of order or
// width would stop new downloads from matching them.
QString cardActivityMatchField(int driversId, TDateTime day, int slot, int minute)
{
    int y = 0, m = 0, d = 0;
    day.decodeDate(y, m, d);
    // Day as day, month, year: the key must never depend on a date format's letters. Written
    // digit by digit (a year-long card makes tens of thousands of keys); a value that does not
    // fit its width is written whole, as QString::arg would.
    struct Part {
        // limit is the first value too large for width digits, that is 10 to the power of width.
        // The two have to be changed together, and a width above 9 would also need a larger digits
        // buffer below.
        int value, width, limit;
    };
    const Part parts[] = {{driversId, 9, 1000000000}, {d, 2, 100}, {m, 2, 100}, {y, 4, 10000}, {slot, 2, 100}, {minute, 5, 100000}};
    QString key;
    // 24 is the sum of the widths, 9 + 2 + 2 + 4 + 2 + 5, so an ordinary key is built with a
    // single allocation.
    key.reserve(24);
    for (const Part &p : parts) {
        if (p.value >= 0 && p.value < p.limit) {
            char16_t digits[9];
            int v = p.value;
            // Digits are taken from the right and the places left over become zeros: 485 in width
            // 5 fills 5, 8, 4, 0, 0 from the last place to the first.
            for (int i = p.width - 1; i >= 0; --i, v /= 10)
                digits[i] = char16_t(u'0' + v % 10);
            // The buffer has no terminating zero, so the length is passed explicitly. The cast
            // holds because a QChar is one 16-bit code unit, as a char16_t is.
            key.append(reinterpret_cast<const QChar *>(digits), p.width);
        } else {
            // The width given to arg is a minimum, so nothing is cut off: a slot of 100 is written
            // as three digits and the key grows to 25 characters.
            key += QStringLiteral("%1").arg(p.value, p.width, 10, QChar(u'0'));
        }
    }
    return key;
}

// Both end days count as valid. For a validity beginning on 10 March at 15:00, the record of 10
// March at 00:00 is earlier as an instant but has the same day number, so it is kept.
bool cardDayWithinValidity(TDateTime day, TDateTime validityBegin, TDateTime expiry)
{
    // With either bound missing no day can be placed, so each day is refused.
    // UpdateDriverActivities then stores no activity for the card, and that alone does not make
    // the import fail.
    if (validityBegin.isZero() || expiry.isZero())
        return false;
    // Calendar days: a card whose validity begins during a day keeps that day's activities.
    const int64_t d = day.dayNumber();
    return validityBegin.dayNumber() <= d && d <= expiry.dayNumber();
}

// Runs the storage steps in order inside the shared transaction and either commits them together
// or takes them all back. Each step returns false after setting failureReason, and the chain of
// "ok &&" stops at the first one that does. UpdateDrivers has to come before the detail steps,
// because they need its ids and the fields it fills in driverCardFileRec.
bool TTachoFile::UpdateDriverCardDB(TDateTime dwnDateTime, int info)
{
    Q_UNUSED(dwnDateTime); // the download date-time comes from the file (UpdateDriversDownloadInfo)
    if (!archiveOpen()) {
        failureReason = QStringLiteral("archivio non aperto");
        return false;
    }
    // Work still pending in the shared transaction is committed first, so that the rollback at the
    // end takes back this file's rows and nothing written before them. If this commit fails,
    // nothing of the file has been started and the function can return directly.
    try {
        dm->Transaction1().commitRetaining();
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("transazione"), e);
        return false;
    }

    // The object may hold values from an earlier attempt. They are cleared so that a step which
    // fails early cannot leave another card's ids, dates or copy path behind; the zero
    // drivers_card_id is also what the check after UpdateDrivers relies on.
    TDriverCardFile &rec = driverCardFileRec;
    rec.drivers_id = 0;
    rec.drivers_card_id = 0;
    rec.cardNumber.clear();
    rec.firstName.clear();
    rec.surName.clear();
    rec.licenceNumber.clear();
    rec.cardIssueDate = rec.cardValidityBegin = rec.cardExpiryDate = TDateTime();
    rec.firstActivityRecordDate = rec.lastActivityRecordDate = 0;
    archivedCopy.clear();
    archivedCopyCreated = false;

    // The claim comes before any row is written, and without it UpdateDrivers is not run.
    // TACHO_SIGNATURE_FAILURE1 becomes TACHO_SIGNATURE_FAILURE and any other info value counts as
    // successful; UpdateDriversDownloadInfo below is given the same mapping, and the two must stay
    // alike.
    const bool claimed =
        ClaimStoredDownload(info == TACHO_SIGNATURE_FAILURE1 ? TACHO_SIGNATURE_FAILURE : TACHO_SUCCESSFULL);
    const int driversId = claimed ? UpdateDrivers() : 0;
    // Both ids are tested because UpdateDrivers can return a valid driver and still have failed on
    // the card: a database error there leaves drivers_card_id at 0.
    bool ok = claimed && driversId > 0 && rec.drivers_card_id > 0;
    // The general text is a fallback for when no step has given a more exact reason.
    if (!ok && failureReason.isEmpty())
        failureReason = QStringLiteral("conducente o carta non registrabili");
    const int cardId = rec.drivers_card_id;
    const QString cardNumber = rec.cardNumber;
    ok = ok && UpdateDriverEvents(driversId, cardId, cardNumber);
    ok = ok && UpdateDriverFaults(driversId, cardId, cardNumber);
    ok = ok && UpdateDriverPlaces(driversId, cardId, cardNumber);
    ok = ok && UpdateDriverVehiclesUsed(driversId, cardId, cardNumber);
    ok = ok && UpdateDriverActivities(driversId, cardId, cardNumber);
    ok = ok && UpdateDriverSpecificConditions(driversId, cardId, cardNumber);
    // Filled by UpdateDriversDownloadInfo. That step has to precede
    // UpdateDriversUltimoDownloadInfo, which works from the download record and would otherwise
    // miss this file.
    TDateTime downloadDateTime;
    ok = ok && UpdateDriversDownloadInfo(downloadDateTime,
                                         info == TACHO_SIGNATURE_FAILURE1 ? TACHO_SIGNATURE_FAILURE : TACHO_SUCCESSFULL);
    ok = ok && UpdateDriversUltimoDownloadInfo(driversId, cardId, downloadDateTime);
    // A stop signal (Ctrl-C, SIGTERM) while the file was stored: it is not half kept.
    interrupted = ok && interruptRequested();
    // interrupted is set only when every step succeeded, so a caller can tell a stop request from
    // a failed step. Clearing ok sends the stopped import down the same rollback path as a
    // failure.
    ok = ok && !interrupted;

    try {
        if (ok) {
            faultPoint("storage-before-commit");
            dm->Transaction1().commitRetaining();
            // Cleared after the commit, not before. Should the program die between the two, the
            // copy is still listed and the next start can check it against the records; in the
            // other order, a crash before the commit would leave a copy that nothing lists.
            PendingCopies::clear();
            return true;
        }
    } catch (const DbError &e) {
        // No return here: a failed commit continues to the rollback below, just as a failed step
        // does.
        failWith(*this, QStringLiteral("conferma"), e);
    }
    // An error of the rollback itself is ignored, so that failureReason keeps the original cause
    // and the clean-up still runs. The copy is deleted only if this import created it; identical
    // content found in the archive belongs to an earlier download and stays.
    try {
        dm->Transaction1().rollbackRetaining();
    } catch (const DbError &) {
    }
    // Nothing of this file stays: neither its rows nor a copy made for it.
    if (archivedCopyCreated)
        removeFile(archivedCopy);
    archivedCopy.clear();
    archivedCopyCreated = false;
    // Comes after the file's removal, for the same reason as after the commit: until then the list
    // is what lets the next start finish the clean-up.
    PendingCopies::clear();
    return false;
}

// Finds or creates the driver, refreshes the driver's data, then finds or creates the card, and
// leaves the results in driverCardFileRec for the later steps. Returns 0 when no driver could be
// identified. A positive result does not prove that the card was stored, so the caller must look
// at drivers_card_id too.
int TTachoFile::UpdateDrivers()
{
    TDriverCardFile &rec = driverCardFileRec;
    // The same preference for the second generation as in cardHolderTexts. The two must agree, or
    // the names and card number would come from one block and the birth date and validity from the
    // other.
    const TEF_Identification *ident = EF_Identification2 ? EF_Identification2.get() : EF_Identification.get();
    if (!ident) {
        failureReason = QStringLiteral("identificazione della carta assente");
        return 0;
    }
    const CardHolderTexts h = cardHolderTexts(*this);
    const TDatef &birth = ident->driverCardHolderIdentification.cardHolderBirthDate;
    // The birth date takes part in finding the driver and is stored in the row, so an impossible
    // one, such as 31 February, stops the import before any query is made.
    if (!QDate::isValid(birth.year, birth.month, birth.day)) {
        failureReason = QStringLiteral("data di nascita del titolare non valida");
        return 0;
    }
    const TDateTime birthDate = TDateTime::fromDate(birth.year, birth.month, birth.day);
    const TCardIdentification &card = ident->cardIdentification;

    int driversId = 0;
    try {
        // Each name may match as decoded or in capitals: "Rossi" finds a row holding "Rossi" or
        // "ROSSI". Besides the names, either the birth date or the identification must agree, so a
        // driver is still found when one of those two was stored differently. If several rows
        // match, the lowest DRIVERS_ID is taken, which keeps repeated imports on the same driver.
        auto match = dm->cachedQuery(QStringLiteral(
            "SELECT DRIVERS_ID FROM DRIVERS "
            "WHERE (((FIRST_NAME = :FIRST_NAME) OR (FIRST_NAME = :FIRST_NAME1)) AND "
            "((SURNAME = :SURNAME) OR (SURNAME = :SURNAME1)) AND "
            "((CARD_HOLDER_BIRTH_DATE = :CARD_HOLDER_BIRTH_DATE) OR (DRIVER_IDENTIFICATION = :DRIVER_IDENTIFICATION))) "
            "ORDER BY DRIVERS_ID"));
        match->setText(QStringLiteral("FIRST_NAME"), h.firstName);
        match->setText(QStringLiteral("FIRST_NAME1"), h.firstName1);
        match->setText(QStringLiteral("SURNAME"), h.surname);
        match->setText(QStringLiteral("SURNAME1"), h.surname1);
        match->setDate(QStringLiteral("CARD_HOLDER_BIRTH_DATE"), birthDate);
        match->setText(QStringLiteral("DRIVER_IDENTIFICATION"), h.driverIdentification);
        match->execute();
        if (match->next())
            driversId = int(match->asInt64(0));
        match->close();

        if (driversId <= 0) {
            // Another seat may be creating the same driver now: one of the two waits and then
            // finds it.
            holdImportLock(QStringLiteral("DRIVERS/%1/%2").arg(h.surname, h.firstName));
            auto ins = dm->cachedQuery(QStringLiteral(
                "INSERT INTO DRIVERS (CARD_TYPE, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION, "
                "CARD_HOLDER_BIRTH_DATE, CARD_HOLDER_LANGUAGE, WS_NAME, WS_ADDRESS) "
                "VALUES (:CARD_TYPE, :FIRST_NAME, :SURNAME, :DRIVER_IDENTIFICATION, "
                ":CARD_HOLDER_BIRTH_DATE, :CARD_HOLDER_LANGUAGE, :WS_NAME, :WS_ADDRESS) RETURNING DRIVERS_ID"));
            ins->setInt(QStringLiteral("CARD_TYPE"), ident->cardType);
            // The names are stored in the capital form, one of the two that the search above looks
            // for, so the driver's next download finds this row.
            ins->setText(QStringLiteral("FIRST_NAME"), h.firstName);
            ins->setText(QStringLiteral("SURNAME"), h.surname);
            ins->setText(QStringLiteral("DRIVER_IDENTIFICATION"), h.driverIdentification);
            ins->setDate(QStringLiteral("CARD_HOLDER_BIRTH_DATE"), birthDate);
            ins->setText(QStringLiteral("CARD_HOLDER_LANGUAGE"), h.language);
            ins->setText(QStringLiteral("WS_NAME"), QString());
            ins->setText(QStringLiteral("WS_ADDRESS"), QString());
            ins->execute();
            driversId = ins->asInt(QStringLiteral("DRIVERS_ID"));
        }
        rec.drivers_id = uint32_t(driversId);

        // Since the search accepts a match on either the birth date or the identification, this
        // brings both up to date with the card. The names are left alone, so a row found by its
        // decoded spelling keeps it. For a driver just inserted the values are the same ones
        // again.
        auto upd = dm->cachedQuery(QStringLiteral(
            "UPDATE DRIVERS SET DRIVER_IDENTIFICATION = :DRIVER_IDENTIFICATION, "
            "CARD_HOLDER_BIRTH_DATE = :CARD_HOLDER_BIRTH_DATE, CARD_HOLDER_LANGUAGE = :CARD_HOLDER_LANGUAGE "
            "WHERE DRIVERS_ID = :DRIVERS_ID"));
        upd->setText(QStringLiteral("DRIVER_IDENTIFICATION"), h.driverIdentification);
        upd->setDate(QStringLiteral("CARD_HOLDER_BIRTH_DATE"), birthDate);
        upd->setText(QStringLiteral("CARD_HOLDER_LANGUAGE"), h.language);
        upd->setInt(QStringLiteral("DRIVERS_ID"), driversId);
        upd->execute();

        // The card's own licence number is preferred. When the card gives none, the one already
        // stored for it is used, so that the rows of DRIVER_PLACES still carry a licence number.
        QString licence = h.licenceNumber;
        int cardId = 0;
        // A card belongs to a driver and a number together. The same driver with a new card number
        // gets a second DRIVERS_CARD row, and the old card's row remains.
        auto find = dm->cachedQuery(QStringLiteral(
            "SELECT DRIVERS_CARD_ID, DRIVING_LICENCE_NUMBER FROM DRIVERS_CARD "
            "WHERE (DRIVERS_ID = :DRIVERS_ID AND CARD_NUMBER = :CARD_NUMBER) ORDER BY DRIVERS_CARD_ID"));
        find->setInt(QStringLiteral("DRIVERS_ID"), driversId);
        find->setText(QStringLiteral("CARD_NUMBER"), h.cardNumber);
        find->execute();
        if (find->next()) {
            cardId = int(find->asInt64(0));
            if (licence.isEmpty())
                licence = find->asText(1);
        }
        find->close();

        if (cardId > 0) {
            // An empty licence number means that this download has none, so it must not blank the
            // stored one. The other columns of a known card are not rewritten.
            if (!h.licenceNumber.isEmpty()) {
                auto lic = dm->cachedQuery(QStringLiteral("UPDATE DRIVERS_CARD SET DRIVING_LICENCE_NUMBER = :DRIVING_LICENCE_NUMBER "
                                                        "WHERE DRIVERS_CARD_ID = :DRIVERS_CARD_ID"));
                lic->setText(QStringLiteral("DRIVING_LICENCE_NUMBER"), h.licenceNumber);
                lic->setInt(QStringLiteral("DRIVERS_CARD_ID"), cardId);
                lic->execute();
            }
        } else {
            auto ins = dm->cachedQuery(QStringLiteral(
                "INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, DRIVING_LICENCE_NUMBER, CARD_ISSUING_STATE, "
                "CARD_AUTHORITY_NAME, CARD_ISSUE_DATE, CARD_VALIDITY_BEGIN, CARD_VALIDITY_EXPIRE) "
                "VALUES (:DRIVERS_ID, :CARD_NUMBER, :DRIVING_LICENCE_NUMBER, :CARD_ISSUING_STATE, "
                ":CARD_AUTHORITY_NAME, :CARD_ISSUE_DATE, :CARD_VALIDITY_BEGIN, :CARD_VALIDITY_EXPIRE) "
                "RETURNING DRIVERS_CARD_ID"));
            ins->setInt(QStringLiteral("DRIVERS_ID"), driversId);
            ins->setText(QStringLiteral("CARD_NUMBER"), h.cardNumber);
            ins->setText(QStringLiteral("DRIVING_LICENCE_NUMBER"), h.licenceNumber);
            ins->setInt(QStringLiteral("CARD_ISSUING_STATE"), card.cardIssuingMemberState);
            ins->setText(QStringLiteral("CARD_AUTHORITY_NAME"), decodeName(card.cardIssuingAuthorityName));
            // These three go through bindDate, so a date missing on the card is stored as null.
            bindDate(*ins, QStringLiteral("CARD_ISSUE_DATE"), UnixToDateTime(card.cardIssueDate));
            bindDate(*ins, QStringLiteral("CARD_VALIDITY_BEGIN"), UnixToDateTime(card.cardValidityBegin));
            bindDate(*ins, QStringLiteral("CARD_VALIDITY_EXPIRE"), UnixToDateTime(card.cardExpiryDate));
            ins->execute();
            cardId = ins->asInt(QStringLiteral("DRIVERS_CARD_ID"));
        }

        // Assigned after the last statement on purpose: an error in any of them jumps to the
        // handler with drivers_card_id still 0, which is how the caller learns that the card is
        // not there.
        rec.drivers_card_id = cardId;
        rec.cardNumber = h.cardNumber;
        rec.firstName = h.firstName;
        rec.surName = h.surname;
        rec.licenceNumber = licence;
        rec.cardIssueDate = UnixToDateTime(card.cardIssueDate);
        // UpdateDriverActivities filters the days with these two dates, taken from the card just
        // read and not from the stored row.
        rec.cardValidityBegin = UnixToDateTime(card.cardValidityBegin);
        rec.cardExpiryDate = UnixToDateTime(card.cardExpiryDate);
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("conducente"), e);
    }
    return driversId;
}

// The pattern of the detail steps: the columns common to all rows are bound once, each record sets
// its own columns and is queued with add(), and write() sends the rows at the end. A database
// error becomes failureReason and false, and the caller then rolls everything back.
bool TTachoFile::UpdateDriverEvents(int driversId, int driversCardId, const QString &cardNumber)
{
    ProgressUpdateInfo(QStringLiteral("Eventi"));
    try {
        // The list of key columns repeats the MATCHING clause, and a change to one needs the same
        // change to the other. VRI is outside the key, so a repeated event with another
        // registration updates the row and does not add one.
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_EVENTS"),
            QStringLiteral(
                "UPDATE OR INSERT INTO DRIVER_EVENTS (CARD_NUMBER, EVENT_ID, BEGIN_TIME, END_TIME, VRI, DRIVERS_ID, DRIVERS_CARD_ID) "
                "VALUES (:CARD_NUMBER, :EVENT_ID, :BEGIN_TIME, :END_TIME, :VRI, :DRIVERS_ID, :DRIVERS_CARD_ID) "
                "MATCHING (CARD_NUMBER, EVENT_ID, BEGIN_TIME, END_TIME)"),
            QStringList{QStringLiteral("CARD_NUMBER"), QStringLiteral("EVENT_ID"), QStringLiteral("BEGIN_TIME"),
                        QStringLiteral("END_TIME")});
        bindOwner(*q, driversId, driversCardId, cardNumber);
        // The casts give both pointers one type, as a braced list in a range-for needs. A
        // generation that the card does not have is a null pointer and is skipped, so a card with
        // neither writes no events and succeeds.
        for (const TEF_Events_Data *ef : {static_cast<const TEF_Events_Data *>(EF_Events_Data.get()),
                                          static_cast<const TEF_Events_Data *>(EF_Events_Data2.get())}) {
            if (!ef)
                continue;
            for (const auto &group : ef->cardEventRecords)
                for (const TCardEventRecord &r : group) {
                    q->setInt(QStringLiteral("EVENT_ID"), r.eventType);
                    // An unset time is bound as null although it is part of the key. Firebird's
                    // MATCHING treats two nulls as equal, so such an event meets its own row again
                    // in the next download.
                    bindTime(*q, QStringLiteral("BEGIN_TIME"), r.eventBeginTime);
                    bindTime(*q, QStringLiteral("END_TIME"), r.eventEndTime);
                    q->setText(QStringLiteral("VRI"), registrationNumberText(r.eventVehicleRegistration.vehicleRegistrationNumber));
                    q->add();
                }
        }
        // Names the columns that bound the stored rows to compare with: this card number and the
        // span of the begin times. Both belong to the key, so a row that could match cannot lie
        // outside that range.
        q->write(QStringLiteral("CARD_NUMBER"), QStringLiteral("BEGIN_TIME"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Events"), e);
        return false;
    }
}

// Works as UpdateDriverEvents does, with FAULT_TYPE in the key where events have EVENT_ID. A fault
// recorded in both generations with the same type and times has one key and ends as one row.
bool TTachoFile::UpdateDriverFaults(int driversId, int driversCardId, const QString &cardNumber)
{
    ProgressUpdateInfo(QStringLiteral("Anomalie"));
    try {
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_FAULTS"),
            QStringLiteral(
                "UPDATE OR INSERT INTO DRIVER_FAULTS (CARD_NUMBER, FAULT_TYPE, BEGIN_TIME, END_TIME, VRI, DRIVERS_ID, DRIVERS_CARD_ID) "
                "VALUES (:CARD_NUMBER, :FAULT_TYPE, :BEGIN_TIME, :END_TIME, :VRI, :DRIVERS_ID, :DRIVERS_CARD_ID) "
                "MATCHING (CARD_NUMBER, FAULT_TYPE, BEGIN_TIME, END_TIME)"),
            QStringList{QStringLiteral("CARD_NUMBER"), QStringLiteral("FAULT_TYPE"), QStringLiteral("BEGIN_TIME"),
                        QStringLiteral("END_TIME")});
        bindOwner(*q, driversId, driversCardId, cardNumber);
        for (const TEF_Faults_Data *ef : {static_cast<const TEF_Faults_Data *>(EF_Faults_Data.get()),
                                          static_cast<const TEF_Faults_Data *>(EF_Faults_Data2.get())}) {
            if (!ef)
                continue;
            for (const auto &group : ef->cardFaultRecords)
                for (const TCardFaultRecord &r : group) {
                    q->setInt(QStringLiteral("FAULT_TYPE"), r.faultType);
                    bindTime(*q, QStringLiteral("BEGIN_TIME"), r.faultBeginTime);
                    bindTime(*q, QStringLiteral("END_TIME"), r.faultEndTime);
                    q->setText(QStringLiteral("VRI"), registrationNumberText(r.faultVehicleRegistration.vehicleRegistrationNumber));
                    q->add();
                }
        }
        q->write(QStringLiteral("CARD_NUMBER"), QStringLiteral("BEGIN_TIME"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Faults"), e);
        return false;
    }
}

// The key holds the driver and not the card number, so an entry that also appears on the driver's
// next card updates the existing row, which then names that card. The entry type is in the key as
// well: two entries at the same instant with different types stay two rows.
bool TTachoFile::UpdateDriverPlaces(int driversId, int driversCardId, const QString &cardNumber)
{
    const std::vector<const TEF_Places *> efs = {EF_Places.get(), EF_Places2.get()};
    // A card without places is normal, so this is a success and shows no progress step.
    if (cardPlacesCount(*this) == 0)
        return true;
    ProgressUpdateInfo(QStringLiteral("Luoghi"));
    try {
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_PLACES"),
            QStringLiteral("UPDATE OR INSERT INTO DRIVER_PLACES (ENTRY_TIME, CARD_NUMBER, DRIVING_LICENCE_NUMBER, DAILY_WP_ID, "
                           "DAILY_WP_COUNTRY, DAILY_WP_REGION, VEHICLE_ODOMETER_VALUE, DRIVERS_ID, DRIVERS_CARD_ID) "
                           "VALUES (:ENTRY_TIME, :CARD_NUMBER, :DRIVING_LICENCE_NUMBER, :DAILY_WP_ID, "
                           ":DAILY_WP_COUNTRY, :DAILY_WP_REGION, :VEHICLE_ODOMETER_VALUE, :DRIVERS_ID, :DRIVERS_CARD_ID) "
                           "MATCHING (ENTRY_TIME, DRIVERS_ID, DAILY_WP_ID)"),
            QStringList{QStringLiteral("ENTRY_TIME"), QStringLiteral("DRIVERS_ID"), QStringLiteral("DAILY_WP_ID")});
        bindOwner(*q, driversId, driversCardId, cardNumber);
        // Read from driverCardFileRec, where UpdateDrivers may have put the stored number in place
        // of a missing one. It is the same for all places and is bound once.
        q->setText(QStringLiteral("DRIVING_LICENCE_NUMBER"), driverCardFileRec.licenceNumber);
        for (const TEF_Places *ef : efs) {
            if (!ef)
                continue;
            for (const TPlaceRecord &r : ef->placeRecords) {
                bindTime(*q, QStringLiteral("ENTRY_TIME"), r.entryTime);
                q->setInt(QStringLiteral("DAILY_WP_ID"), r.entryTypeDailyWorkPeriod);
                q->setInt(QStringLiteral("DAILY_WP_COUNTRY"), r.dailyWorkPeriodCountry);
                q->setInt(QStringLiteral("DAILY_WP_REGION"), r.dailyWorkPeriodRegion);
                q->setInt64(QStringLiteral("VEHICLE_ODOMETER_VALUE"), r.vehicleOdometerValue);
                q->add();
            }
        }
        q->write(QStringLiteral("DRIVERS_ID"), QStringLiteral("ENTRY_TIME"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Places"), e);
        return false;
    }
}

bool TTachoFile::UpdateDriverVehiclesUsed(int driversId, int driversCardId, const QString &cardNumber)
{
    // The pointers lead into the record lists of the two blocks, so those lists must not change
    // while this runs. Second-generation records are handled through their base type, and the
    // columns written here are the ones both generations share.
    std::vector<const TCardVehicleRecord *> records;
    if (EF_Vehicles_Used)
        for (const TCardVehicleRecord &r : EF_Vehicles_Used->cardVehicleRecords)
            records.push_back(&r);
    if (EF_Vehicles_Used2)
        for (const TCardVehicleRecord2 &r : EF_Vehicles_Used2->cardVehicleRecords)
            records.push_back(&r);
    if (records.empty())
        return true;
    ProgressUpdateInfo(QStringLiteral("Veicoli utilizzati"));
    try {
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_USEDVEHICLES"),
            QStringLiteral("UPDATE OR INSERT INTO DRIVER_USEDVEHICLES (CARD_NUMBER, ODOMETER_BEGIN, ODOMETER_END, "
                           "FIRST_USE, LAST_USE, VIN, DATA_BLOCK_COUNTER, SLOT_NUMBER, DRIVERS_ID, DRIVERS_CARD_ID) "
                           "VALUES (:CARD_NUMBER, :ODOMETER_BEGIN, :ODOMETER_END, "
                           ":FIRST_USE, :LAST_USE, :VIN, :DATA_BLOCK_COUNTER, :SLOT_NUMBER, :DRIVERS_ID, :DRIVERS_CARD_ID) "
                           "MATCHING (CARD_NUMBER, VIN, ODOMETER_BEGIN, ODOMETER_END, FIRST_USE, LAST_USE)"),
            QStringList{QStringLiteral("CARD_NUMBER"), QStringLiteral("VIN"), QStringLiteral("ODOMETER_BEGIN"),
                        QStringLiteral("ODOMETER_END"), QStringLiteral("FIRST_USE"), QStringLiteral("LAST_USE")});
        bindOwner(*q, driversId, driversCardId, cardNumber);
        // Vehicle records set no slot, so every row written here gets 0.
        q->setInt(QStringLiteral("SLOT_NUMBER"), 0);
        for (const TCardVehicleRecord *r : records) {
            // Records without usable times are left out, because FIRST_USE and LAST_USE are part
            // of the key.
            if (!cardVehicleRecordStored(*r))
                continue;
            q->setInt64(QStringLiteral("ODOMETER_BEGIN"), r->vehicleOdometerBegin);
            q->setInt64(QStringLiteral("ODOMETER_END"), r->vehicleOdometerEnd);
            bindTime(*q, QStringLiteral("FIRST_USE"), r->vehicleFirstUse);
            bindTime(*q, QStringLiteral("LAST_USE"), r->vehicleLastUse);
            // The column is called VIN but receives the registration number as text. It is part of
            // the key, so storing anything else here would duplicate every vehicle already in the
            // archive.
            q->setText(QStringLiteral("VIN"), registrationNumberText(r->vehicleRegistration.vehicleRegistrationNumber));
            q->setInt(QStringLiteral("DATA_BLOCK_COUNTER"), r->vuDataBlockCounter);
            q->add();
        }
        q->write(QStringLiteral("CARD_NUMBER"), QStringLiteral("FIRST_USE"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Vehicles_Used"), e);
        return false;
    }
}

// Writes one row for each activity change, not for each day. It depends on UpdateDrivers having
// filled the validity dates, since days outside them are passed over. The card number is not
// needed: DRIVER_ACT identifies the card by DRIVERS_CARD_ID.
bool TTachoFile::UpdateDriverActivities(int driversId, int driversCardId, const QString &cardNumber)
{
    Q_UNUSED(cardNumber);
    // Second generation first: the first-generation copy of a day then finds its rows.
    const std::vector<const TEF_Driver_Activity_Data *> efs = {EF_Driver_Activity_Data2.get(),
                                                                EF_Driver_Activity_Data.get()};
    // Counts the changes of both generations, including days that the validity check later drops
    // and repeats that are skipped. It is thus an upper bound, good for reserving space but not
    // for telling how many rows are written.
    size_t changes = 0;
    for (const TEF_Driver_Activity_Data *ef : efs)
        if (ef)
            for (const TCardActivityDailyRecord &day : ef->activityDailyRecords)
                changes += day.activityChangeInfos.size();
    if (changes == 0)
        return true;
    ProgressUpdateInfo(QStringLiteral("Attività del conducente"));
    const TDriverCardFile &rec = driverCardFileRec;
    try {
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_ACT"),
            QStringLiteral(
                "UPDATE OR INSERT INTO DRIVER_ACT (DRIVERS_ID, FULL_DATE, SHORT_DATE, S, C, P, A, T, DRIVERS_CARD_ID, MATCH_FIELD) "
                "VALUES (:DRIVERS_ID, :FULL_DATE, :SHORT_DATE, :S, :C, :P, :A, :T, :DRIVERS_CARD_ID, :MATCH_FIELD) "
                "MATCHING (DRIVERS_ID, FULL_DATE, MATCH_FIELD)"),
            // MATCH_FIELD is the key; the driver and the instant it is made of (every row is
            // written with all three by this statement) let the driver's index find the row.
            QStringList{QStringLiteral("DRIVERS_ID"), QStringLiteral("FULL_DATE"), QStringLiteral("MATCH_FIELD")});
        q->setInt(QStringLiteral("DRIVERS_ID"), driversId);
        q->setInt(QStringLiteral("DRIVERS_CARD_ID"), driversCardId);
        // The first-generation copy of a day mostly repeats what the second wrote: a change
        // already written with the same values is not sent again (the row would not change).
        q->reserve(changes);
        QHash<uint64_t, int> written; // by day, slot and minute
        written.reserve(qsizetype(changes));
        for (const TEF_Driver_Activity_Data *ef : efs) {
            if (!ef)
                continue;
            for (const TCardActivityDailyRecord &day : ef->activityDailyRecords) {
                // A day outside the validity is dropped whole: its changes are neither written nor
                // passed to UpdateActivityDataInfo.
                const TDateTime d = UnixToDateTime(day.activityRecordDate);
                if (!cardDayWithinValidity(d, rec.cardValidityBegin, rec.cardExpiryDate))
                    continue;
                q->setDate(QStringLiteral("SHORT_DATE"), d);
                for (const TCardActivityChangeInfo &c : day.activityChangeInfos) {
                    // time_ counts minutes from the day's record date: 485 adds 29100 seconds,
                    // which is 08:05 for a record dated midnight. FULL_DATE below is the same
                    // instant as a date-time.
                    const uint32_t at = day.activityRecordDate + 60u * c.time_;
                    // The day sits above bit 32, the slot in bits 16 to 31 and the minute in the
                    // low 16 bits. Slot 1 and minute 485 give 65536 + 485 = 66021 in the lower
                    // half, so two changes share a value only if day, slot and minute are all
                    // equal.
                    const uint64_t change = uint64_t(d.dayNumber()) << 32 | uint64_t(c.slot) << 16 | c.time_;
                    // The three values share one integer, so a single comparison covers them:
                    // driving status 1, card status 0 and activity 3 give 65536 + 0 + 3 = 65539.
                    const int values = c.drivingStatus << 16 | c.cardStatus << 8 | c.activity;
                    const auto seen = written.constFind(change);
                    // Only an exact repeat is skipped. The same minute with other values goes on,
                    // replaces the remembered entry and is queued again under the same key.
                    if (seen != written.constEnd() && *seen == values) {
                        // A skipped repeat is still reported, so UpdateActivityDataInfo sees every
                        // change of the accepted days, whether or not it leads to a row.
                        UpdateActivityDataInfo(0, at);
                        continue;
                    }
                    written.insert(change, values);
                    q->setTimestamp(QStringLiteral("FULL_DATE"), d.addSecs(60 * int64_t(c.time_)));
                    q->setInt(QStringLiteral("S"), c.slot);
                    q->setInt(QStringLiteral("C"), c.drivingStatus);
                    q->setInt(QStringLiteral("P"), c.cardStatus);
                    q->setInt(QStringLiteral("A"), c.activity);
                    q->setInt(QStringLiteral("T"), c.time_);
                    // Uses the same day, slot and minute as the check for repeats, so what counts
                    // as one change in memory is also one row in the table.
                    q->setText(QStringLiteral("MATCH_FIELD"), cardActivityMatchField(driversId, d, c.slot, c.time_));
                    q->add();
                    UpdateActivityDataInfo(0, at);
                }
            }
        }
        // MATCH_FIELD is made of the driver, the day, the slot and the minute, written with
        // DRIVERS_ID and FULL_DATE by this statement only: the driver's rows of the download's
        // time range hold every row its keys can match.
        q->write(QStringLiteral("DRIVERS_ID"), QStringLiteral("FULL_DATE"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Driver_Activity_Data"), e);
        return false;
    }
}

// The condition type is not in the key: a card has one row per entry time, and a later download
// with another type for that time updates it.
bool TTachoFile::UpdateDriverSpecificConditions(int driversId, int driversCardId, const QString &cardNumber)
{
    const std::vector<const TEF_Specific_Conditions *> efs = {EF_Specific_Conditions.get(), EF_Specific_Conditions2.get()};
    size_t n = 0;
    for (const TEF_Specific_Conditions *ef : efs)
        if (ef)
            n += ef->specificConditionRecords.size();
    if (n == 0)
        return true;
    ProgressUpdateInfo(QStringLiteral("Condizioni particolari"));
    try {
        auto q = std::make_unique<RowWriter>(
            QStringLiteral("DRIVER_SPCOND"),
            QStringLiteral(
                "UPDATE OR INSERT INTO DRIVER_SPCOND (CARD_NUMBER, DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE, DRIVERS_CARD_ID) "
                "VALUES (:CARD_NUMBER, :DRIVERS_ID, :ENTRY_TIME, :SPECIFIC_CONDITION_TYPE, :DRIVERS_CARD_ID) "
                "MATCHING (CARD_NUMBER, ENTRY_TIME)"),
            QStringList{QStringLiteral("CARD_NUMBER"), QStringLiteral("ENTRY_TIME")});
        bindOwner(*q, driversId, driversCardId, cardNumber);
        for (const TEF_Specific_Conditions *ef : efs) {
            if (!ef)
                continue;
            for (const TSpecificConditionRecord &r : ef->specificConditionRecords) {
                // ENTRY_TIME is half of the key and bounds the range given to write(), so a record
                // without a time could not be told from another such record. It is skipped here,
                // where events and faults would store a null.
                if (unsetTime(r.entryTime))
                    continue;
                bindTime(*q, QStringLiteral("ENTRY_TIME"), r.entryTime);
                q->setInt(QStringLiteral("SPECIFIC_CONDITION_TYPE"), r.SpecificConditionType);
                q->add();
            }
        }
        q->write(QStringLiteral("CARD_NUMBER"), QStringLiteral("ENTRY_TIME"));
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("EF_Specific_Conditions"), e);
        return false;
    }
}

// The value is worked out again from the stored downloads and not set to this file's date, so
// importing an older file after a newer one does not move it back.
bool TTachoFile::UpdateDriversUltimoDownloadInfo(int driversId, int driversCardId, TDateTime downloadDateTime)
{
    Q_UNUSED(driversCardId);
    Q_UNUSED(downloadDateTime); // already in the download record, which the value is taken from
    try {
        recomputeDriverLatestDownload(driversId);
        return true;
    } catch (const DbError &e) {
        failWith(*this, QStringLiteral("ultimo scarico"), e);
        return false;
    }
}

// The remaining helpers of the card steps.

bool cardVehicleRecordStored(const TCardVehicleRecord &r)
{
    // The end needs its own test for being unset: 0xFFFFFFFF is larger than any begin and would
    // pass the comparison. Equal times are accepted, so a use that begins and ends at the same
    // second is kept.
    return !unsetTime(r.vehicleFirstUse) && !unsetTime(r.vehicleLastUse) && r.vehicleLastUse >= r.vehicleFirstUse;
}

// Counts the records of both generations as they stand, without removing repeats, and a missing
// block counts as 0. UpdateDriverPlaces needs to know only whether there are any.
size_t cardPlacesCount(const TTachoFile &f)
{
    size_t n = 0;
    if (f.EF_Places)
        n += f.EF_Places->placeRecords.size();
    if (f.EF_Places2)
        n += f.EF_Places2->placeRecords.size();
    return n;
}

// Changes a to z alone, by the fixed distance of 32 between the cases ('a' 97, 'A' 65). Accented
// letters stay as they are: "Nicolò" becomes "NICOLò". Stored names were made this way, so a full
// upper-casing here would no longer match them.
static QString upperAsciiLetters(QString s)
{
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// Collects the holder's texts in the forms that the search and the storage need: surname and
// firstName in capitals, surname1 and firstName1 as decoded. Without an identification block all
// the texts stay empty, so a caller has to check for the block itself, as UpdateDrivers does.
CardHolderTexts cardHolderTexts(const TTachoFile &f)
{
    CardHolderTexts t;
    const TEF_Identification *ident = f.EF_Identification2 ? f.EF_Identification2.get() : f.EF_Identification.get();
    if (!ident)
        return t;
    const THolderName &n = ident->driverCardHolderIdentification.cardHolderName;
    // The surname's code page governs both names.
    const uint8_t cp = n.holderSurname.codePage;
    t.surname1 = decodeNameText(cp, Bytes(n.holderSurname.name, sizeof n.holderSurname.name));
    t.firstName1 = decodeNameText(cp, Bytes(n.holderFirstNames.name, sizeof n.holderFirstNames.name));
    t.surname = upperAsciiLetters(t.surname1);
    t.firstName = upperAsciiLetters(t.firstName1);
    t.cardNumber = getCardNumberString(ident->cardIdentification.cardNumber);
    // The leading 14 characters of the card number serve as the driver's identification, so cards
    // that differ only after them lead to the same driver. A shorter number is taken whole.
    t.driverIdentification = t.cardNumber.left(14);
    const uint8_t *lang = ident->driverCardHolderIdentification.cardHolderPreferredLanguage;
    t.language = trimControl(ansiToUnicode(Bytes(lang, 2)));
    // A valid second-generation block wins, then a valid first-generation one. With neither,
    // licenceNumber stays empty, which UpdateDrivers reads as "not on this card" and keeps the
    // stored number.
    const TEF_Driving_Licence_Info *lic = nullptr;
    if (f.EF_Driving_Licence_Info2 && f.EF_Driving_Licence_Info2->isValid)
        lic = f.EF_Driving_Licence_Info2.get();
    else if (f.EF_Driving_Licence_Info && f.EF_Driving_Licence_Info->isValid)
        lic = f.EF_Driving_Licence_Info.get();
    if (lic)
        t.licenceNumber = trimControl(ansiToUnicode(Bytes(lic->drivingLicenceNumber, sizeof lic->drivingLicenceNumber)));
    return t;
}
