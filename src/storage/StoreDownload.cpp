// The pipeline's storage of one decoded file when several seats share the archive: the mark
// that makes "already imported, else store" one decision of the archive, and the unit of work
// run again when another seat held a row it needed.

#include "storage/DownloadCommon.h"

#include "archive/StoredDownloads.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Constants.h"
#include "core/Interrupt.h"
#include "tacho/TTachoFile.h"

#include <QRandomGenerator>
#include <QThread>

namespace {
// Runs of a file's unit of work before it counts as failed. Each run waits for another seat's
// row at most the archive's lock timeout.
constexpr int MaxStoreAttempts = 8;

void insertMark(int downloadInfoId, const QString &hash, const QString &nameKey, int chk)
{
    auto q = dm->cachedQuery(QStringLiteral("INSERT INTO DOWNLOAD_STORED (DOWNLOAD_INFO_ID, FILE_HASH, NAME_KEY, "
                                            "CHK_FIRMA_DISABLED) VALUES (:ID, :FILE_HASH, :NAME_KEY, :CHK)"));
    q->setInt(QStringLiteral("ID"), downloadInfoId);
    q->setText(QStringLiteral("FILE_HASH"), hash);
    q->setText(QStringLiteral("NAME_KEY"), nameKey);
    q->setInt(QStringLiteral("CHK"), chk);
    q->execute();
}

bool markExists(const QString &hash, const QString &nameKey, int chk)
{
    auto q = dm->cachedQuery(QStringLiteral("SELECT 1 FROM DOWNLOAD_STORED WHERE FILE_HASH = :FILE_HASH "
                                            "AND NAME_KEY = :NAME_KEY AND CHK_FIRMA_DISABLED = :CHK"));
    q->setText(QStringLiteral("FILE_HASH"), hash);
    q->setText(QStringLiteral("NAME_KEY"), nameKey);
    q->setInt(QStringLiteral("CHK"), chk);
    q->execute();
    const bool found = q->next();
    q->close();
    return found;
}
} // namespace

bool TTachoFile::ClaimStoredDownload(int state)
{
    importedMeanwhile = false;
    downloadInfoId = 0;
    if (!claimDownload)
        return true;
    const bool card = srcType == SRC_TYPE_CARD;
    const QString &full = card ? driverCardFileRec.fullFileName : vehicleCardFileRec.fullFileName;
    const QString hash = (card ? driverCardFileRec.fileHash : vehicleCardFileRec.fileHash).left(FILE_HASH_SIZE);
    // The name the download record keeps, as the duplicate test reads it back.
    const QString key = StoredDownloads::nameKey(StoredDownloads::namePart(storedFileName(full)));
    const int chk = ActiveUser.VU_NoFirma ? 1 : 0;
    int id = 0;
    try {
        auto gen = dm->cachedQuery(QStringLiteral("SELECT NEXT VALUE FOR GEN_DOWNLOAD_INFO_ID FROM RDB$DATABASE"));
        gen->execute();
        if (gen->next())
            id = gen->asInt(0);
        gen->close();
        // Waits while another seat's unit of work holds the same mark; once that one is
        // committed the key is taken and the file is imported already.
        insertMark(id, hash, key, chk);
    } catch (const DbError &e) {
        if (e.isDuplicateKey()) {
            importedMeanwhile = true;
            failureReason = QStringLiteral("già importato");
            return false;
        }
        failureReason = QStringLiteral("registro degli scarichi: %1").arg(failureText(e));
        return false;
    }
    // Stored whole, the file counts as imported under the other signature setting too, unless
    // a copy stored with a failed check there holds that mark already.
    if (state == TACHO_SUCCESSFULL) {
        try {
            if (!markExists(hash, key, 1 - chk))
                insertMark(id, hash, key, 1 - chk);
        } catch (const DbError &e) {
            // Another seat took it between the test and the insert: a conflict to run again.
            if (e.isDuplicateKey())
                SeatConflicts::note();
            failureReason = QStringLiteral("registro degli scarichi: %1").arg(failureText(e));
            return false;
        }
    }
    downloadInfoId = id;
    return true;
}

bool TTachoFile::StoreDownload(int info)
{
    const bool card = srcType == SRC_TYPE_CARD;
    for (int attempt = 1;; ++attempt) {
        SeatConflicts::reset();
        failureReason.clear();
        copyFailed = false;
        const TDateTime now = appClock().nowLocal();
        const bool ok = card ? UpdateDriverCardDB(now, info) : UpdateVehicleDB(now, info);
        downloadInfoId = 0; // a download record written after this unit takes a key of its own
        if (ok || importedMeanwhile || interrupted || !SeatConflicts::met() || attempt == MaxStoreAttempts)
            return ok;
        if (interruptRequested()) {
            interrupted = true;
            return false;
        }
        // The other seat has committed or rolled back by now; a short pause, longer and uneven
        // from run to run, keeps two seats from meeting on the same row again at once.
        QThread::msleep(unsigned(QRandomGenerator::global()->bounded(20, 120) * attempt));
    }
}
