#include "registers/DriverRegister.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Constants.h"
#include "core/Interaction.h"
#include "core/Progress.h"

#include <QFileInfo>
#include <QSet>
#include <cstdlib>

namespace DriverRegister {

namespace {
const QString InsertError = QStringLiteral("Errore durante l'operazione di inserimento.\nOperazione annullata");

void commitQuietly()
{
    try {
        dm->Transaction1().commitRetaining();
    } catch (const DbError &) {
    }
}
} // namespace

GridQuery driversQuery()
{
    GridQuery q;
    q.select = QStringLiteral(
        "SELECT D.DRIVERS_ID, D.CARD_TYPE, D.FIRST_NAME, D.SURNAME, D.DRIVER_IDENTIFICATION, D.CARD_HOLDER_BIRTH_DATE, "
        "D.CARD_HOLDER_LANGUAGE, D.WS_NAME, D.WS_ADDRESS, D.ULTIMO_DOWNLOAD, D.OSSERVAZIONI, V.CARD_NUMBER, "
        "V.CARD_VALIDITY_EXPIRE, V.DRIVING_LICENCE_NUMBER, V.DRIVERS_CARD_ID, V.CARD_ISSUING_STATE, V.CARD_AUTHORITY_NAME, "
        "V.CARD_ISSUE_DATE, V.CARD_VALIDITY_BEGIN "
        "FROM DRIVERS D INNER JOIN V_VALID_CARDS V ON (D.DRIVERS_ID = V.DRIVERS_ID)");
    q.where = QStringLiteral("(D.DRIVERS_ID > 0)");
    q.defaultOrder = QStringLiteral("D.SURNAME, D.FIRST_NAME");
    q.tieBreak = QStringLiteral("D.DRIVERS_ID");
    q.keyField = QStringLiteral("DRIVERS_ID");
    q.calcFields = {{QStringLiteral("PROSSIMO_DOWNLOAD"), MemTable::Type::DateTime},
                    {QStringLiteral("DELTA_DOWNLOAD"), MemTable::Type::Int}};
    // The fields' places are the same for every row of every refresh: looked up once.
    q.calc = [last = -1, next = -1, delta = -1](MemTable &rows, int row) mutable {
        if (last < 0) {
            last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
            next = rows.fieldIndex(QStringLiteral("PROSSIMO_DOWNLOAD"));
            delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
        }
        if (rows.isNull(row, last))
            return;
        const TDateTime t = rows.asDateTime(row, last);
        rows.setValue(row, next, t.addDays(DRIVERS_DOWNLOAD_MAX_DD));
        rows.setValue(row, delta, deltaDownload(t, appClock().nowUtc()));
    };
    return q;
}

std::vector<GridColumn> driversColumns()
{
    using F = GridColumn::Filter;
    return {
        {.field = QStringLiteral("SURNAME"), .title = QStringLiteral("Cognome"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.SURNAME"), .width = 150},
        {.field = QStringLiteral("FIRST_NAME"), .title = QStringLiteral("Nome"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.FIRST_NAME"), .width = 130},
        {.field = QStringLiteral("CARD_NUMBER"), .title = QStringLiteral("Numero"), .band = QStringLiteral("Carta"),
         .filter = F::Contains, .sql = QStringLiteral("V.CARD_NUMBER"), .width = 140},
        {.field = QStringLiteral("CARD_VALIDITY_EXPIRE"), .title = QStringLiteral("Data fine validità"),
         .band = QStringLiteral("Carta"), .sql = QStringLiteral("V.CARD_VALIDITY_EXPIRE"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = QStringLiteral("DRIVING_LICENCE_NUMBER"), .title = QStringLiteral("N. Patente"), .filter = F::Contains,
         .sql = QStringLiteral("V.DRIVING_LICENCE_NUMBER"), .width = 120},
        {.field = QStringLiteral("ULTIMO_DOWNLOAD"), .title = QStringLiteral("Data ultimo Download"),
         .sql = QStringLiteral("D.ULTIMO_DOWNLOAD"), .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true,
         .width = 150},
        // The next download follows the last one: it sorts by it.
        {.field = QStringLiteral("PROSSIMO_DOWNLOAD"), .title = QStringLiteral("Download"),
         .band = QStringLiteral("Data prossimo"), .sortKey = QStringLiteral("D.ULTIMO_DOWNLOAD"),
         .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true, .width = 130},
        {.field = QStringLiteral("OSSERVAZIONI"), .title = QStringLiteral("Osservazioni"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.OSSERVAZIONI"), .blankMeansEmpty = true, .width = 200},
    };
}

int deltaDownload(TDateTime lastUtc, TDateTime nowUtc)
{
    return int(std::llabs(nowUtc.seconds() - lastUtc.seconds()) / TDateTime::SecsPerDay);
}

QColor downloadDueColor(const MemTable &rows, int row)
{
    const int last = rows.fieldIndex(QStringLiteral("ULTIMO_DOWNLOAD"));
    const int delta = rows.fieldIndex(QStringLiteral("DELTA_DOWNLOAD"));
    if (last < 0 || delta < 0)
        return {};
    // A driver never downloaded is overdue.
    if (rows.isNull(row, last) || rows.asDateTime(row, last).isZero())
        return Overdue;
    const int d = rows.asInt(row, delta);
    if (d >= DRIVERS_DOWNLOAD_MAX_DD)
        return Overdue;
    if (d >= 24)
        return DueSoon;
    return {};
}

GridQuery downloadsQuery()
{
    GridQuery q;
    q.select = QStringLiteral("SELECT DOWNLOAD_INFO_ID, DOWNLOAD_DATETIME, CD_ACT_BEGIN, CD_ACT_END, FNAME_SRC, FNAME_DST "
                              "FROM DOWNLOAD_INFO");
    // STARTING WITH lets the card number's index serve; the comparison keeps its meaning.
    q.where = QStringLiteral("CD_CARD_NUMBER IS NOT NULL AND CD_CARD_NUMBER STARTING WITH CAST(:IDENT AS VARCHAR(20)) "
                             "AND SUBSTRING(CD_CARD_NUMBER FROM 1 FOR 14) = CAST(:IDENT AS VARCHAR(20))");
    q.defaultOrder = QStringLiteral("DOWNLOAD_DATETIME");
    q.tieBreak = QStringLiteral("DOWNLOAD_INFO_ID");
    q.keyField = QStringLiteral("DOWNLOAD_INFO_ID");
    q.params = {{QStringLiteral("IDENT"), QString()}};
    q.calcFields = {{QStringLiteral("FNAME_SRC_CALC"), MemTable::Type::Text}};
    q.calc = [](MemTable &rows, int row) {
        // Archive copies made on Windows keep their backslashes.
        QString src = rows.asText(row, QStringLiteral("FNAME_SRC"));
        src.replace(u'\\', u'/');
        rows.setValue(row, QStringLiteral("FNAME_SRC_CALC"), QFileInfo(src).fileName());
    };
    return q;
}

std::vector<GridColumn> downloadsColumns()
{
    return {
        {.field = QStringLiteral("DOWNLOAD_DATETIME"), .title = QStringLiteral("Data caricamento"), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true, .width = 130},
        {.field = QStringLiteral("CD_ACT_BEGIN"), .title = QStringLiteral("Attività da..."), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = QStringLiteral("CD_ACT_END"), .title = QStringLiteral("Attività fino a..."), .sortKey = QStringLiteral("-"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = QStringLiteral("FNAME_SRC_CALC"), .title = QStringLiteral("File"), .sortKey = QStringLiteral("-"), .width = 300},
    };
}

std::vector<DaySummaryRow> daySummary(const std::vector<DayRecords> &days, const std::vector<TDateTime> &downloads)
{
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
    if (!downloads.empty()) {
        const TDateTime latest = *std::max_element(downloads.begin(), downloads.end());
        if (!summaryDays.contains(latest.dayNumber()))
            out.push_back({latest.year(), latest.month(), latest.day(), DAY_DOWNLOAD_REST});
    }
    return out;
}

bool buildTempAttivita(int id, const QString &driversIdentification, const CalendarPeriod &filtro,
                       std::vector<DaySummaryRow> &mtDriverDailyAct)
{
    mtDriverDailyAct.clear();
    if (!dm || !dm->isOpen())
        return false;
    try {
        std::vector<TDateTime> downloads;
        {
            auto q = dm->creaQuery(QStringLiteral(
                "SELECT DOWNLOAD_DATETIME FROM DOWNLOAD_INFO WHERE CD_CARD_NUMBER IS NOT NULL "
                "AND CD_CARD_NUMBER STARTING WITH CAST(:IDENT AS VARCHAR(20)) "
                "AND SUBSTRING(CD_CARD_NUMBER FROM 1 FOR 14) = CAST(:IDENT AS VARCHAR(20)) "
                "AND DOWNLOAD_DATETIME IS NOT NULL ORDER BY DOWNLOAD_DATETIME"));
            q->setText(QStringLiteral("IDENT"), driversIdentification.trimmed());
            q->execute();
            while (q->next())
                downloads.push_back(q->asDateTime(0));
        }
        const bool dal = filtro.byFilter && !filtro.dal.isZero();
        const bool al = filtro.byFilter && !filtro.al.isZero();
        QString sql = QStringLiteral("SELECT SHORT_DATE, COUNT(*) AS N, MAX(A) AS MA FROM DRIVER_ACT WHERE (DRIVERS_ID = :ID)");
        if (dal)
            sql += QStringLiteral(" AND (SHORT_DATE >= :DAL)");
        if (al)
            sql += QStringLiteral(" AND (SHORT_DATE <= :AL)");
        sql += QStringLiteral(" GROUP BY SHORT_DATE ORDER BY SHORT_DATE");
        auto q = dm->creaQuery(sql);
        q->setInt(QStringLiteral("ID"), id);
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
            days.push_back({d.year(), d.month(), d.day(), q->asInt(1), !q->isNull(2) && q->asInt(2) > 0});
        }
        mtDriverDailyAct = daySummary(days, downloads);
        return true;
    } catch (const DbError &) {
        mtDriverDailyAct.clear();
        return false;
    }
}

CalendarOutcome buildAttivita(CalendarGrid &grid, int id, const QString &driversIdentification, const CalendarPeriod &period,
                              TDateTime today)
{
    if (period.byFilter && !period.dal.isZero() && !period.al.isZero() && period.dal.date() > period.al.date())
        return CalendarOutcome::BadPeriod;
    std::vector<DaySummaryRow> summary;
    if (!buildTempAttivita(id, driversIdentification, period, summary)) {
        grid.fill({today.year(), 1, today.year(), today.month()}, {});
        return CalendarOutcome::SummaryFailed;
    }
    grid.fill(CalendarGrid::monthRange(period, summary, today), summary);
    return CalendarOutcome::Built;
}

MemTable newWorkingList()
{
    return MemTable(QStringLiteral("mtLista"), {{QStringLiteral("DRIVERS_ID"), MemTable::Type::Int},
                                                {QStringLiteral("DRIVER_IDENTIFICATION"), MemTable::Type::Text},
                                                {QStringLiteral("FIRST_NAME"), MemTable::Type::Text},
                                                {QStringLiteral("SURNAME"), MemTable::Type::Text}});
}

int addToWorkingList(MemTable &mtLista, const GridModel &drivers, const QList<int> &rows)
{
    QSet<int> present;
    for (int r = 0; r < mtLista.rowCount(); ++r)
        present.insert(mtLista.asInt(r, 0));
    int added = 0;
    for (int row : rows) {
        const DriverRef d = driverAt(drivers, row);
        if (d.id <= 0 || present.contains(d.id))
            continue;
        mtLista.append({d.id, d.identification, d.firstName, d.surname});
        present.insert(d.id);
        ++added;
    }
    return added;
}

BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text)
{
    BulkOutcome out;
    out.total = mtLista.rowCount();
    if (out.total == 0 || !dm)
        return out;
    const QString remark = text.left(50);
    auto update = [&](int r) {
        return dm->insertDriverOsservazioni(mtLista.asInt(r, 0), mtLista.asText(r, 1), remark);
    };
    if (out.total == 1) {
        if (update(0)) {
            out.done = 1;
            commitQuietly();
            mtLista.clear();
        } else {
            out.failed = 1;
            userInteraction().warning(InsertError, QStringLiteral("Inserimento Osservazione"));
        }
        return out;
    }
    {
        ProgressGuard progress(QStringLiteral("Inserimento Osservazioni"), QString(), QString());
        ProgressSetLimits(0, out.total);
        for (int r = 0; r < out.total; ++r) {
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(r + 1).arg(out.total));
            ProgressUpdateInfo(QStringLiteral("%1 %2").arg(mtLista.asText(r, 3), mtLista.asText(r, 2)));
            // A row that fails is counted and the run goes on with the next one.
            if (update(r))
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

DriverRef driverAt(const GridModel &drivers, int row)
{
    DriverRef d;
    if (row < 0 || row >= drivers.rowCount())
        return d;
    d.id = int(drivers.keyOfRow(row));
    d.identification = drivers.text(row, QStringLiteral("DRIVER_IDENTIFICATION"));
    d.surname = drivers.text(row, QStringLiteral("SURNAME"));
    d.firstName = drivers.text(row, QStringLiteral("FIRST_NAME"));
    return d;
}

bool deleteDriverAsking(const DriverRef &d)
{
    const QString title = QStringLiteral("Elimina conducente");
    if (d.id <= 0 || !dm ||
        !userInteraction().question(QStringLiteral("Sei sicuro di voler eliminare il conducente\n%1 %2 ?").arg(d.surname, d.firstName),
                                    title, false))
        return false;
    if (dm->deleteDriver(d.id, d.identification))
        return true;
    userInteraction().warning(QStringLiteral("Errore durante l'operazione di eliminazione del conducente.\nOperazione annullata"), title);
    return false;
}

int deleteDriversAsking(const std::vector<DriverRef> &drivers)
{
    const QString title = QStringLiteral("Elimina conducenti");
    const int total = int(drivers.size());
    if (total == 0 || !dm ||
        !userInteraction().question(QStringLiteral("Sei sicuro di voler eliminare i %1 conducenti selezionati ?").arg(total), title, false))
        return 0;
    int done = 0;
    {
        ProgressGuard progress(QStringLiteral("Eliminazione conducenti"), QString(), QString());
        ProgressSetLimits(0, total);
        for (int i = 0; i < total; ++i) {
            const DriverRef &d = drivers[size_t(i)];
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(i + 1).arg(total));
            ProgressUpdateInfo(QStringLiteral("%1 %2").arg(d.surname, d.firstName));
            if (dm->deleteDriver(d.id, d.identification))
                ++done;
            ProgressStepBy(1);
            if (ProgressStoppedByUser())
                break;
        }
    }
    if (done == 0)
        userInteraction().warning(QStringLiteral("Errore durante l'operazione di eliminazione conducenti.\nOperazione annullata"), title);
    else
        userInteraction().information(
            QStringLiteral("Procedura di eliminazione terminata.\nEliminati %1 di %2 conducenti").arg(done).arg(total), title);
    return done;
}

} // namespace DriverRegister
