// Bulk insert rate of the archive's database layer against a plain OO API loop doing the same
// work: rows per second through one prepared INSERT in one transaction, on an embedded archive.
// One figure per line; the layer should stay within 20 % of the plain loop.

#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/db/FbApi.h"
#include "archive/db/Statement.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rows = 100000;
constexpr int Rounds = 6;

const char *const table = "CREATE TABLE BENCH_%1 (ID INTEGER NOT NULL, DRIVERS_ID INTEGER, FULL_DATE TIMESTAMP, "
                          "S INTEGER, A INTEGER, T INTEGER, MATCH_FIELD VARCHAR(50))";

QString matchField(int i) { return QStringLiteral("%1%2").arg(i % 1000, 9, 10, QChar(u'0')).arg(i, 15, 10, QChar(u'0')); }

double layerRound(Database &db, const QString &target)
{
    const auto t0 = Clock::now();
    Statement ins(db.transaction(), QStringLiteral("INSERT INTO %1 (ID, DRIVERS_ID, FULL_DATE, S, A, T, MATCH_FIELD) "
                                                   "VALUES (:ID, :DRIVERS_ID, :FULL_DATE, :S, :A, :T, :MATCH_FIELD)").arg(target));
    const TDateTime base = TDateTime::fromDate(2024, 1, 1);
    for (int i = 0; i < Rows; ++i) {
        ins.setInt(QStringLiteral("ID"), i)
            .setInt(QStringLiteral("DRIVERS_ID"), i % 1000)
            .setTimestamp(QStringLiteral("FULL_DATE"), base.addSecs(int64_t(i) * 60))
            .setInt(QStringLiteral("S"), i & 1)
            .setInt(QStringLiteral("A"), i % 4)
            .setInt(QStringLiteral("T"), i % 1440)
            .setText(QStringLiteral("MATCH_FIELD"), matchField(i));
        ins.execute();
    }
    db.transaction().commitRetaining();
    return Rows / std::chrono::duration<double>(Clock::now() - t0).count();
}

// The same work with the OO API alone: positional parameters, the engine's own message layout.
double plainRound(Database &db, const QString &target)
{
    using namespace Firebird;
    const auto t0 = Clock::now();
    FbStatus st;
    const QByteArray text = QStringLiteral("INSERT INTO %1 (ID, DRIVERS_ID, FULL_DATE, S, A, T, MATCH_FIELD) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)").arg(target).toUtf8();
    const char *sql = text.constData();
    ITransaction *tra = db.transaction().handle();
    IStatement *stmt = db.handle()->prepare(st.w(), tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    IMessageMetadata *meta = stmt->getInputMetadata(st.w());
    std::vector<unsigned char> buf(meta->getMessageLength(st.w()));
    unsigned off[7], nul[7];
    for (unsigned k = 0; k < 7; ++k) {
        off[k] = meta->getOffset(st.w(), k);
        nul[k] = meta->getNullOffset(st.w(), k);
        std::memset(buf.data() + nul[k], 0, sizeof(short));
    }
    auto putInt = [&](unsigned k, int v) { std::memcpy(buf.data() + off[k], &v, sizeof v); };
    const int64_t baseDays = TDateTime::fromDate(2024, 1, 1).dayNumber() + 15018;
    for (int i = 0; i < Rows; ++i) {
        putInt(0, i);
        putInt(1, i % 1000);
        const int64_t secs = int64_t(i) * 60;
        ISC_TIMESTAMP ts{ISC_DATE(baseDays + secs / 86400), ISC_TIME((secs % 86400) * 10000)};
        std::memcpy(buf.data() + off[2], &ts, sizeof ts);
        putInt(3, i & 1);
        putInt(4, i % 4);
        putInt(5, i % 1440);
        const QByteArray text = matchField(i).toUtf8();
        const uint16_t len = uint16_t(text.size());
        std::memcpy(buf.data() + off[6], &len, sizeof len);
        std::memcpy(buf.data() + off[6] + 2, text.constData(), len);
        stmt->execute(st.w(), tra, meta, buf.data(), nullptr, nullptr);
        st.check();
    }
    meta->release();
    stmt->free(st.w());
    db.transaction().commitRetaining();
    return Rows / std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/TACHO.FDB");
    try {
        ArchiveCreator::create(name);
        Database db;
        db.open(name);
        double layer = 0, plain = 0;
        // Alternate the two, each round into fresh tables so that neither pays for the other's
        // garbage; keep each one's best round.
        for (int r = 0; r < Rounds; ++r) {
            const QString p = QStringLiteral("PLAIN%1").arg(r), l = QStringLiteral("LAYER%1").arg(r);
            db.executeImmediate(QString::fromLatin1(table).arg(p));
            db.executeImmediate(QString::fromLatin1(table).arg(l));
            // which one goes first alternates too: the first of a round grows the file
            if (r % 2 == 0)
                plain = std::max(plain, plainRound(db, QStringLiteral("BENCH_") + p));
            layer = std::max(layer, layerRound(db, QStringLiteral("BENCH_") + l));
            if (r % 2 == 1)
                plain = std::max(plain, plainRound(db, QStringLiteral("BENCH_") + p));
        }
        printf("db bulk_insert layer rows_per_s %.0f\n", layer);
        printf("db bulk_insert ooapi rows_per_s %.0f\n", plain);
        printf("db bulk_insert layer_vs_ooapi percent %.1f\n", 100.0 * layer / plain);
    } catch (const std::exception &e) {
        fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
