// Steps shared by card and VU storage: the duplicate test against DOWNLOAD_INFO and the
// widening of an import's first/last activity dates.

#include "storage/DownloadCommon.h"

#include "tacho/TTachoFile.h"
#include "archive/StoredDownloads.h"
#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/FileAccess.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// The file-name part of a stored path, whichever separator the workstation that stored it used.
QString namePart(const QString &path) { return StoredDownloads::namePart(path); }

bool seatConflictMet = false;
constexpr int IMPORT_LOCK_KEY_SIZE = 120; // IMPORT_LOCKS.LOCK_KEY
} // namespace

namespace SeatConflicts {
void reset() { seatConflictMet = false; }
void note() { seatConflictMet = true; }
bool met() { return seatConflictMet; }
} // namespace SeatConflicts

QString storedFileName(const QString &path)
{
    const QString text = storableFileName(path);
    if (text.size() <= FULL_FILE_NAME_SIZE)
        return text;
    const QString name = namePart(text);
    if (name.size() + 2 >= FULL_FILE_NAME_SIZE)
        return name.right(FULL_FILE_NAME_SIZE);
    const QString folder = text.left(text.size() - name.size() - 1);
    // "<start of the folder>…/<name>": the start names the place, the name stays whole.
    return folder.left(FULL_FILE_NAME_SIZE - name.size() - 2) + QChar(0x2026) + u'/' + name;
}

QString failureText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        if (db->isLockConflict())
            SeatConflicts::note(); // run again, not worth the log
        else
            qWarning("%s", qPrintable(db->message()));
        return db->reason();
    }
    return printableLine(QString::fromUtf8(e.what()));
}

bool archiveOpen() { return dm && dm->isOpen(); }

bool plausibleDownloadDate(TDateTime date, uint32_t newestActivity, TDateTime importTime)
{
    if (date.seconds() <= 0 || date > importTime.addDays(1))
        return false;
    return newestActivity == 0 || newestActivity == 0xFFFFFFFFu || date >= UnixToDateTime(newestActivity);
}

TDateTime fileModifiedDateTime(const QString &path)
{
    const std::time_t modified = fileModifiedTime(path);
    return modified > 0 ? TDateTime::fromQDateTime(QDateTime::fromSecsSinceEpoch(modified)) : TDateTime();
}

namespace {
// The latest download among a holder's stored records (0 stored, 201 stored with a failed
// signature check), each judged as at its own import: its date when that was not after the
// import (plus a day) nor before its newest activity, else that newest activity. A record
// without its import time is judged against now.
QString latestDownloadSelect(const QString &actEnd, const QString &holder)
{
    const QString opDate = QStringLiteral("DATEADD(1 DAY TO COALESCE(D.OP_DATE, CAST(:NOW AS TIMESTAMP)))");
    return QStringLiteral("(SELECT MAX(CASE "
                          "WHEN D.DOWNLOAD_DATETIME <= %1 AND (D.%2 IS NULL OR D.DOWNLOAD_DATETIME >= D.%2) "
                          "THEN D.DOWNLOAD_DATETIME "
                          "WHEN D.%2 <= %1 THEN D.%2 END) "
                          "FROM DOWNLOAD_INFO D WHERE %3 AND D.DOWNLOAD_STATE IN (%4, %5))")
        .arg(opDate, actEnd, holder)
        .arg(TACHO_SUCCESSFULL)
        .arg(TACHO_SIGNATURE_FAILURE);
}
} // namespace

void recomputeDriverLatestDownload(int driversId)
{
    auto q = dm->cachedQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = %1 WHERE DRIVERS_ID = :ID")
                                 .arg(latestDownloadSelect(QStringLiteral("CD_ACT_END"),
                                                           QStringLiteral("D.DRIVERS_ID = :ID"))));
    q->setTimestamp(QStringLiteral("NOW"), appClock().nowLocal());
    q->setInt(QStringLiteral("ID"), driversId);
    q->execute();
}

void recomputeVehicleLatestDownload(int vehiclesId)
{
    // Download records name their vehicle by VIN and registration, as VEHICLES keeps them.
    auto q = dm->cachedQuery(
        QStringLiteral("UPDATE VEHICLES SET ULTIMO_DOWNLOAD = %1 WHERE VEHICLES_ID = :ID")
            .arg(latestDownloadSelect(QStringLiteral("VU_ACT_END"),
                                      QStringLiteral("D.VU_VIN = VEHICLES.VEHICLE_IDENTIFICATION_NUMBER "
                                                     "AND D.VU_VRN = VEHICLES.VEHICLE_REGISTRATION_NUMBER"))));
    q->setTimestamp(QStringLiteral("NOW"), appClock().nowLocal());
    q->setInt(QStringLiteral("ID"), vehiclesId);
    q->execute();
}

void holdImportLock(const QString &key)
{
    try {
        auto q = dm->cachedQuery(QStringLiteral("UPDATE OR INSERT INTO IMPORT_LOCKS (LOCK_KEY, LOCK_TIME) "
                                                "VALUES (:LOCK_KEY, CURRENT_TIMESTAMP) MATCHING (LOCK_KEY)"));
        q->setText(QStringLiteral("LOCK_KEY"), key.left(IMPORT_LOCK_KEY_SIZE));
        q->execute();
    } catch (const DbError &e) {
        // The key inserted by a seat that has committed meanwhile: its work is there now.
        if (e.isDuplicateKey())
            SeatConflicts::note();
        throw;
    }
}

void bindDownloadInfoId(Statement &q, int id)
{
    if (id > 0)
        q.setInt(QStringLiteral("DOWNLOAD_INFO_ID"), id);
    else
        q.setNull(QStringLiteral("DOWNLOAD_INFO_ID"));
}

bool downloadCountsAsImported(int downloadState, int chkFirmaDisabled, bool vuNoFirma)
{
    if (downloadState == TACHO_SUCCESSFULL)
        return true;
    // Stored with a failed signature check: imported again only once the check setting changed.
    return downloadState == TACHO_SIGNATURE_FAILURE && (chkFirmaDisabled == 1) == vuNoFirma;
}

bool TTachoFile::FileHasImported(const QString &fileHash, const QString &fileName, bool *dbError)
{
    if (dbError)
        *dbError = false;
    const QString wanted = namePart(storableFileName(fileName));
    if (!archiveOpen()) {
        if (dbError)
            *dbError = true;
        return false;
    }
    try {
        auto q = dm->cachedQuery(QStringLiteral("SELECT FNAME_SRC, FNAME_DST, DOWNLOAD_STATE, CHK_FIRMA_DISABLED "
                                              "FROM DOWNLOAD_INFO WHERE FILE_HASH = :FILEHASH "
                                              "ORDER BY DOWNLOAD_INFO_ID"));
        q->setText(QStringLiteral("FILEHASH"), fileHash.left(FILE_HASH_SIZE));
        q->execute();
        while (q->next()) {
            if (namePart(q->asText(QStringLiteral("FNAME_SRC"))) != wanted)
                continue;
            const int state = q->isNull(QStringLiteral("DOWNLOAD_STATE")) ? TACHO_UNDEFINED : q->asInt(QStringLiteral("DOWNLOAD_STATE"));
            const int chk = q->isNull(QStringLiteral("CHK_FIRMA_DISABLED")) ? 0 : q->asInt(QStringLiteral("CHK_FIRMA_DISABLED"));
            if (downloadCountsAsImported(state, chk, ActiveUser.VU_NoFirma)) {
                archivedCopy = q->asText(QStringLiteral("FNAME_DST"));
                return true;
            }
        }
        return false;
    } catch (const DbError &) {
        // Not "already imported": the caller records a storage failure.
        if (dbError)
            *dbError = true;
        return false;
    }
}

void TTachoFile::UpdateActivityDataInfo(int fType, uint32_t value)
{
    if (value == 0 || value == 0xFFFFFFFFu)
        return;
    uint32_t *first = nullptr, *last = nullptr;
    if (fType == 0) {
        first = &driverCardFileRec.firstActivityRecordDate;
        last = &driverCardFileRec.lastActivityRecordDate;
    } else if (fType == 1) {
        first = &vehicleCardFileRec.firstActivityRecordDate;
        last = &vehicleCardFileRec.lastActivityRecordDate;
    } else {
        return;
    }
    if (*first == 0 || value < *first)
        *first = value;
    if (value > *last)
        *last = value;
}
