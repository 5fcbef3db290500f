/*
 * Delivers a prepared report as PDF or xlsx, either through a temporary file opened in the viewer
 * or under a name the caller gives, and exports a grid's rows to xlsx. The four public show and
 * save functions only pick an extension, a writer and an error message; showReport and saveReport
 * hold the common path. Both stop silently when nothing was prepared, let the writer do the work
 * and show a warning with its reason on failure.
 */
#include "reports/ReportOutputs.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/UserSettings.h"
#include "reports/PagePainter.h"
#include "reports/XlsxExport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>

namespace {

const QString ReportError = QStringLiteral("Si è verificato un errore nella creazione del report.");
const QString PdfError = QStringLiteral("Si è verificato un errore nella creazione del file PDF.");
const QString ExcelError = QStringLiteral("Si è verificato un errore nella creazione del file Excel.");

using Writer = bool (*)(ReportEngine &, const QString &, QString *);

// Nothing prepared: the template could not be loaded and the user was told so then.
bool nothingPrepared(const ReportEngine &rep) { return !rep.hasPendingReport() && rep.prepared().isEmpty(); }

// The message with the reason on a line of its own (a full disk, a folder without rights).
QString withReason(const QString &message, const QString &why)
{
    return why.isEmpty() ? message : message + u'\n' + why;
}

// The writer is a function pointer, so PDF and xlsx share one sequence: claim a temporary name,
// write over it, open it. True means the file was written and handed to the desktop service, not
// that a viewer has shown it.
bool showReport(ReportEngine &rep, const QString &extension, Writer write)
{
    if (nothingPrepared(rep))
        return false;
    QString why;
    const QString path = tempReportPath(extension, &why);
    if (path.isEmpty() || !write(rep, path, &why)) {
        // tempReportPath has already created an empty file under this name, so a failed write must
        // remove it or it would stay behind and keep the name taken.
        if (!path.isEmpty())
            QFile::remove(path);
        userInteraction().warning(withReason(ReportError, why));
        return false;
    }
    desktopService().openFile(path);
    return true;
}

bool saveReport(ReportEngine &rep, const QString &fileName, Writer write, const QString &message)
{
    if (nothingPrepared(rep))
        return false;
    QString why;
    if (!write(rep, fileName, &why)) {
        userInteraction().warning(withReason(message, why));
        return false;
    }
    return true;
}

} // namespace

QString tempReportPath(const QString &extension, QString *why)
{
    const QString folder = QDir(userCacheFolder()).filePath(QStringLiteral("_tmpPdf"));
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("impossibile creare la cartella %1").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    // The name has minute precision: on 05/03/2024 at 14:07 the stem is "05032024_1407".
    const TDateTime now = appClock().nowLocal();
    const QString stem = QStringLiteral("%1%2%3_%4%5")
                             .arg(now.day(), 2, 10, QChar(u'0'))
                             .arg(now.month(), 2, 10, QChar(u'0'))
                             .arg(now.year(), 4, 10, QChar(u'0'))
                             .arg(now.hour(), 2, 10, QChar(u'0'))
                             .arg(now.minute(), 2, 10, QChar(u'0'));
    QString path = QDir(folder).filePath(stem + extension);
    // Two reports in the same minute differ by the counter: "05032024_1407.pdf", then
    // "05032024_1407_2.pdf".
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension));
    // The name is taken at once, so that a second report asking now gets the next one.
    QFile claim(path);
    // Opening for writing creates the file, and claim closes it when it goes out of scope, before
    // the caller's writer opens the same path.
    if (!claim.open(QIODevice::WriteOnly)) {
        if (why)
            *why = claim.errorString();
        return QString();
    }
    return path;
}

bool myShowReport(ReportEngine &rep) { return showReport(rep, QStringLiteral(".pdf"), writeReportPdf); }

bool myShowReportExcel(ReportEngine &rep) { return showReport(rep, QStringLiteral(".xlsx"), writeReportXlsx); }

bool mySaveReport(const QString &fileName, ReportEngine &rep) { return saveReport(rep, fileName, writeReportPdf, PdfError); }

bool mySaveReportExcel(const QString &fileName, ReportEngine &rep)
{
    return saveReport(rep, fileName, writeReportXlsx, ExcelError);
}

void offerToOpenSaved(const QString &file)
{
    const int chosen = userInteraction().buttonChoice(QStringLiteral("Il file %1 è stato salvato.").arg(QDir::toNativeSeparators(file)),
                                                {QStringLiteral("Apri il file"), QStringLiteral("Apri la cartella")});
    // The numbers are positions in the button list above, so the two must change together; any
    // other value does nothing.
    if (chosen == 0)
        desktopService().openFile(file);
    else if (chosen == 1)
        desktopService().showInFileManager(file);
}

bool saveToXls(const QAbstractItemModel &grid, const QList<int> &visibleColumns, const QString &title, int headerRole)
{
    if (grid.rowCount() == 0) {
        userInteraction().information(QStringLiteral("Non ci sono dati da esportare."));
        return false;
    }
    QString file = userInteraction().chooseSaveFile(QStringLiteral("Esporta in Excel"), lastFolder(FolderPurpose::Export),
                                                    QStringLiteral("File di excel (*.xlsx)"));
    if (file.isEmpty())
        return false;
    // The folder is remembered as soon as it is chosen, so it is proposed again even if the write
    // below fails.
    rememberFolder(FolderPurpose::Export, file);
    // A typed name "elenco" becomes "elenco.xlsx", while "elenco.XLSX" is left as it is.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString why;
    if (!writeModelXlsx(grid, visibleColumns, file, title, &why, headerRole)) {
        userInteraction().warning(withReason(ExcelError, why));
        return false;
    }
    // The export has succeeded by now, so the answer decides only whether the file is opened; the
    // result is true either way.
    if (userInteraction().question(QStringLiteral("Si vuole aprire il file che è stato creato ?")))
        desktopService().openFile(file);
    return true;
}
