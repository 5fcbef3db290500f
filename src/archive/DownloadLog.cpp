/*
 * Builds the SQL that lists DOWNLOAD_INFO and deletes from it, and runs it on dm's single
 * transaction. One column table drives both the field list of the SELECT and the export captions,
 * while one condition, deletableCondition(), decides in the listing and in both deletions which
 * rows count as refused. A deletion first commits what the transaction already holds, then runs
 * inside unitOfWork(), which commits on success and rolls back on any DbError. Listing neither
 * commits nor retries, and its errors reach the caller.
 */
#include "archive/DownloadLog.h"

#include "archive/Tdm.h"
#include "core/Constants.h"
#include "core/Interrupt.h"

#include <QStringList>
#include <QThread>

namespace DownloadLog {

namespace {
// Runs of a unit of work that met another seat's row; each waits at most the lock timeout.
constexpr int Attempts = 5;

// The cast gives the parameter one type whichever column it is compared with. A filter text is cut
// to 100 characters; were each one escaped by a backslash and the whole put between two wildcards,
// it would take 202, which 210 holds.
const QString LikeParam = QStringLiteral("CAST(:%1 AS VARCHAR(210))");

// One test per column, all naming the same parameter, so each() sets its value once. The outer
// brackets keep the ORs together when the caller joins the result to other conditions with AND.
QString containsAny(const QStringList &columns, const QString &param)
{
    QStringList tests;
    for (const QString &c : columns)
        tests << QStringLiteral("UPPER(%1) LIKE %2 ESCAPE '\\'").arg(c, LikeParam.arg(param));
    return u'(' + tests.join(QStringLiteral(" OR ")) + u')';
}

// Commits what the program's transaction holds, so that a unit of work starts clean.
bool commitPending()
{
    try {
        dm->Transaction1().commitRetaining();
        return true;
    } catch (const DbError &) {
        // Callers give up on false, before their own statement has run.
        return false;
    }
}

// A failure here is swallowed so that unitOfWork() goes on to judge and rethrow the error that
// caused the rollback, not the rollback's own.
void rollbackQuietly()
{
    try {
        dm->Transaction1().rollbackRetaining();
    } catch (const DbError &) {
    }
}

// Runs work as one unit of work, committed when it returns; a row another seat held rolls it
// back and runs it again, a bounded number of times. Throws the last DbError.
template <class Work>
auto unitOfWork(Work work) -> decltype(work())
{
    // The pauses after failed attempts are 40, 80, 120 and 160 ms; the fifth failure is thrown. As
    // work starts over each time, it must keep nothing from an earlier run and change nothing
    // outside the transaction.
    for (int attempt = 1;; ++attempt) {
        try {
            auto result = work();
            // Inside the try, so that a conflict reported only at the commit is rolled back and
            // retried like one met by a statement.
            dm->Transaction1().commitRetaining();
            return result;
        } catch (const DbError &e) {
            rollbackQuietly();
            if (!e.isLockConflict() || attempt == Attempts)
                throw;
        }
        // The other seat has committed or rolled back by now.
        QThread::msleep(unsigned(40 * attempt));
    }
}
} // namespace

QString stateText(std::optional<int> state)
{
    if (!state || *state == TACHO_SUCCESSFULL)
        return QString();
    switch (*state) {
    case TACHO_HAS_IMPORTED: return QStringLiteral("Errore File già importato");
    case TACHO_FILE_INVALID: return QStringLiteral("Errore File non valido");
    case TACHO_SIGNATURE_FAILURE: return QStringLiteral("Errore Verifica firma");
    case TACHO_DB_UPDATE_ERROR: return QStringLiteral("Errore Aggiornamento DB");
    default: return QString::number(*state);
    }
}

bool isStoredState(int state) { return state == TACHO_SUCCESSFULL || state == TACHO_SIGNATURE_FAILURE; }

// Agrees with the state test in deletableCondition(): 100 is refused, 0 and 201 are stored, and a
// missing or negative state is not refused either. It knows nothing of DOWNLOAD_STORED, so a row
// it accepts may still be kept by the deletion.
bool isRefusedState(std::optional<int> state) { return state && *state >= 1 && !isStoredState(*state); }

QString deletableCondition()
{
    // A null DOWNLOAD_STATE makes the comparisons unknown rather than true, so such a row does not
    // match and stays. The test for marks is part of the same statement, leaving no gap between
    // checking and deleting.
    return QStringLiteral("(D.DOWNLOAD_STATE >= 1 AND D.DOWNLOAD_STATE <> %1 AND NOT EXISTS "
                          "(SELECT 1 FROM DOWNLOAD_STORED S WHERE S.DOWNLOAD_INFO_ID = D.DOWNLOAD_INFO_ID))")
        .arg(TACHO_SIGNATURE_FAILURE);
}

const std::vector<Column> &columns()
{
    using K = Column::Kind;
    static const QString veicolo = QStringLiteral("Veicolo"), conducente = QStringLiteral("Conducente");
    // Built at the first call and kept for the program's life, so references to it stay valid. Its
    // order is also the field order of selectStatement().
    static const std::vector<Column> list = {
        {QStringLiteral("OP_DATE"), QStringLiteral("Data"), QStringLiteral("Operazione"), K::OperationTime, false, true, 118},
        {QStringLiteral("DOWNLOAD_DATETIME"), QStringLiteral("Data"), QStringLiteral("Download"), K::DownloadTime, false, true, 118},
        {QStringLiteral("CHK_FIRMA_DISABLED"), QString(), QStringLiteral("Controllo Firma Disabilitato"), K::Flag, false, false,
         108, QStringLiteral("Controllo Firma Disabilitato 1-SI/0-NO")},
        {QStringLiteral("VU_OVERVIEW"), veicolo, QStringLiteral("overview"), K::Flag, false, false, 62},
        {QStringLiteral("VU_ACTIVITIES"), veicolo, QStringLiteral("attività"), K::Flag, false, false, 56},
        {QStringLiteral("VU_EVENTS_FAULTS"), veicolo, QStringLiteral("eventi"), K::Flag, false, false, 50},
        {QStringLiteral("VU_DETAILED_SPEED"), veicolo, QStringLiteral("velocità"), K::Flag, false, false, 56},
        {QStringLiteral("VU_TECHNICAL_DATA"), veicolo, QStringLiteral("dati tecnici"), K::Flag, false, false, 72},
        {QStringLiteral("VU_VRN"), veicolo, QStringLiteral("Targa"), K::Text, true, false, 96},
        {QStringLiteral("VU_ACT_BEGIN"), veicolo, QStringLiteral("data inizio attività"), K::Day, false, false, 120},
        {QStringLiteral("VU_ACT_END"), veicolo, QStringLiteral("data fine attività"), K::Day, false, false, 112},
        {QStringLiteral("CD_SURNAME"), conducente, QStringLiteral("Cognome"), K::Text, true, true, 120},
        {QStringLiteral("CD_FIRST_NAME"), conducente, QStringLiteral("Nome"), K::Text, true, true, 110},
        {QStringLiteral("CD_CARD_NUMBER"), conducente, QStringLiteral("N. Carta"), K::Text, true, false, 140},
        {QStringLiteral("CD_ACT_BEGIN"), conducente, QStringLiteral("data inizio attività"), K::Day, false, false, 120},
        {QStringLiteral("CD_ACT_END"), conducente, QStringLiteral("data fine attività"), K::Day, false, false, 112},
        {QStringLiteral("FNAME_SRC"), QStringLiteral("File"), QStringLiteral("Nome file importato"), K::Text, false, false, 280},
        {QStringLiteral("FNAME_DST"), QStringLiteral("File"), QStringLiteral("Nome del file di backup"), K::Text, false, false, 280},
        {QStringLiteral("DOWNLOAD_STATE"), QString(), QStringLiteral("Causa dell'errore"), K::State, false, true, 184},
    };
    return list;
}

QString exportCaption(const Column &c)
{
    if (!c.exportTitle.isEmpty())
        return c.exportTitle;
    // For example VU_OVERVIEW gives "Veicolo overview", while DOWNLOAD_STATE, which has no band,
    // gives its title alone.
    return c.band.isEmpty() ? c.title : c.band + u' ' + c.title;
}

QString selectStatement()
{
    // These two come before the table's columns, so entry i of columns() is read at index i + 2:
    // OP_DATE, the first, is at 2.
    QStringList fields{QStringLiteral("D.DOWNLOAD_INFO_ID"), QStringLiteral("D.VU_VIN")};
    for (const Column &c : columns())
        fields << QStringLiteral("D.") + c.field;
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM DOWNLOAD_INFO D");
}

// The log's indexes on (OP_DATE, DOWNLOAD_INFO_ID) serve this order without sorting.
QString defaultOrder() { return QStringLiteral("D.OP_DATE DESC, D.DOWNLOAD_INFO_ID DESC"); }

void each(const Filter &f, const std::function<bool(const Statement &row)> &visit)
{
    // Being unconditional, this test also means the WHERE clause is never empty.
    QStringList where{QStringLiteral("D.DOWNLOAD_INFO_ID > 0")};
    if (!f.from.isZero())
        where << QStringLiteral("D.OP_DATE >= :FROM_DAY");
    // The bound is exclusive and is set below to the following midnight, so the last day counts in
    // full: a filter up to 5 March takes rows before 6 March 00:00.
    if (!f.to.isZero())
        where << QStringLiteral("D.OP_DATE < :AFTER_DAY");
    if (f.refused)
        where << deletableCondition();
    if (!f.driver.trimmed().isEmpty())
        where << containsAny({QStringLiteral("D.CD_SURNAME"), QStringLiteral("D.CD_FIRST_NAME"),
                              QStringLiteral("D.CD_SURNAME || ' ' || D.CD_FIRST_NAME"), QStringLiteral("D.CD_CARD_NUMBER")},
                             QStringLiteral("DRIVER"));
    if (!f.vehicle.trimmed().isEmpty())
        where << containsAny({QStringLiteral("D.VU_VRN"), QStringLiteral("D.VU_VIN")}, QStringLiteral("VEHICLE"));
    auto q = dm->creaQuery(selectStatement() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
                           QStringLiteral(" ORDER BY ") + defaultOrder());
    if (!f.from.isZero())
        q->setTimestamp(QStringLiteral("FROM_DAY"), f.from.date());
    if (!f.to.isZero())
        q->setTimestamp(QStringLiteral("AFTER_DAY"), f.to.date().addDays(1));
    // The parameter exists only if the driver clause was added above, so the statement itself is
    // asked. The text is put in upper case because the clause compares it with UPPER of the
    // columns.
    if (q->hasParameter(QStringLiteral("DRIVER")))
        q->setText(QStringLiteral("DRIVER"), Statement::likeContains(f.driver.trimmed().left(MaxFilterText).toUpper()));
    if (q->hasParameter(QStringLiteral("VEHICLE")))
        q->setText(QStringLiteral("VEHICLE"), Statement::likeContains(f.vehicle.trimmed().left(MaxFilterText).toUpper()));
    q->execute();
    // A stop by visit only leaves the loop, so the statement is closed in that case too.
    while (q->next())
        if (!visit(*q))
            break;
    q->close();
}

Deletion deleteRecord(int id)
{
    // The pending work must be committed first: a retry or failure below rolls back the whole
    // transaction, and would otherwise take the program's earlier changes with it.
    if (!dm || !dm->isOpen() || !commitPending())
        return Deletion::Failed;
    try {
        return unitOfWork([id] {
            auto del = dm->creaQuery(QStringLiteral("DELETE FROM DOWNLOAD_INFO D WHERE D.DOWNLOAD_INFO_ID = :ID AND ") +
                                     deletableCondition());
            del->setInt(QStringLiteral("ID"), id);
            del->execute();
            // The id is the key, so a count above zero means this one row went. Zero alone does
            // not tell a protected row from a missing one, hence the second query, run in the same
            // unit of work.
            if (del->rowsAffected() > 0)
                return Deletion::Deleted;
            // Nothing deleted: the row is a stored file's, or it is not there any more.
            auto still = dm->creaQuery(QStringLiteral("SELECT 1 FROM DOWNLOAD_INFO WHERE DOWNLOAD_INFO_ID = :ID"));
            still->setInt(QStringLiteral("ID"), id);
            still->execute();
            const bool there = still->next();
            still->close();
            return there ? Deletion::Protected : Deletion::Deleted;
        });
    } catch (const DbError &) {
        return Deletion::Failed;
    }
}

std::optional<int> deleteRefused(TDateTime beforeDay, QString *why)
{
    if (!dm || !dm->isOpen() || !commitPending()) {
        if (why)
            *why = QStringLiteral("archive not open");
        return std::nullopt;
    }
    try {
        return unitOfWork([&]() -> std::optional<int> {
            // With a zero beforeDay the date clause is left out and all refused rows go. Otherwise
            // the day itself is kept: 10 May deletes rows up to the end of 9 May.
            auto del = dm->creaQuery(QStringLiteral("DELETE FROM DOWNLOAD_INFO D WHERE ") + deletableCondition() +
                                     (beforeDay.isZero() ? QString() : QStringLiteral(" AND D.OP_DATE < :BEFORE_DAY")));
            if (!beforeDay.isZero())
                del->setTimestamp(QStringLiteral("BEFORE_DAY"), beforeDay.date());
            del->execute();
            // Counted afresh in each attempt, so the number returned is that of the attempt that
            // was committed, not a sum over retries.
            const int n = int(del->rowsAffected());
            // A stop asked for meanwhile leaves the log as it was.
            if (interruptRequested())
                throw DbError(QStringLiteral("interrotto"));
            return n;
        });
    } catch (const DbError &e) {
        if (why)
            *why = e.reason();
        return std::nullopt;
    }
}

} // namespace DownloadLog
