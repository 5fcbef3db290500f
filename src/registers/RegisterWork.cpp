#include "registers/RegisterWork.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"

#include <QFileInfo>
#include <QSet>
#include <cstdlib>

namespace RegisterWork {

namespace {
const QString InsertError = QStringLiteral("Errore durante l'operazione di inserimento.\nOperazione annullata");
} // namespace

void commitQuietly()
{
    if (!dm || !dm->isOpen())
        return;
    try {
        dm->Transaction1().commitRetaining();
    } catch (const DbError &) {
    }
}

int deltaDownload(TDateTime lastUtc, TDateTime nowUtc)
{
    return int(std::llabs(nowUtc.seconds() - lastUtc.seconds()) / TDateTime::SecsPerDay);
}

void addDownloadDueFields(GridQuery &q, int maxDays)
{
    q.calcFields.push_back({QStringLiteral("PROSSIMO_DOWNLOAD"), MemTable::Type::DateTime});
    q.calcFields.push_back({QStringLiteral("DELTA_DOWNLOAD"), MemTable::Type::Int});
    // The fields' places are the same for every row of every refresh: looked up once.
    q.calc = [maxDays, last = -1, next = -1, delta = -1, before = q.calc](MemTable &rows, int row) mutable {
        if (before)
            before(rows, row);
        if (last < 0) {
            last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
            next = rows.fieldIndex(QStringLiteral("PROSSIMO_DOWNLOAD"));
            delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
        }
        if (rows.isNull(row, last))
            return;
        const TDateTime t = rows.asDateTime(row, last);
        rows.setValue(row, next, t.addDays(maxDays));
        rows.setValue(row, delta, deltaDownload(t, appClock().nowUtc()));
    };
}

QColor downloadDueColor(const MemTable &rows, int row, int overdueDays, int dueSoonDays)
{
    const int last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
    const int delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
    if (last < 0 || delta < 0)
        return {};
    // Never downloaded is overdue.
    if (rows.isNull(row, last) || rows.asDateTime(row, last).isZero())
        return Overdue;
    const int d = rows.asInt(row, delta);
    if (d >= overdueDays)
        return Overdue;
    if (d >= dueSoonDays)
        return DueSoon;
    return {};
}

void addSourceFileNameField(GridQuery &q)
{
    q.calcFields.push_back({QStringLiteral("FNAME_SRC_CALC"), MemTable::Type::Text});
    q.calc = [before = q.calc](MemTable &rows, int row) {
        if (before)
            before(rows, row);
        // Archive copies made on Windows keep their backslashes.
        QString src = rows.asText(row, QStringLiteral("FNAME_SRC"));
        src.replace(u'\\', u'/');
        rows.setValue(row, QStringLiteral("FNAME_SRC_CALC"), QFileInfo(src).fileName());
    };
}

std::vector<GridColumn> downloadsColumns(const QString &beginField, const QString &endField)
{
    return {
        {.field = QStringLiteral("DOWNLOAD_DATETIME"), .title = QStringLiteral("Data caricamento"), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true, .width = 130},
        {.field = beginField, .title = QStringLiteral("Attività da..."), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = endField, .title = QStringLiteral("Attività fino a..."), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = QStringLiteral("FNAME_SRC_CALC"), .title = QStringLiteral("File"), .sortKey = QStringLiteral("-"), .width = 300},
    };
}

int addToWorkingList(MemTable &mtLista, const GridModel &list, const QList<int> &rows)
{
    QSet<int64_t> present;
    for (int r = 0; r < mtLista.rowCount(); ++r)
        present.insert(mtLista.asInt64(r, 0));
    int added = 0;
    for (int row : rows) {
        const int64_t key = list.keyOfRow(row);
        if (key <= 0 || present.contains(key))
            continue;
        const int r = mtLista.appendRow();
        mtLista.setValue(r, 0, int(key));
        for (int f = 1; f < mtLista.fieldCount(); ++f)
            mtLista.setValue(r, f, list.text(row, mtLista.field(f).name));
        present.insert(key);
        ++added;
    }
    return added;
}

BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text, const std::function<bool(int, const QString &)> &update,
                               const std::function<QString(int)> &info, const QString &singleFailureTitle)
{
    BulkOutcome out;
    out.total = mtLista.rowCount();
    if (out.total == 0 || !dm)
        return out;
    const QString remark = text.left(50);
    if (out.total == 1) {
        if (update(0, remark)) {
            out.done = 1;
            commitQuietly();
            mtLista.clear();
        } else {
            out.failed = 1;
            userInteraction().warning(InsertError, singleFailureTitle);
        }
        return out;
    }
    {
        ProgressGuard progress(QStringLiteral("Inserimento Osservazioni"), QString(), QString());
        ProgressSetLimits(0, out.total);
        for (int r = 0; r < out.total; ++r) {
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(r + 1).arg(out.total));
            ProgressUpdateInfo(info(r));
            // A row that fails is counted and the run goes on with the next one.
            if (update(r, remark))
                ++out.done;
            else
                ++out.failed;
            ProgressStepBy(1);
            if (ProgressStoppedByUser()) {
                out.stopped = true;
                break;
            }
        }
    }
    commitQuietly();
    mtLista.clear();
    if (out.done == 0) {
        userInteraction().warning(InsertError, QStringLiteral("Inserimento Osservazioni"));
        return out;
    }
    QString msg = QStringLiteral("Procedura di inserimento terminata.\nInserite %1 di %2 Osservazioni").arg(out.done).arg(out.total);
    if (out.failed > 0)
        msg += QStringLiteral("\nOsservazioni non inserite per un errore: %1").arg(out.failed);
    userInteraction().information(msg, QStringLiteral("Inserisci Osservazioni"));
    return out;
}

bool deleteOneAsking(const DeleteTexts &t, const QString &name, const std::function<bool()> &remove)
{
    if (!dm || !userInteraction().question(t.askOne.arg(name), t.titleOne, false))
        return false;
    if (remove())
        return true;
    userInteraction().warning(t.failOne, t.titleOne);
    return false;
}

int deleteManyAsking(const DeleteTexts &t, int total, const std::function<QString(int)> &info, const std::function<bool(int)> &remove)
{
    if (total == 0 || !dm || !userInteraction().question(t.askMany.arg(total), t.titleMany, false))
        return 0;
    int done = 0;
    {
        ProgressGuard progress(t.progress, QString(), QString());
        ProgressSetLimits(0, total);
        for (int i = 0; i < total; ++i) {
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(i + 1).arg(total));
            ProgressUpdateInfo(info(i));
            if (remove(i))
                ++done;
            ProgressStepBy(1);
            if (ProgressStoppedByUser())
                break;
        }
    }
    if (done == 0)
        userInteraction().warning(t.failMany, t.titleMany);
    else
        userInteraction().information(QStringLiteral("Procedura di eliminazione terminata.\n") + t.doneMany.arg(done).arg(total),
                                      t.titleMany);
    return done;
}

} // namespace RegisterWork
