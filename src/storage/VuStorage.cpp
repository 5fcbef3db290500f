// VU storage: the order of one VU import, the vehicle and its download overview, the download
// record with the archive copy, the latest download date and the company lock reference.

#include "storage/VuStorage.h"

#include "storage/ArchiveCopy.h"
#include "storage/DownloadCommon.h"
#include "storage/PendingCopies.h"
#include "core/FaultPoint.h"
#include "core/Interrupt.h"
#include "core/FileAccess.h"
#include "core/Clock.h"
#include "core/Constants.h"
#include "archive/db/DbError.h"
#include "tacho/TTachoFile.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "tacho/vu/VuObjects.h"

#include <QDateTime>
#include <QFileInfo>

namespace VuStore {

// Works on a copy and leaves the caller's text alone. The gap between the cases is 32 in ASCII, so
// 'a' (97) becomes 'A' (65), while accented letters fall outside the range: "Müller" gives
// "MüLLER".
QString upperAsciiLetters(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// The year takes two places, so the last two characters are the year and whatever stands before
// them is the month: 0x12 and 0x05 give "1205".
QString monthYearText(uint8_t month, uint8_t year)
{
    // BCD digits read as hexadecimal are the decimal digits; other bytes stay within 2 digits each.
    return QString::number(month, 16).toUpper() + QStringLiteral("%1").arg(year, 2, 16, QChar(u'0')).toUpper();
}

} // namespace VuStore

using namespace VuStore;

namespace {

// The vehicle of the download: VIN (trimmed), nation and registration number (trimmed).
struct VuVehicle {
    // Whole, not cut at a dot: callers apply cutVin or registerVin according to where the value
    // goes.
    QString vin;
    int nation = 0;
    QString vrn;
};

// A null overview gives empty texts and nation 0, which lets UpdateVehiclesDownloadInfo call it
// for a download without one.
VuVehicle vehicleOf(const TVuOverview *o)
{
    VuVehicle v;
    if (!o)
        return v;
    v.vin = vinText(o->vehicleIdentificationNumber);
    v.nation = o->vehicleRegistrationIdentification.vehicleRegistrationNation;
    v.vrn = vrnText(o->vehicleRegistrationIdentification);
    return v;
}

// The same two "unset" values that bindOptionalTime stores as null.
bool timeSet(uint32_t t) { return t != 0 && t != 0xFFFFFFFFu; }

// Clears a non-owning pointer when the scope ends, however it ends.
struct UnitCopiesScope {
    // A reference to the pointer member itself, so the destructor resets the member and not a copy
    // of it.
    ArchiveCopies *&slot;
    UnitCopiesScope(ArchiveCopies *&s, ArchiveCopies *copies) : slot(s) { slot = copies; }
    ~UnitCopiesScope() { slot = nullptr; }
};

} // namespace

// Chains the steps through ok: after the first false the later ones are skipped and control falls
// to the rollback at the end. True is returned only once the database commit and the commit of the
// copies have both gone through.
bool TTachoFile::UpdateVehicleDB(TDateTime dwnDateTime, int info)
{
    (void)dwnDateTime; // the download date-time comes from the overview or the file
    Transaction &tra = dm->Transaction1();
    try {
        // Ends whatever the transaction held before, so that the rollback below undoes the rows of
        // this file alone.
        tra.commitRetaining();
    } catch (const std::exception &e) {
        failureReason = failureText(e);
        return false;
    }

    // Declared before the scope object: locals are destroyed in reverse order, so vuUnitCopies is
    // cleared before the object it points to goes.
    ArchiveCopies copies;
    UnitCopiesScope scope(vuUnitCopies, &copies);
    // Values left from an earlier file would otherwise reach this download's record, where a date
    // of 0 is stored as null.
    vehicleCardFileRec.vehicles_id = 0;
    vehicleCardFileRec.vehicleOverview_id = 0;
    vehicleCardFileRec.firstActivityRecordDate = 0;
    vehicleCardFileRec.lastActivityRecordDate = 0;
    archivedCopy.clear();

    // TACHO_SIGNATURE_FAILURE1 is mapped to TACHO_SIGNATURE_FAILURE and any other info to
    // TACHO_SUCCESSFULL. The download record further down gets the same mapping, so the two must
    // change together.
    const bool claimed =
        ClaimStoredDownload(info == TACHO_SIGNATURE_FAILURE1 ? TACHO_SIGNATURE_FAILURE : TACHO_SUCCESSFULL);
    const int vehiclesId = claimed ? UpdateVehicles() : 0;
    bool ok = claimed && vehiclesId > 0;
    // The detail steps need this id, so an id of 0 stops the import even when no error was thrown.
    const int overviewId = ok ? UpdateVehicleOverview(vehiclesId) : 0;
    ok = ok && overviewId > 0;
    // Filled by UpdateVehicles. Being a reference, it follows any later change of the record's
    // field.
    const QString &vrn = vehicleCardFileRec.vrn;
    ok = ok && UpdateVehicleIdentification(overviewId, vrn);
    ok = ok && UpdateVehicleCalibration(overviewId, vrn);
    ok = ok && UpdateVehicleEvents(overviewId, vrn);
    ok = ok && UpdateVehicleFaults(overviewId, vrn);
    ok = ok && UpdateVehicleOverSpeed(overviewId, vrn);
    ok = ok && UpdateVehicleTimeAdjustment(overviewId, vrn);
    ok = ok && UpdateVehicleSpeed(overviewId, vrn);
    ok = ok && UpdateVehicleControlActivity(overviewId, vrn);
    ok = ok && UpdateVehicleCompanyLocks(overviewId, vrn, vehicleCardFileRec.vin);
    // Comes before the download record, which reads the first and last activity dates from
    // vehicleCardFileRec.
    ok = ok && UpdateVehicleActivities(overviewId, vrn);
    TDateTime downloadDateTime;
    ok = ok && UpdateVehiclesDownloadInfo(downloadDateTime, info == TACHO_SIGNATURE_FAILURE1 ? TACHO_SIGNATURE_FAILURE
                                                                                              : TACHO_SUCCESSFULL);
    // Must follow the insertion of the download record, since the latest date is recomputed from
    // the stored records.
    ok = ok && UpdateVehiclesUltimoDownloadInfo(vehiclesId, downloadDateTime);
    ok = ok && UpdateVehiclesLocksRef(vehiclesId, vrn);
    // A stop signal (Ctrl-C, SIGTERM) while the file was stored: it is not half kept.
    interrupted = ok && interruptRequested();
    ok = ok && !interrupted;

    if (ok) {
        try {
            // Inside the try, so an exception raised here takes the same way out as a failed
            // commit.
            faultPoint("storage-before-commit");
            // The database goes first: while its commit can still fail, the copies must remain
            // removable.
            tra.commitRetaining();
            copies.commit();
            PendingCopies::clear();
            return true;
        } catch (const std::exception &e) {
            // Falls through to the rollback below, as a failed step does.
            failureReason = failureText(e);
        }
    }
    try {
        // An error here is swallowed so that failureReason keeps the first cause.
        tra.rollbackRetaining();
    } catch (const std::exception &) {
        // The copies go in any case: nothing of this file may stay behind.
    }
    copies.rollback();
    PendingCopies::clear();
    // UpdateVehiclesDownloadInfo may have set it before a later step failed, and the copy it names
    // is now rolled back.
    archivedCopy.clear();
    return false;
}

// Inserts the vehicle, or finds the existing one when the insert hits the unique index, then locks
// its row. Returns the id, or 0 with failureReason set; the record's vrn and vin are filled on the
// way for the later steps.
int TTachoFile::UpdateVehicles()
{
    // Without an overview transfer the vehicle is unknown: its rows would have no owner.
    if (!VuOverview || vehicleCardFileRec.vu_Overview <= 0) {
        failureReason = QStringLiteral("dati generali del veicolo assenti");
        return 0;
    }
    const VuVehicle v = vehicleOf(VuOverview.get());
    vehicleCardFileRec.vrn = v.vrn;
    // The record carries the cut VIN, the register the whole one without apostrophes: "AB'C.12"
    // gives "AB'C" here and "ABC.12" for the VEHICLES row.
    vehicleCardFileRec.vin = cutVin(v.vin);
    const QString vin = registerVin(v.vin);
    int id = 0;
    // A null name means no progress line, and an error text without a step prefix.
    const bool ok = step(nullptr, failureReason, [&] {
        // The unique index on (VIN, nation, VRN) makes a second insert of the vehicle fail.
        try {
            // Inserting first leaves the decision to the index, with no gap between a lookup and
            // an insert in which another seat could add the same vehicle. RETURNING hands back the
            // new id in the same statement.
            auto ins = dm->cachedQuery(QStringLiteral(
                "INSERT INTO VEHICLES (VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, "
                "VEHICLE_REGISTRATION_NUMBER) VALUES (:VIN, :NATION, :VRN) RETURNING VEHICLES_ID"));
            ins->setText(QStringLiteral("VIN"), vin).setInt(QStringLiteral("NATION"), v.nation);
            ins->setText(QStringLiteral("VRN"), v.vrn);
            ins->execute();
            id = ins->asInt(QStringLiteral("VEHICLES_ID"));
            return;
        } catch (const DbError &e) {
            // Only a duplicate leads on to the lookup; any other error goes up to step, which
            // turns it into false.
            if (!e.isDuplicateKey())
                throw;
        }
        auto sel = dm->cachedQuery(QStringLiteral(
            "SELECT VEHICLES_ID FROM VEHICLES WHERE VEHICLE_IDENTIFICATION_NUMBER = :VIN "
            "AND VEHICLE_REGISTRATION_NATION = :NATION AND VEHICLE_REGISTRATION_NUMBER = :VRN"));
        sel->setText(QStringLiteral("VIN"), vin).setInt(QStringLiteral("NATION"), v.nation);
        sel->setText(QStringLiteral("VRN"), v.vrn);
        sel->execute();
        // Without a row id stays 0, which is reported below as vehicle not found.
        if (sel->next())
            id = int(sel->asInt64(0));
    });
    // The vehicle row held until the unit of work ends: imports of the same vehicle by other
    // seats wait, so that they never write its rows at the same time.
    const bool held = ok && id > 0 && step(nullptr, failureReason, [&] {
        auto lock = dm->cachedQuery(QStringLiteral("SELECT VEHICLES_ID FROM VEHICLES WHERE VEHICLES_ID = :ID WITH LOCK"));
        lock->setInt(QStringLiteral("ID"), id);
        lock->execute();
        // Firebird takes the lock as the row is fetched, so the fetch is needed although its value
        // is not used.
        lock->next();
        // Closing the cursor keeps the lock, which belongs to the transaction.
        lock->close();
    });
    // The lock step has already set failureReason. Without this return the id would be handed out
    // with the row unlocked.
    if (ok && id > 0 && !held)
        return 0;
    if (!ok || id <= 0) {
        // Only when the queries ran without error; otherwise the database's own message is kept.
        if (ok)
            failureReason = QStringLiteral("veicolo non trovato in archivio");
        return 0;
    }
    vehicleCardFileRec.vehicles_id = id;
    return id;
}

// Writes the overview row, then reads back its id. Returns 0 on failure, with failureReason set
// when a query fails or the row is not found.
int TTachoFile::UpdateVehicleOverview(int vehiclesId)
{
    if (!VuOverview || vehiclesId <= 0)
        return 0;
    const TVuOverview &o = *VuOverview;
    const VuVehicle v = vehicleOf(&o);
    // Cut first and then freed of apostrophes, so "AB'C.12" is stored as "ABC" here, while its
    // VEHICLES row has "ABC.12".
    const QString vin = registerVin(cutVin(v.vin));
    int id = 0;
    const bool ok = step(nullptr, failureReason, [&] {
        // Importing the same overview again updates its row, while another download time of the
        // same vehicle gets a row of its own.
        auto q = dm->cachedQuery(QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_OVERVIEW (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, "
            "VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, CURRENT_DATE_TIME, MIN_DOWNLOADABLE_PERIOD, "
            "MAX_DOWNLOADABLE_PERIOD, CARD_SLOT_STATUS, DOWNLOADING_TIME, FULL_CARD_NUMBER, COMPANY_OR_WORKSHOP_NAME) "
            "VALUES (:VEHICLES_ID, :VIN, :NATION, :VRN, :CURRENT_DATE_TIME, :MIN_DOWNLOADABLE_PERIOD, "
            ":MAX_DOWNLOADABLE_PERIOD, :CARD_SLOT_STATUS, :DOWNLOADING_TIME, :FULL_CARD_NUMBER, "
            ":COMPANY_OR_WORKSHOP_NAME) MATCHING (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, "
            "VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, CURRENT_DATE_TIME)"));
        q->setInt(QStringLiteral("VEHICLES_ID"), vehiclesId);
        q->setText(QStringLiteral("VIN"), vin).setInt(QStringLiteral("NATION"), v.nation);
        q->setText(QStringLiteral("VRN"), v.vrn);
        // Bound as a date even when it is 0, never as null: the lookup below compares with "=",
        // which in SQL does not match null.
        bindTime(*q, QStringLiteral("CURRENT_DATE_TIME"), o.currentDateTime);
        bindTime(*q, QStringLiteral("MIN_DOWNLOADABLE_PERIOD"), o.minDownloadableTime);
        bindTime(*q, QStringLiteral("MAX_DOWNLOADABLE_PERIOD"), o.maxDownloadableTime);
        q->setInt(QStringLiteral("CARD_SLOT_STATUS"), o.cardSlotsStatus);
        bindTime(*q, QStringLiteral("DOWNLOADING_TIME"), o.downloadingTime);
        q->setText(QStringLiteral("FULL_CARD_NUMBER"), cardText(o.fullCardNumber));
        q->setText(QStringLiteral("COMPANY_OR_WORKSHOP_NAME"), nameText(o.companyOrWorkshopName));
        q->execute();

        // Uses the same five values as the MATCHING list above; if one list changes, the other
        // must follow.
        auto sel = dm->cachedQuery(QStringLiteral(
            "SELECT FIRST 1 VEHICLE_OVERVIEW_ID FROM VEHICLE_OVERVIEW WHERE VEHICLES_ID = :VEHICLES_ID "
            "AND VEHICLE_IDENTIFICATION_NUMBER = :VIN AND VEHICLE_REGISTRATION_NATION = :NATION "
            "AND VEHICLE_REGISTRATION_NUMBER = :VRN AND CURRENT_DATE_TIME = :CURRENT_DATE_TIME"));
        sel->setInt(QStringLiteral("VEHICLES_ID"), vehiclesId);
        sel->setText(QStringLiteral("VIN"), vin).setInt(QStringLiteral("NATION"), v.nation);
        sel->setText(QStringLiteral("VRN"), v.vrn);
        bindTime(*sel, QStringLiteral("CURRENT_DATE_TIME"), o.currentDateTime);
        sel->execute();
        if (sel->next())
            id = int(sel->asInt64(0));
    });
    if (!ok || id <= 0) {
        if (ok)
            failureReason = QStringLiteral("dati generali del veicolo non trovati in archivio");
        return 0;
    }
    vehicleCardFileRec.vehicleOverview_id = id;
    return id;
}

// Chooses the download date, makes the archive copy, then inserts the record. It works inside the
// unit of UpdateVehicleDB or alone, and the owner of the copy differs between the two.
bool TTachoFile::UpdateVehiclesDownloadInfo(TDateTime &downloadDateTime, int codiceErrore)
{
    const TVehicleCardFile &rec = vehicleCardFileRec;
    const VuVehicle v = vehicleOf(VuOverview.get());
    const QString vrn = rec.vrn.isEmpty() ? v.vrn : rec.vrn;
    const QString vin = cutVin(v.vin);

    // The VU's clock at download, else the file's date, each only when believable (a VU
    // whose clock was set years ahead must not date the vehicle's latest download).
    const TDateTime importTime = appClock().nowUtc();
    // Stays 0 without an overview, which timeSet then rejects before the date is judged.
    const uint32_t now = VuOverview ? VuOverview->currentDateTime : 0;
    const bool fromOverview = timeSet(now) && plausibleDownloadDate(UnixToDateTime(now), rec.lastActivityRecordDate, importTime);
    if (fromOverview) {
        downloadDateTime = UnixToDateTime(now);
    } else {
        // The path actually read has precedence over the full file name; the archive copy below
        // makes the same choice. If this date is not believable either, the result is a zero date,
        // stored as null.
        const TDateTime modified = fileModifiedDateTime(rec.readPath.isEmpty() ? rec.fullFileName : rec.readPath);
        downloadDateTime = plausibleDownloadDate(modified, rec.lastActivityRecordDate, importTime) ? modified : TDateTime();
    }

    // A failed storage keeps no copy; any other outcome is archived unless backups are off.
    ArchiveCopies own;
    ArchiveCopies &copies = vuUnitCopies ? *vuUnitCopies : own;
    QString archived;
    bool created = false;
    if (codiceErrore != TACHO_DB_UPDATE_ERROR && !ActiveUser.BackupDisabled && !noArchiveCopy) {
        // The VRN is padded to 13 characters: "AB123CD" gives "AB123CD______" followed by a comma
        // and the cut VIN. A longer VRN is not shortened.
        QStringList parts{QStringLiteral("Veicoli"), QStringLiteral("%1,%2").arg(vrn.leftJustified(13, u'_'), vin)};
        // Year and month folders come from the VU's clock alone, the month without a leading zero:
        // March 2021 adds "2021" and "3". With the file's date the copy stays directly in the
        // vehicle's folder.
        if (fromOverview)
            parts << QString::number(downloadDateTime.year()) << QString::number(downloadDateTime.month());
        const QString folder = ArchiveCopies::folderFor(ActiveUser.BackupDir, parts);
        const ArchiveCopyResult copy = copies.copy(rec.readPath.isEmpty() ? rec.fullFileName : rec.readPath,
                                                   ActiveUser.BackupDir, folder, rec.fileName);
        if (!copy.ok) {
            failureReason = QStringLiteral("copia di backup non riuscita: %1").arg(copy.error);
            // Lets the caller tell a failed copy from a database error. No record has been
            // inserted at this point.
            copyFailed = true;
            return false;
        }
        archived = copy.path;
        created = copy.created;
    }

    const bool ok = step(nullptr, failureReason, [&] {
        auto q = dm->cachedQuery(QStringLiteral(
            "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FNAME_SRC, FNAME_DST, FILE_HASH, UTENTI_ID, OP_DATE, "
            "DOWNLOAD_DATETIME, VU_VRN, VU_VIN, VU_ACT_BEGIN, VU_ACT_END, VU_OVERVIEW, VU_ACTIVITIES, VU_EVENTS_FAULTS, "
            "VU_DETAILED_SPEED, VU_TECHNICAL_DATA, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
            "VALUES (:DOWNLOAD_INFO_ID, :FNAME_SRC, :FNAME_DST, :FILE_HASH, :UTENTI_ID, :OP_DATE, :DOWNLOAD_DATETIME, "
            ":VU_VRN, :VU_VIN, :VU_ACT_BEGIN, :VU_ACT_END, :VU_OVERVIEW, :VU_ACTIVITIES, :VU_EVENTS_FAULTS, "
            ":VU_DETAILED_SPEED, :VU_TECHNICAL_DATA, :DOWNLOAD_STATE, :CHK_FIRMA_DISABLED)"));
        bindDownloadInfoId(*q, downloadInfoId);
        q->setText(QStringLiteral("FNAME_SRC"), storedFileName(rec.fullFileName));
        q->setText(QStringLiteral("FNAME_DST"), storedFileName(archived));
        q->setText(QStringLiteral("FILE_HASH"), rec.fileHash.left(FILE_HASH_SIZE));
        q->setInt(QStringLiteral("UTENTI_ID"), ActiveUser.uid);
        // Local time, unlike importTime above, which is UTC.
        q->setTimestamp(QStringLiteral("OP_DATE"), appClock().nowLocal());
        if (downloadDateTime.isZero())
            q->setNull(QStringLiteral("DOWNLOAD_DATETIME"));
        else
            q->setTimestamp(QStringLiteral("DOWNLOAD_DATETIME"), downloadDateTime);
        q->setText(QStringLiteral("VU_VRN"), vrn);
        // As the vehicle register keeps it, so that deleting the vehicle finds its downloads.
        q->setText(QStringLiteral("VU_VIN"), registerVin(v.vin));
        bindOptionalTime(*q, QStringLiteral("VU_ACT_BEGIN"), rec.firstActivityRecordDate);
        bindOptionalTime(*q, QStringLiteral("VU_ACT_END"), rec.lastActivityRecordDate);
        q->setInt(QStringLiteral("VU_OVERVIEW"), rec.vu_Overview);
        // A section the user's options exclude is recorded as 0 even if the file contains it; the
        // overview above has no such option.
        q->setInt(QStringLiteral("VU_ACTIVITIES"), ActiveUser.VU_Attivita ? rec.vu_Activities : 0);
        q->setInt(QStringLiteral("VU_EVENTS_FAULTS"), ActiveUser.VU_Eventi ? rec.vu_Events_Faults : 0);
        q->setInt(QStringLiteral("VU_DETAILED_SPEED"), ActiveUser.VU_Speed ? rec.vu_Detailed_Speed : 0);
        q->setInt(QStringLiteral("VU_TECHNICAL_DATA"), ActiveUser.VU_Datitecnici ? rec.vu_Technical : 0);
        q->setInt(QStringLiteral("DOWNLOAD_STATE"), codiceErrore);
        q->setInt(QStringLiteral("CHK_FIRMA_DISABLED"), ActiveUser.VU_NoFirma ? 1 : 0);
        q->execute();
    });
    if (!ok) {
        // Outside a unit of work nobody else would remove the copy just made.
        own.rollback();
        if (!vuUnitCopies)
            PendingCopies::clear();
        return false;
    }
    // Inside a unit the copy is not settled here: it stays removable until UpdateVehicleDB
    // commits.
    own.commit();
    // Set only after the record is stored, so a failed call leaves the former values.
    archivedCopy = archived;
    archivedCopyCreated = created;
    return true;
}

bool TTachoFile::UpdateVehiclesUltimoDownloadInfo(int vehiclesId, TDateTime downloadDateTime)
{
    Q_UNUSED(downloadDateTime); // already in the download record, which the value is taken from
    return step(nullptr, failureReason, [&] { recomputeVehicleLatestDownload(vehiclesId); });
}

// Points the vehicle at the highest lock id stored for its VRN, so it must run after the company
// locks step.
bool TTachoFile::UpdateVehiclesLocksRef(int vehiclesId, const QString &vrn)
{
    return step(nullptr, failureReason, [&] {
        auto sel = dm->cachedQuery(
            QStringLiteral("SELECT MAX(VEHICLE_COMPANY_LOCKS_ID) AS ID FROM VEHICLE_COMPANY_LOCKS WHERE VRN = :VRN"));
        sel->setText(QStringLiteral("VRN"), vrn);
        sel->execute();
        // MAX without GROUP BY returns one row even when no lock matches, with null in it; that
        // null becomes 0.
        const int lockId = sel->next() && !sel->isNull(0) ? int(sel->asInt64(0)) : 0;
        auto q = dm->cachedQuery(
            QStringLiteral("UPDATE VEHICLES SET VEHICLE_COMPANY_LOCKS_ID = :COMPANYLOCKID WHERE (VEHICLES_ID = :ID)"));
        q->setInt(QStringLiteral("COMPANYLOCKID"), lockId);
        q->setInt(QStringLiteral("ID"), vehiclesId);
        q->execute();
    });
}
