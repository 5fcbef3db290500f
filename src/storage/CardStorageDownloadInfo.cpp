// The DOWNLOAD_INFO row of a card download and its copy in the archive folder
// (BACKUPDIR/Conducenti/holder[/year/month]).

#include "storage/ArchiveCopy.h"
#include "storage/CardStorage.h"
#include "storage/PendingCopies.h"
#include "storage/DownloadCommon.h"

#include "core/FileAccess.h"

#include "core/Clock.h"
#include "core/Constants.h"
#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"

#include <QFileInfo>

namespace {

// Works out when a card was downloaded, puts a copy of its file in the backup folder and inserts
// the row that records both. The date is settled first because the year and month read from the
// file name also choose the archive subfolder, and the copy's final path then goes into the row.
// One table of counters supplies both the SQL column list and the bound values, which keeps the
// two in step. Expected failures return false with failureReason set.
QString sourceName(const TDriverCardFile &rec)
{
    return rec.fileName.isEmpty() ? QFileInfo(rec.fullFileName).fileName() : rec.fileName;
}

// The card counters of DOWNLOAD_INFO and the field of each.
struct CounterColumn {
    const char *column;
    int TDriverCardFile::*field;
};
// Values are bound by column name, so the order here does not matter. An entry added here needs a
// DOWNLOAD_INFO column of that name and an int field.
const CounterColumn counterColumns[] = {
    {"CD_ICC", &TDriverCardFile::ef_Icc},
    {"CD_IC", &TDriverCardFile::ef_Ic},
    {"CD_APPLICATION_IDENTIFICATION", &TDriverCardFile::ef_Application_Identification},
    {"CD_CARD_CERTIFICATE", &TDriverCardFile::ef_Card_Certificate},
    {"CD_CA_CERTIFICATE", &TDriverCardFile::ef_CA_Certificate},
    {"CD_IDENTIFICATION", &TDriverCardFile::ef_Identification},
    {"CD_CARD_DOWNLOAD", &TDriverCardFile::ef_Card_Download},
    {"CD_DRIVING_LICENCE_INFO", &TDriverCardFile::ef_Driving_Licence_Info},
    {"CD_EVENTS", &TDriverCardFile::ef_Events_Data},
    {"CD_FAULTS", &TDriverCardFile::ef_Faults_Data},
    {"CD_DRIVER_ACTIVITY", &TDriverCardFile::ef_Driver_Activity_Data},
    {"CD_VEHICLES_USED", &TDriverCardFile::ef_Vehicles_Used},
    {"CD_PLACES", &TDriverCardFile::ef_Places},
    {"CD_CURRENT_USAGE", &TDriverCardFile::ef_Current_Usage},
    {"CD_CONTROL_ACTIVITY", &TDriverCardFile::ef_Control_Activity_Data},
    {"CD_SPECIFIC_CONDITIONS", &TDriverCardFile::ef_Specific_Conditions},
};

// Each column gets a parameter of its own name, so CD_ICC is filled from :CD_ICC and bound as
// "CD_ICC".
QString insertDownloadInfoSql()
{
    QStringList cols = {QStringLiteral("DOWNLOAD_INFO_ID"), QStringLiteral("DRIVERS_ID"), QStringLiteral("FNAME_SRC"), QStringLiteral("FNAME_DST"),
                        QStringLiteral("FILE_HASH"), QStringLiteral("UTENTI_ID"), QStringLiteral("OP_DATE"),
                        QStringLiteral("DOWNLOAD_DATETIME"), QStringLiteral("CD_CARD_NUMBER"), QStringLiteral("CD_FIRST_NAME"),
                        QStringLiteral("CD_SURNAME"), QStringLiteral("CD_ACT_BEGIN"), QStringLiteral("CD_ACT_END")};
    for (const CounterColumn &c : counterColumns)
        cols << QLatin1String(c.column);
    cols << QStringLiteral("DOWNLOAD_STATE") << QStringLiteral("CHK_FIRMA_DISABLED");
    QStringList params;
    for (const QString &c : cols)
        params << u':' + c;
    return QStringLiteral("INSERT INTO DOWNLOAD_INFO (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")),
                                                                         params.join(QStringLiteral(", ")));
}

// Both 0 and 0xFFFFFFFF mean that no activity date is known, and are stored as NULL.
void bindActivityDate(Statement &q, const QString &name, uint32_t t)
{
    if (t == 0 || t == 0xFFFFFFFFu)
        q.setNull(name);
    else
        q.setTimestamp(name, UnixToDateTime(t));
}

} // namespace

TDateTime cardDownloadDateTime(const TDriverCardFile &rec, NameDate *fromName)
{
    // Each source in turn, as long as it gives no believable date.
    const TDateTime importTime = appClock().nowUtc();
    const uint32_t newest = rec.lastActivityRecordDate;
    NameDate nd;
    if (downloadDateFromFileName(sourceName(rec), QStringLiteral("C_"), nd)) {
        const TDateTime named = TDateTime::fromDateTime(nd.year, nd.month, nd.day, nd.hour, nd.minute);
        // A card cannot be downloaded before its newest activity: with newest 1700000000 (14
        // November 2023, 22:13:20 UTC), a name saying 20:00 that day is refused and the activity
        // date is tried next.
        if (plausibleDownloadDate(named, newest, importTime)) {
            // Written only when the name's date is the one returned, so the caller can tell that
            // source from the others.
            if (fromName)
                *fromName = nd;
            return named;
        }
    }
    if (newest != 0 && newest != 0xFFFFFFFFu && plausibleDownloadDate(UnixToDateTime(newest), newest, importTime))
        return UnixToDateTime(newest);
    // Reached with a known activity date only if that lies over a day past the import time. No
    // file time can then pass the test either, so the file time matters only when newest is 0 or
    // 0xFFFFFFFF.
    const TDateTime modified = fileModifiedDateTime(rec.readPath.isEmpty() ? rec.fullFileName : rec.readPath);
    return plausibleDownloadDate(modified, newest, importTime) ? modified : TDateTime();
}

// Returns true only once the row is inserted. Unless the archive is closed, downloadDateTime is
// set even when a later step fails, and is zero when no source gave a plausible date.
bool TTachoFile::UpdateDriversDownloadInfo(TDateTime &downloadDateTime, int codiceErrore)
{
    const TDriverCardFile &rec = driverCardFileRec;
    if (!archiveOpen()) {
        failureReason = QStringLiteral("archivio non aperto");
        return false;
    }
    NameDate nd;
    downloadDateTime = cardDownloadDateTime(rec, &nd);
    // Only these three results get an archive copy and the card's details; any other code still
    // leaves a row, with blank texts and zero counters.
    const bool described = codiceErrore == TACHO_SUCCESSFULL || codiceErrore == TACHO_FILE_INVALID ||
                           codiceErrore == TACHO_SIGNATURE_FAILURE;

    // The copy comes first so that the row names the file actually written (a numbered name
    // when another file already had that name); it is removed again if the row is refused.
    QString dst;
    bool created = false;
    if (described && !ActiveUser.BackupDisabled && !noArchiveCopy) {
        if (ActiveUser.BackupDir.trimmed().isEmpty()) {
            failureReason = QStringLiteral("cartella di backup non impostata");
            copyFailed = true;
            return false;
        }
        QStringList parts = {QStringLiteral("Conducenti"),
                             QStringLiteral("%1_%2_%3").arg(rec.surName, rec.firstName, rec.cardNumber.left(14))};
        // A date taken from the activity or the file time leaves the copy directly in the holder's
        // folder. March 2024 gives the parts 2024 and 3, without a leading zero.
        if (nd.year > 0)
            parts << QString::number(nd.year) << QString::number(nd.month);
        const QString folder = ArchiveCopies::folderFor(ActiveUser.BackupDir, parts);
        ArchiveCopies copies;
        const ArchiveCopyResult r = copies.copy(rec.readPath.isEmpty() ? rec.fullFileName : rec.readPath,
                                                ActiveUser.BackupDir, folder, sourceName(rec));
        if (!r.ok) {
            failureReason = QStringLiteral("copia di backup non riuscita: %1").arg(r.error);
            copyFailed = true;
            return false;
        }
        copies.commit(); // whether it stays is decided by the unit of work
        dst = r.path;
        created = r.created;
    }

    try {
        auto q = dm->cachedQuery(insertDownloadInfoSql());
        bindDownloadInfoId(*q, downloadInfoId);
        q->setText(QStringLiteral("FNAME_SRC"), storedFileName(rec.fullFileName));
        // FileHasImported cuts its hash to the same length before searching; a different cut here
        // would hide duplicates from it.
        q->setText(QStringLiteral("FILE_HASH"), rec.fileHash.left(FILE_HASH_SIZE));
        q->setInt(QStringLiteral("UTENTI_ID"), ActiveUser.uid);
        q->setTimestamp(QStringLiteral("OP_DATE"), appClock().nowLocal());
        if (downloadDateTime.isZero())
            q->setNull(QStringLiteral("DOWNLOAD_DATETIME"));
        else
            q->setTimestamp(QStringLiteral("DOWNLOAD_DATETIME"), downloadDateTime);
        q->setInt(QStringLiteral("DOWNLOAD_STATE"), codiceErrore);
        // Read back by downloadCountsAsImported: a signature failure stored with 1 counts as
        // imported only while VU_NoFirma is still set.
        q->setInt(QStringLiteral("CHK_FIRMA_DISABLED"), ActiveUser.VU_NoFirma ? 1 : 0);
        if (described) {
            if (rec.drivers_id > 0)
                q->setInt64(QStringLiteral("DRIVERS_ID"), rec.drivers_id);
            q->setText(QStringLiteral("FNAME_DST"), storedFileName(dst));
            q->setText(QStringLiteral("CD_CARD_NUMBER"), rec.cardNumber);
            q->setText(QStringLiteral("CD_FIRST_NAME"), rec.firstName);
            q->setText(QStringLiteral("CD_SURNAME"), rec.surName);
            bindActivityDate(*q, QStringLiteral("CD_ACT_BEGIN"), rec.firstActivityRecordDate);
            // recomputeDriverLatestDownload falls back on this date when the download date is
            // missing or implausible.
            bindActivityDate(*q, QStringLiteral("CD_ACT_END"), rec.lastActivityRecordDate);
            for (const CounterColumn &c : counterColumns)
                q->setInt(QLatin1String(c.column), rec.*c.field);
        } else {
            q->setText(QStringLiteral("FNAME_DST"), QString());
            q->setText(QStringLiteral("CD_CARD_NUMBER"), QString());
            q->setText(QStringLiteral("CD_FIRST_NAME"), QString());
            q->setText(QStringLiteral("CD_SURNAME"), QString());
            for (const CounterColumn &c : counterColumns)
                q->setInt(QLatin1String(c.column), 0);
        }
        q->execute();
    } catch (const DbError &e) {
        // A file that was not newly created stays, since an earlier download may refer to it.
        if (created)
            removeFile(dst);
        PendingCopies::clear();
        // failureText also notes a lock conflict in SeatConflicts, so the call does more than
        // build the message.
        failureReason = QStringLiteral("registro degli scarichi: %1").arg(failureText(e));
        return false;
    }
    // Set only after the insert, so a failed call leaves the previous values; the path is empty
    // when no copy was made.
    archivedCopy = dst;
    archivedCopyCreated = created;
    return true;
}
