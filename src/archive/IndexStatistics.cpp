#include "archive/IndexStatistics.h"

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"
#include "archive/db/Transaction.h"

#include <QStringList>

namespace {

// The tables that hold nearly all of an archive's rows.
const char *const largeTables[] = {"DRIVER_ACT",   "DRIVER_PLACES", "DRIVER_USEDVEHICLES", "DRIVER_EVENTS",
                                   "VEHICLE_ACT",  "VEHICLE_SPEED", "VEHICLE_PLACES",      "VEHICLE_GNSS",
                                   "VEHICLE_CARD_ACTIVITIES",       "DOWNLOAD_INFO"};
const char *const marker = "GEN_STATISTICHE_INDICI";

// Below this many rows every plan is fast; the statistics wait for the archive to fill.
constexpr int64_t MinRows = 2000;

int64_t single(Database &db, const QString &sql)
{
    Transaction t(db);
    Statement q(t, sql);
    q.execute();
    const int64_t v = q.next() && !q.isNull(0) ? q.asInt64(0) : 0;
    t.commit();
    return v;
}

} // namespace

namespace IndexStatistics {

int64_t rowsGiven(Database &db)
{
    QStringList terms;
    for (const char *t : largeTables)
        terms << QStringLiteral("GEN_ID(GEN_%1_ID, 0)").arg(QLatin1String(t));
    return single(db, QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(terms.join(QStringLiteral(" + "))));
}

int64_t rowsAtLastRefresh(Database &db)
{
    return single(db, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(marker)));
}

bool stale(int64_t now, int64_t atLast)
{
    // A fifth of the rows new since the last time.
    return now >= MinRows && (now - atLast) * 5 >= now;
}

int refresh(Database &db)
{
    const int64_t now = rowsGiven(db);
    // The indexes of the tables that hold rows: an empty table (the vehicle tables of an
    // archive of cards only) has nothing to measure, and each index costs the engine's commit.
    QStringList indexes;
    {
        Transaction t(db);
        Statement q(t, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
                                      "ORDER BY RDB$RELATION_NAME, RDB$INDEX_NAME"));
        q.execute();
        QString table;
        bool hasRows = false;
        while (q.next()) {
            if (q.asText(0) != table) {
                table = q.asText(0);
                Statement any(t, QStringLiteral("SELECT FIRST 1 1 FROM \"%1\"").arg(table));
                any.execute();
                hasRows = any.next();
            }
            if (hasRows)
                indexes << q.asText(1);
        }
        t.commit();
    }
    // One transaction for all of them: the engine's work at a commit of such statements costs
    // more than computing a small index. It waits for nothing; when another seat is
    // recomputing the same indexes at this moment, its commit fails and the work is left to
    // that seat.
    int done = 0;
    try {
        Transaction t(db);
        for (const QString &index : indexes) {
            Statement(t, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(index)).execute();
            ++done;
        }
        t.commit();
    } catch (const DbError &) {
        return 0;
    }
    // Statements kept prepared keep the plans of the old statistics.
    db.clearStatementCache();
    // The generator moves by the difference: no lock, nothing to wait for.
    const int64_t at = rowsAtLastRefresh(db);
    single(db, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(QLatin1String(marker)).arg(now - at));
    return done;
}

bool refreshWhenGrown(Database &db)
{
    try {
        if (!stale(rowsGiven(db), rowsAtLastRefresh(db)))
            return false;
        refresh(db);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace IndexStatistics
