/*
 * Does the work behind the register lists: it extends their queries with calculated fields,
 * colours rows by download state, builds the day summary of a calendar, and runs bulk changes with
 * prompts and progress. A GridQuery has to be extended before it is passed to a GridModel, which
 * takes it by value; the calc chained here then fills the rows as they are read. For the calendar,
 * buildCalendar calls readDaySummary, which runs two queries and has daySummary merge them. Bulk
 * runs receive the actual change as a callback and report the outcome to the user.
 */
#include "registers/RegisterWork.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"

#include <QFileInfo>
#include <QSet>

namespace RegisterWork {

namespace {
const QString InsertError = QStringLiteral("Errore durante l'operazione di inserimento.\nOperazione annullata");
} // namespace

// Commits what the callbacks have changed so far. commitRetaining keeps the transaction context
// usable afterwards, so open lists can go on reading. A DbError is swallowed and callers get no
// sign of it.
void commitQuietly()
{
    if (!dm || !dm->isOpen())
        return;
    try {
        dm->Transaction1().commitRetaining();
    } catch (const DbError &) {
    }
}

// Pairs of caption and period code, in display order. The list is built on the first call and
// lives until the program ends, so the returned reference can be kept.
const std::vector<std::pair<QString, QString>> &periodEntries()
{
    static const std::vector<std::pair<QString, QString>> entries = {
        {QStringLiteral("Oggi"), QStringLiteral("OGGI")},
        {QStringLiteral("Ieri"), QStringLiteral("IERI")},
        {QStringLiteral("Settimana corrente"), QStringLiteral("SETT")},
        {QStringLiteral("Settimana precedente"), QStringLiteral("SETTP")},
        {QStringLiteral("Mese corrente"), QStringLiteral("MESE")},
        {QStringLiteral("Mese precedente"), QStringLiteral("MESEP")},
        {QStringLiteral("Anno corrente"), QStringLiteral("ANNO")},
        {QStringLiteral("Anno precedente"), QStringLiteral("ANNOP")},
        {QStringLiteral("Ultimi 6 mesi"), QStringLiteral("ULTIMI6M")},
        {QStringLiteral("Ultimi 12 mesi"), QStringLiteral("ULTIMI12M")},
    };
    return entries;
}

// Adds the due date and the download delta to a query whose rows carry ULTIMO_DOWNLOAD. With
// maxDays 28, a last download on 1 March gives a PROSSIMO_DOWNLOAD of 29 March. The delta does not
// use maxDays: the limits come in later, through the rule given to downloadDueColor.
void addDownloadDueFields(GridQuery &q, int maxDays)
{
    q.calcFields.push_back({QStringLiteral("PROSSIMO_DOWNLOAD"), MemTable::Type::DateTime});
    q.calcFields.push_back({QStringLiteral("DELTA_DOWNLOAD"), MemTable::Type::Int});
    // The fields' places are the same for every row of every refresh: looked up once.
    q.calc = [maxDays, last = -1, next = -1, delta = -1, before = q.calc](MemTable &rows, int row) mutable {
        // The calc that was there before runs first, so several extensions of one query stack up
        // in the order they were added.
        if (before)
            before(rows, row);
        if (last < 0) {
            last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
            next = rows.fieldIndex(QStringLiteral("PROSSIMO_DOWNLOAD"));
            delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
        }
        // Without a last download both calculated fields stay unset; downloadDueColor therefore
        // tests the date before it looks at the delta.
        if (rows.isNull(row, last))
            return;
        const TDateTime t = rows.asDateTime(row, last);
        rows.setValue(row, next, t.addDays(maxDays));
        rows.setValue(row, delta, deltaDownload(t, appClock().nowUtc()));
    };
}

// States other than the two listed give an invalid colour, which GridModel takes as no background.
QColor dueColor(DownloadDue::State state)
{
    switch (state) {
    case DownloadDue::State::Overdue: return Overdue;
    case DownloadDue::State::DueSoon: return DueSoon;
    default: return {};
    }
}

QColor downloadDueColor(const MemTable &rows, int row, const DownloadDue::Rule &rule)
{
    // A list whose query lacks either field is left uncoloured instead of being shown as overdue.
    const int last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
    const int delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
    if (last < 0 || delta < 0)
        return {};
    // Never downloaded is overdue.
    if (rows.isNull(row, last) || rows.asDateTime(row, last).isZero())
        return Overdue;
    return dueColor(DownloadDue::stateOfDelta(rows.asInt(row, delta), rule));
}

// The result follows the order of fields, not that of columns. A name that matches no column is
// dropped silently, and the columns are copied, so the source list can serve several grids.
std::vector<GridColumn> pickColumns(const std::vector<GridColumn> &columns, const QStringList &fields)
{
    std::vector<GridColumn> out;
    for (const QString &f : fields)
        for (const GridColumn &c : columns)
            if (c.field == f)
                out.push_back(c);
    return out;
}

void addSourceFileNameField(GridQuery &q)
{
    q.calcFields.push_back({QStringLiteral("FNAME_SRC_CALC"), MemTable::Type::Text});
    q.calc = [before = q.calc](MemTable &rows, int row) {
        if (before)
            before(rows, row);
        // Archive copies made on Windows keep their backslashes.
        QString src = rows.asText(row, QStringLiteral("FNAME_SRC"));
        // QFileInfo splits on the forward slash on every platform, but on the backslash only on
        // Windows. After the replacement "C:\DATI\A.DDD" gives "A.DDD" everywhere.
        src.replace(u'\\', u'/');
        rows.setValue(row, QStringLiteral("FNAME_SRC_CALC"), QFileInfo(src).fileName());
    };
}

// Sorting is off for all four columns, so the rows stay in the default order of the query. The
// File column shows a calculated field, which exists only if addSourceFileNameField was applied to
// the same query.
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

std::vector<DaySummaryRow> daySummary(const std::vector<DayRecords> &days, const std::vector<TDateTime> &downloads,
                                      DownloadDays shown)
{
    // Day numbers serve as keys, so downloads at different hours of one day count as one.
    QSet<int64_t> downloadDays;
    for (TDateTime d : downloads)
        downloadDays.insert(d.dayNumber());
    std::vector<DaySummaryRow> out;
    out.reserve(days.size() + 1);
    QSet<int64_t> summaryDays;
    for (const DayRecords &d : days) {
        // Record by record: a rest record makes 1, any other 2; on a download day the first
        // record turns 1 into 3 and anything else into 4, and every later one finds 3 or 4.
        int status = d.activity ? DAY_ACTIVITY : DAY_REST;
        const int64_t day = TDateTime::fromDate(d.yy, d.mm, d.dd).dayNumber();
        if (downloadDays.contains(day))
            status = (d.records == 1 && !d.activity) ? DAY_DOWNLOAD_REST : DAY_DOWNLOAD_ACTIVITY;
        out.push_back({d.yy, d.mm, d.dd, status});
        summaryDays.insert(day);
    }
    // Adds a row for a download day without activity records. Recording the day at once keeps a
    // second download on it from adding another row. These rows go after the activity days, so the
    // result is not in date order as a whole.
    auto addDownloadDay = [&](TDateTime t) {
        if (summaryDays.contains(t.dayNumber()))
            return;
        out.push_back({t.year(), t.month(), t.day(), DAY_DOWNLOAD_REST});
        summaryDays.insert(t.dayNumber());
    };
    if (shown == DownloadDays::Every) {
        for (TDateTime t : downloads)
            addDownloadDay(t);
    } else if (!downloads.empty()) {
        // Only the latest download counts here, and it adds nothing if its day already has a row.
        // The empty check above is needed because max_element would otherwise return the end
        // iterator.
        addDownloadDay(*std::max_element(downloads.begin(), downloads.end()));
    }
    return out;
}

bool readDaySummary(const SummarySource &source, const CalendarPeriod &filtro, std::vector<DaySummaryRow> &summary)
{
    summary.clear();
    if (!dm || !dm->isOpen())
        return false;
    try {
        std::vector<TDateTime> downloads;
        {
            auto q = dm->creaQuery(QStringLiteral("SELECT DOWNLOAD_DATETIME FROM DOWNLOAD_INFO WHERE ") + source.downloadsWhere +
                                   QStringLiteral(" AND DOWNLOAD_DATETIME IS NOT NULL ORDER BY DOWNLOAD_DATETIME"));
            source.bindDownloads(*q);
            q->execute();
            while (q->next())
                downloads.push_back(q->asDateTime(0));
        }
        // These two flags decide both whether a condition is written and whether its parameter is
        // bound, so statement and bindings always match. A period open at one end is allowed. The
        // downloads query above is not limited by the period.
        const bool dal = filtro.byFilter && !filtro.dal.isZero();
        const bool al = filtro.byFilter && !filtro.al.isZero();
        QString sql = QStringLiteral("SELECT SHORT_DATE, COUNT(*) AS N, MAX(A) AS MA FROM %1 WHERE %2")
                          .arg(source.activityTable, source.activityWhere);
        if (dal)
            sql += QStringLiteral(" AND (SHORT_DATE >= :DAL)");
        if (al)
            sql += QStringLiteral(" AND (SHORT_DATE <= :AL)");
        sql += QStringLiteral(" GROUP BY SHORT_DATE ORDER BY SHORT_DATE");
        auto q = dm->creaQuery(sql);
        source.bindActivity(*q);
        if (dal)
            q->setDate(QStringLiteral("DAL"), filtro.dal);
        if (al)
            q->setDate(QStringLiteral("AL"), filtro.al);
        q->execute();
        std::vector<DayRecords> days;
        while (q->next()) {
            if (q->isNull(0))
                continue;
            const TDateTime d = q->asDateTime(0);
            // MAX(A) is null when A is null in all records of the day; such a day counts as rest,
            // as does one whose maximum is 0.
            days.push_back({d.year(), d.month(), d.day(), q->asInt(1), !q->isNull(2) && q->asInt(2) > 0});
        }
        summary = daySummary(days, downloads, source.shown);
        return true;
    } catch (const DbError &) {
        summary.clear();
        return false;
    }
}

// A reversed period is refused before the grid is touched, so the previous calendar stays on
// display. If the summary cannot be read, the grid is filled without days, from January to the
// current month.
CalendarOutcome buildCalendar(CalendarGrid &grid, const SummarySource &source, const CalendarPeriod &period, TDateTime today)
{
    if (period.byFilter && !period.dal.isZero() && !period.al.isZero() && period.dal.date() > period.al.date())
        return CalendarOutcome::BadPeriod;
    std::vector<DaySummaryRow> summary;
    if (!readDaySummary(source, period, summary)) {
        grid.fill({today.year(), 1, today.year(), today.month()}, {});
        return CalendarOutcome::SummaryFailed;
    }
    grid.fill(CalendarGrid::monthRange(period, summary, today), summary);
    return CalendarOutcome::Built;
}

// Copies list rows into the working list and returns how many were added. Field 0 holds the key;
// rows without a positive key, or whose key is already present, are skipped, also when rows names
// the same one twice.
int addToWorkingList(MemTable &mtLista, const GridModel &list, const QList<int> &rows, const QStringList &from)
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
        for (int f = 1; f < mtLista.fieldCount(); ++f) {
            // from[f - 1] names the source of field f; an empty or absent entry means the field's
            // own name. With from = {"", "X"}, field 1 is read by its own name, field 2 from X and
            // field 3 by its own name again.
            const bool named = f - 1 < from.size() && !from[f - 1].isEmpty();
            mtLista.setValue(r, f, list.text(row, named ? from[f - 1] : mtLista.field(f).name));
        }
        present.insert(key);
        ++added;
    }
    return added;
}

// A single row runs without progress, and on failure stays in the list. With several rows the list
// is emptied at the end whatever the outcome, so the counts in the result are what remains of the
// run.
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
            // Checked after the row is finished and counted, so a stop never leaves a row half
            // reported. Stopping a run of 10 after 4 rows, one of them failed, reports 3 of 10
            // inserted and 1 error.
            if (ProgressStoppedByUser()) {
                out.stopped = true;
                break;
            }
        }
    }
    // One commit follows the loop, also after a stop, so the rows done by then are included.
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

// Returns true only when the removal succeeded. Declining the question gives false without a
// warning. No commit is made here, nor in deleteManyAsking.
bool deleteOneAsking(const DeleteTexts &t, const QString &name, const std::function<bool()> &remove)
{
    if (!dm || !userInteraction().question(t.askOne.arg(name), t.titleOne))
        return false;
    if (remove())
        return true;
    userInteraction().warning(t.failOne, t.titleOne);
    return false;
}

// Returns the number removed, 0 also when the user declines. Indexes are passed to remove in
// ascending order up to total - 1, so remove must not shift the items still to come.
int deleteManyAsking(const DeleteTexts &t, int total, const std::function<QString(int)> &info, const std::function<bool(int)> &remove)
{
    if (total == 0 || !dm || !userInteraction().question(t.askMany.arg(total), t.titleMany))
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
