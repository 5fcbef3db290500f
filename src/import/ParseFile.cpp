// The per-file import pipeline: hash, detection, duplicate test, decoding, signature check,
// storage, with the progress window open for the file and the outcome told to the user.

#include "tacho/TTachoFile.h"

#include "core/Constants.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "archive/Tdm.h"
#include "archive/TUser.h"

#include "core/FileAccess.h"
#include "import/ImportFrame.h"
#include "storage/PendingCopies.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 MaxDownloadFileSize = MAX_DOWNLOAD_FILE_SIZE;

void tell(const TTachoFile &f, const QString &text)
{
    if (f.fShowResult)
        userInteraction().information(text);
}

void tellWarning(const TTachoFile &f, const QString &text)
{
    if (f.fShowResult)
        userInteraction().warning(text);
}

// Ends a unit that wrote only the download record: kept when it was written, else undone,
// and then the copy made for it goes too.
void endRecordUnit(TTachoFile &f, bool written)
{
    if (!dm)
        return;
    try {
        if (written) {
            dm->Transaction1().commitRetaining();
            PendingCopies::clear();
            return;
        }
    } catch (const std::exception &) {
    }
    try {
        dm->Transaction1().rollbackRetaining();
    } catch (const std::exception &) {
    }
    if (f.archivedCopyCreated && !f.archivedCopy.isEmpty())
        removeFile(f.archivedCopy);
    f.archivedCopy.clear();
    f.archivedCopyCreated = false;
    PendingCopies::clear();
}
} // namespace

int TTachoFile::ParseFile(const QString &fName, int cntFiles, int totaleFiles, bool &termina)
{
    termina = false;
    driverCardFileRec.active = false;
    failureReason.clear();
    archivedCopy.clear();

    // Recorded and shown under this name; the bytes come from fName.
    const QString recorded = recordedNameOf(fName);
    const QString shown = storableFileName(recorded);
    QFile file;
    QByteArray data;
    if (!openRegularFile(file, fName, failureReason)) {
        tellWarning(*this, QStringLiteral("Impossibile leggere il file %1: %2").arg(shown, failureReason));
        return TACHO_UNDEFINED;
    }
    // Only a file that starts like a download is read further.
    const QByteArray head = file.peek(4);
    detect(Bytes(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())));
    if (srcType == SRC_TYPE_UNDEFINED)
        return TACHO_UNDEFINED;

    QString hash;
    try {
        hash = SHA1Calculate(file);
    } catch (const std::exception &e) {
        failureReason = QString::fromUtf8(e.what());
        tellWarning(*this, QStringLiteral("Impossibile leggere il file %1: %2").arg(shown, failureReason));
        return TACHO_UNDEFINED;
    }
    const bool tooLarge = file.size() > MaxDownloadFileSize;
    noArchiveCopy = tooLarge;
    if (!tooLarge) {
        file.seek(0);
        data = file.readAll();
        if (data.size() != file.size()) {
            failureReason = file.errorString();
            tellWarning(*this, QStringLiteral("Impossibile leggere il file %1: %2").arg(shown, failureReason));
            return TACHO_UNDEFINED;
        }
    }
    file.close();

    // One window for a whole import: each file names itself in it.
    ProgressPart progress(QStringLiteral("Analisi file"), shown, QString());
    int result = TACHO_UNDEFINED;
    const auto finish = [&] {
        termina = ProgressStoppedByUser();
        return result;
    };

    const bool card = srcType == SRC_TYPE_CARD;
    const QString name = QFileInfo(recorded).fileName();
    if (card) {
        driverCardFileRec.fullFileName = recorded;
        driverCardFileRec.readPath = fName;
        driverCardFileRec.fileName = name;
        driverCardFileRec.fileHash = hash;
    } else {
        vehicleCardFileRec.fullFileName = recorded;
        vehicleCardFileRec.readPath = fName;
        vehicleCardFileRec.fileName = name;
        vehicleCardFileRec.fileHash = hash;
        vehicleCardFileRec.firstActivityRecordDate = 0;
        vehicleCardFileRec.lastActivityRecordDate = 0;
    }

    bool dbError = false;
    if (FileHasImported(hash, name, &dbError)) {
        tell(*this, QStringLiteral("Il file\n%1\nè già stato importato.\nOperazione annullata").arg(shown));
        result = TACHO_HAS_IMPORTED;
        return finish();
    }

    TDateTime downloadDateTime;
    const auto storeFailure = [&](int code) {
        const bool written = card ? UpdateDriversDownloadInfo(downloadDateTime, code)
                                  : UpdateVehiclesDownloadInfo(downloadDateTime, code);
        endRecordUnit(*this, written);
    };

    if (dbError) {
        // The archive could not tell whether the file is there: nothing is stored.
        storeFailure(TACHO_DB_UPDATE_ERROR);
        tellWarning(*this, QStringLiteral("Importazione del file %1: annullata").arg(shown));
        failureReason = QStringLiteral("errore del database");
        result = TACHO_DB_UPDATE_ERROR;
        return finish();
    }

    const Bytes bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    const bool parsed = !tooLarge && (card ? DriversParse(bytes) : VehiclesParse(bytes));
    // A card download names its card and holder: blocks without that (the chip's own
    // identification alone, say) are no download, however well formed.
    const bool identified = !card || EF_Identification || EF_Identification2;
    if (!parsed || !identified) {
        storeFailure(TACHO_FILE_INVALID);
        tellWarning(*this, QStringLiteral("%1: Invalid File").arg(shown));
        failureReason = tooLarge  ? QStringLiteral("file troppo grande")
                        : parsed ? QStringLiteral("formato non valido: manca l'identificazione della carta")
                                 : QStringLiteral("formato non valido");
        result = TACHO_FILE_INVALID;
        return finish();
    }

    const bool noFirma = ActiveUser.VU_NoFirma;
    const int check = card ? DriversSignatureCheck(noFirma) : VehiclesSignatureCheck(genType, noFirma);
    ProgressUpdateTitle(QStringLiteral("Importazione %1/%2").arg(cntFiles).arg(totaleFiles));
    ProgressUpdateInfo(QString());

    const int info = check != 0 ? TACHO_SIGNATURE_FAILURE1 : TACHO_SUCCESSFULL;
    // The duplicate test above again, as part of the storage: another seat may be storing the
    // same file right now.
    claimDownload = true;
    const bool stored = StoreDownload(info);
    if (!stored && importedMeanwhile) {
        FileHasImported(hash, name); // the copy the other seat made
        tell(*this, QStringLiteral("Il file\n%1\nè già stato importato.\nOperazione annullata").arg(shown));
        failureReason.clear();
        result = TACHO_HAS_IMPORTED;
        return finish();
    }
    if (!stored && interrupted) {
        // Stopped by a signal: this file's unit of work was rolled back, nothing is recorded.
        failureReason = QStringLiteral("importazione interrotta");
        result = TACHO_FILE_SKIPPED;
        termina = true;
        return result;
    }
    if (stored) {
        if (info == TACHO_SUCCESSFULL)
            tell(*this, QStringLiteral("Importazione del file %1: terminata con successo").arg(shown));
        else
            tellWarning(*this, QStringLiteral("Importazione del file %1: terminata con successo (verifica firma fallita)").arg(shown));
        result = info;
        return finish();
    }
    archivedCopy.clear();
    storeFailure(TACHO_DB_UPDATE_ERROR);
    tellWarning(*this, QStringLiteral("Importazione del file %1: annullata").arg(shown));
    if (failureReason.isEmpty())
        failureReason = QStringLiteral("errore del database");
    result = TACHO_DB_UPDATE_ERROR;
    return finish();
}
