// The database layer against real archives: binding and reading every type, the text length
// check, :NAME mapping, engine error codes, transactions, and the embedded archive's guards.

#include "ArchiveFixture.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/ServerCredentials.h"
#include "archive/db/Statement.h"
#include "core/FileAccess.h"

#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <map>
#include <unistd.h>

namespace {

// Runs once per ArchiveMode. SetUp takes the archive from suiteArchive, hands it a callback that
// adds the T_BIND table, then opens a connection for the test. The tables are emptied by hand
// because rows committed by one test can still be there when the next one starts.
class DbLayer : public ArchiveSuite<DbLayer> {
protected:
    void SetUp() override
    {
        // This check has to come first: everything below it needs an archive of the requested
        // mode, and without a server there is none.
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        auto a = suiteArchive(GetParam(), [](TestArchive &t) {
            Database db;
            db.open(t.name, t.user, t.password);
            db.executeImmediate(QStringLiteral(
                "CREATE TABLE T_BIND (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, N NUMERIC(9,2), "
                "D DOUBLE PRECISION, SM SMALLINT, V VARCHAR(5), C CHAR(3), DT DATE, TS TIMESTAMP, "
                "BL BLOB SUB_TYPE 0, TX BLOB SUB_TYPE 1)"));
        });
        archive = a;
        db.open(a->name, a->user, a->password);
        // A test that commits rows to a table not listed here leaves them for the tests after it.
        // TEST_ACT can stay out because its rows belong to one connection and end with it.
        for (const char *t : {"T_BIND", "UTENTI", "IMPOSTAZIONI", "DRIVERS_CARD", "DRIVER_ACT", "VEHICLE_ACT", "VEHICLES"})
            run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)).toLatin1().constData());
        // The deletes must be committed, since several tests open a second connection and count
        // rows through it. Uncommitted, the deletes would also hold those rows against the other
        // connection.
        db.transaction().commitRetaining();
    }

    // Runs one statement in the connection's own transaction and commits nothing. The caller
    // chooses between commitRetaining and rollbackRetaining, or leaves the work to be dropped when
    // the connection closes.
    void run(const char *sql)
    {
        Statement q(db.transaction(), QLatin1String(sql));
        q.execute();
    }

    // Declared before db on purpose: members are destroyed in reverse order, so the connection is
    // closed before this reference to the archive is released.
    std::shared_ptr<TestArchive> archive;
    Database db;
};

TEST_P(DbLayer, bindsEveryTypeAndReadsItBackByName)
{
    // A time zone far from UTC: stored instants must not move.
    const QByteArray oldTz = qgetenv("TZ");
    // The zone only takes effect in the C library after tzset. A conversion from UTC would turn
    // 01:30:15 on 31 March into 21:30:15 on 30 March, so a shift shows up in the date as well as
    // in the hour.
    qputenv("TZ", "America/New_York");
    tzset();
    const TDateTime ts = TDateTime::fromDateTime(2024, 3, 31, 1, 30, 15);
    // The explicit length is needed because the data starts with a zero byte; measured as a C
    // string it would be empty. The ten bytes are the three escapes, a space and the six letters.
    const QByteArray bytes("\x00\x01\xff binary", 10);
    {
        Statement ins(db.transaction(), QStringLiteral(
            "INSERT INTO T_BIND (ID, I, B, N, D, SM, V, C, DT, TS, BL, TX) "
            "VALUES (:ID, :I, :B, :N, :D, :SM, :V, :C, :DT, :TS, :BL, :TX)"));
        // The lower-case "id" sets :ID, so parameter names match whatever their case. Each setter
        // returns the statement, which lets one chain fill the whole row.
        ins.setInt(QStringLiteral("id"), 1)
            .setInt(QStringLiteral("I"), -2147483647)
            .setInt64(QStringLiteral("B"), 9007199254740993LL)
            .setDouble(QStringLiteral("N"), 1234.56)
            .setDouble(QStringLiteral("D"), 0.1)
            .setInt(QStringLiteral("SM"), -32768)
            .setText(QStringLiteral("V"), QStringLiteral("àèìòù"))
            .setText(QStringLiteral("C"), QStringLiteral("ab"))
            .setDate(QStringLiteral("DT"), ts)
            .setTimestamp(QStringLiteral("TS"), ts)
            .setBlob(QStringLiteral("BL"), bytes)
            .setText(QStringLiteral("TX"), QStringLiteral("testo lungo ").repeated(5000));
        ins.execute();
        EXPECT_EQ(ins.rowsAffected(), 1u);
        // Parameters keep their values after execute. Without this call the second row would
        // repeat the first one's values and the null checks at the end would fail.
        ins.clearParameters();
        ins.setInt(QStringLiteral("ID"), 2); // every other value null
        ins.execute();
    }
    // H and M are worked out by the engine from the stored value. Reading TS back is not enough,
    // because a shift on writing could be cancelled by the opposite shift on reading.
    Statement q(db.transaction(), QStringLiteral(
        "SELECT T.*, EXTRACT(HOUR FROM TS) AS H, EXTRACT(MINUTE FROM TS) AS M FROM T_BIND T ORDER BY ID"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asInt(QStringLiteral("I")), -2147483647);
    // This value is 2^53 + 1, the first whole number a double cannot hold. Passed through floating
    // point anywhere on the way, it would come back as 9007199254740992.
    EXPECT_EQ(q.asInt64(QStringLiteral("b")), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(q.asDouble(QStringLiteral("N")), 1234.56);
    // NUMERIC(9,2) is a scaled integer in the engine, 123456 with two decimals here, so the text
    // must be built from the digits and the scale and show no floating-point remainder.
    EXPECT_EQ(q.asText(QStringLiteral("N")), QStringLiteral("1234.56"));
    EXPECT_DOUBLE_EQ(q.asDouble(QStringLiteral("D")), 0.1);
    EXPECT_EQ(q.asInt(QStringLiteral("SM")), -32768);
    EXPECT_EQ(q.asText(QStringLiteral("V")), QStringLiteral("àèìòù"));
    // The engine pads CHAR(3) with blanks to "ab ". The comparison requires asText to return the
    // value without that padding.
    EXPECT_EQ(q.asText(QStringLiteral("C")), QStringLiteral("ab"));
    // A DATE column has no time of day, so the 01:30:15 given to setDate is gone and the value
    // read back is midnight of the same day.
    EXPECT_EQ(q.asDateTime(QStringLiteral("DT")), TDateTime::fromDate(2024, 3, 31));
    EXPECT_EQ(q.asDateTime(QStringLiteral("TS")), ts);
    EXPECT_EQ(q.asInt(QStringLiteral("H")), 1); // the engine sees the same wall time
    EXPECT_EQ(q.asInt(QStringLiteral("M")), 30);
    EXPECT_EQ(q.asBlob(QStringLiteral("BL")), bytes);
    // Twelve characters repeated 5000 times make 60000, more than a VARCHAR can hold, so this
    // checks that setText and asText handle a text blob of that size in full.
    EXPECT_EQ(q.asText(QStringLiteral("TX")), QStringLiteral("testo lungo ").repeated(5000));
    ASSERT_TRUE(q.next());
    for (const char *c : {"I", "B", "N", "D", "SM", "V", "C", "DT", "TS", "BL", "TX"})
        EXPECT_TRUE(q.isNull(QLatin1String(c))) << c;
    EXPECT_FALSE(q.next());
    // An unknown column name must raise an error; a silent zero could not be told from a stored
    // one.
    EXPECT_THROW(q.asInt(QStringLiteral("NOPE")), DbError);
    // An unset TZ and an empty one mean different things to the C library, so the two are restored
    // differently. The zone belongs to the process and would otherwise carry over into later
    // tests.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_P(DbLayer, refusesTextLongerThanItsColumnBeforeTheEngine)
{
    // The limit counts characters. Counting UTF-8 bytes would wrongly refuse the third case, which
    // has 5 letters in 10 bytes for a VARCHAR(5), while the fourth is refused for its sixth
    // letter.
    struct Case {
        const char *column;
        QString value;
        bool fits;
    };
    const Case cases[] = {
        {"V", QStringLiteral("abcde"), true},
        {"V", QStringLiteral("abcdef"), false},
        {"V", QStringLiteral("ààààà"), true},   // 5 characters, 10 bytes
        {"V", QStringLiteral("àààààà"), false}, // 6 characters
        {"C", QStringLiteral("abc"), true},
        {"C", QStringLiteral("abcd"), false},
    };
    int id = 10;
    // The id moves on for refused cases too, so the accepted rows get 11, 13 and 15 and no insert
    // can fail on the primary key instead of on its text.
    for (const Case &c : cases) {
        Statement ins(db.transaction(), QStringLiteral("INSERT INTO T_BIND (ID, %1) VALUES (:ID, :X)").arg(QLatin1String(c.column)));
        ins.setInt(QStringLiteral("ID"), ++id);
        if (c.fits) {
            EXPECT_NO_THROW(ins.setText(QStringLiteral("X"), c.value).execute()) << c.value.toStdString();
        } else {
            // Nothing is executed in this branch, so the error can only come from setText. That is
            // what shows the check happens before the engine sees the value.
            try {
                ins.setText(QStringLiteral("X"), c.value);
                ADD_FAILURE() << "accepted " << c.value.toStdString();
            } catch (const DbError &e) {
                EXPECT_TRUE(e.hasCode(DbError::StringTruncation)) << e.message().toStdString();
                // The message has to name the parameter, so that whoever reads it can tell which
                // of a row's values was too long.
                EXPECT_TRUE(e.message().contains(u'X'));
            }
        }
    }
}

TEST_P(DbLayer, mapsNamesOutsideLiteralsAndComments)
{
    // The casts give the parameters a type, which the engine could not work out from an expression
    // made of parameters alone. The doubled quote in 'it''s :B' must not end the literal, and the
    // newline must end the -- comment, or :E after it would be missed.
    Statement q(db.transaction(), QStringLiteral(
        "SELECT CAST(:A AS INTEGER) + CAST(:a AS INTEGER) AS X, ':NOT_A_PARAM' AS Y, 'it''s :B' AS Z /* :C */ "
        "FROM RDB$DATABASE -- :D\n"
        "WHERE CAST(:E AS INTEGER) = CAST(:E AS INTEGER)"));
    // Names are listed once, in upper case and in order of first appearance: :A and :a are one
    // parameter, and so are the two uses of :E.
    EXPECT_EQ(q.parameterNames(), (QStringList{QStringLiteral("A"), QStringLiteral("E")}));
    // One call fills every place where the name occurs, which is why X becomes 21 + 21 = 42.
    q.setInt(QStringLiteral("A"), 21).setInt(QStringLiteral("E"), 1);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asInt(QStringLiteral("X")), 42);
    EXPECT_EQ(q.asText(QStringLiteral("Y")), QStringLiteral(":NOT_A_PARAM"));
    EXPECT_EQ(q.asText(QStringLiteral("Z")), QStringLiteral("it's :B"));
    // B occurs only inside a literal, so it is no parameter at all and setting it is an error.
    EXPECT_THROW(q.setInt(QStringLiteral("B"), 1), DbError);
}

TEST_P(DbLayer, duplicateKeysReachTheCallerWithTheEngineCodes)
{
    struct Case {
        const char *sql;
        intptr_t code;
    };
    // The engine reports the same kind of mistake under two codes, depending on whether a plain
    // unique index or a key constraint was broken. Callers can use isDuplicateKey, which has to be
    // true for both.
    const Case cases[] = {
        {"INSERT INTO UTENTI (USERNAME) VALUES (:V)", DbError::NoDup},                  // unique index
        {"INSERT INTO IMPOSTAZIONI (SIGLA) VALUES (:V)", DbError::UniqueKeyViolation}, // primary key
    };
    for (const Case &c : cases) {
        Statement ins(db.transaction(), QLatin1String(c.sql));
        ins.setText(QStringLiteral("V"), QStringLiteral("doppio"));
        ins.execute();
        try {
            // The value bound before the first execute is still in place, so running the statement
            // again inserts the same key.
            ins.execute();
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
            EXPECT_TRUE(e.isDuplicateKey());
            EXPECT_LT(e.sqlCode(), 0);
        }
    }
}

TEST_P(DbLayer, keptStatementsComeBackClearedAndRunUnderAnyTransaction)
{
    const QString ins = QStringLiteral("INSERT INTO T_BIND (ID, I, V) VALUES (:ID, :I, :V)");
    // Other statements may already have been prepared on this connection, so the test compares
    // differences of this counter and not its absolute value.
    const uint64_t prepared = db.statementCache().prepared();
    Statement *first = nullptr;
    {
        auto q = db.cachedStatement(ins);
        // The address is kept to recognise the statement later. The handle goes out of scope at
        // the closing brace, and that is what gives the statement back to the cache; while it is
        // held, a request for the same SQL gets another one.
        first = q.get();
        q->setInt(QStringLiteral("ID"), 1).setInt(QStringLiteral("I"), 7).setText(QStringLiteral("V"), QStringLiteral("a"));
        q->execute();
    }
    // Another transaction of the same attachment, committed on its own.
    Transaction own(db, Transaction::Mode::Snapshot);
    {
        // The same prepared statement now runs under the transaction passed in. The cache is
        // therefore keyed by SQL and not by transaction, and lending a statement has to set its
        // transaction anew each time.
        auto q = db.cachedStatement(own, ins);
        EXPECT_EQ(q.get(), first);
        EXPECT_EQ(&q->transaction(), &own);
        q->setInt(QStringLiteral("ID"), 2); // I and V are null again, as in a fresh statement
        q->execute();
    }
    // The query below runs in the connection's default transaction and finds row 2 only because
    // this commit comes first. It also relies on that transaction seeing rows committed after it
    // began.
    own.commit();
    // Two executions under two transactions cost a single prepare.
    EXPECT_EQ(db.statementCache().prepared() - prepared, 1u);
    {
        auto q = db.cachedStatement(QStringLiteral("SELECT I, V FROM T_BIND WHERE ID = :ID"));
        q->setInt(QStringLiteral("ID"), 2);
        q->execute();
        ASSERT_TRUE(q->next());
        EXPECT_TRUE(q->isNull(QStringLiteral("I")));
        EXPECT_TRUE(q->isNull(QStringLiteral("V")));
        // Left with its cursor open: it comes back closed and runs again from the start.
    }
    {
        // Same SQL as the block above, which stopped after one row without reading to the end.
        // Getting row 1 and then the end shows that neither the old cursor nor the old ID value
        // survived.
        auto q = db.cachedStatement(QStringLiteral("SELECT I, V FROM T_BIND WHERE ID = :ID"));
        q->setInt(QStringLiteral("ID"), 1);
        q->execute();
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->asInt(QStringLiteral("I")), 7);
        EXPECT_FALSE(q->next());
    }
    db.transaction().commitRetaining();
}

// If a nested request for the same SQL received the statement already in use, executing it would
// restart the outer cursor and the loop would lose its place.
TEST_P(DbLayer, aStatementAskedForWhileLentOutIsASecondOne)
{
    const QString sel = QStringLiteral("SELECT ID FROM T_BIND WHERE ID >= :ID ORDER BY ID");
    for (int id : {1, 2, 3})
        run(QStringLiteral("INSERT INTO T_BIND (ID) VALUES (%1)").arg(id).toLatin1().constData());
    auto outer = db.cachedStatement(sel);
    outer->setInt(QStringLiteral("ID"), 1);
    outer->execute();
    int rows = 0;
    while (outer->next()) {
        auto inner = db.cachedStatement(sel);
        EXPECT_NE(inner.get(), outer.get());
        inner->setInt(QStringLiteral("ID"), outer->asInt(0));
        inner->execute();
        while (inner->next())
            ++rows;
    }
    // The inner query returns the rows from the outer ID upwards: three for 1, two for 2 and one
    // for 3, six in all. A shared cursor would give another total.
    EXPECT_EQ(rows, 3 + 2 + 1);
    db.transaction().rollbackRetaining();
}

// Follows one insert through success, failure and a new request. A statement that raised an error
// is not lent out again, and the next caller gets one freshly prepared.
TEST_P(DbLayer, aStatementTheEngineRefusedIsPreparedAgain)
{
    const QString ins = QStringLiteral("INSERT INTO T_BIND (ID) VALUES (:ID)");
    {
        auto q = db.cachedStatement(ins);
        q->setInt(QStringLiteral("ID"), 5);
        q->execute();
    }
    // Read after the first insert, when the statement has been prepared and given back, so any
    // later increase comes from the steps below.
    const uint64_t prepared = db.statementCache().prepared();
    {
        auto q = db.cachedStatement(ins);
        q->setInt(QStringLiteral("ID"), 5);
        try {
            q->execute();
            ADD_FAILURE() << "duplicate key accepted";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isDuplicateKey());
        }
        // The mark stays on the statement after the caller has handled the exception, so the cache
        // can still see it when the handle is released.
        EXPECT_TRUE(q->failed());
    }
    // The failing run used the kept statement. The count goes up only with the next request, which
    // finds nothing it can reuse.
    EXPECT_EQ(db.statementCache().prepared(), prepared);
    {
        auto q = db.cachedStatement(ins);
        EXPECT_EQ(db.statementCache().prepared(), prepared + 1);
        EXPECT_FALSE(q->failed());
        q->setInt(QStringLiteral("ID"), 6);
        // The earlier failure undid only its own statement; the transaction is still usable and
        // takes this row.
        q->execute();
    }
    db.transaction().rollbackRetaining();
}

TEST_P(DbLayer, keptStatementsGoWithASchemaChangeAndWithTheAttachment)
{
    const QString sel = QStringLiteral("SELECT COUNT(*) FROM T_BIND");
    // The temporary handle is destroyed at the end of this line, so the statement is already back
    // in the cache when its size is read.
    db.cachedStatement(sel)->execute();
    EXPECT_GE(db.statementCache().size(), 1);
    // The sequence has nothing to do with T_BIND, yet the cache must be empty afterwards: a schema
    // change drops all kept statements, not just those on the changed object.
    db.executeImmediate(QStringLiteral("CREATE SEQUENCE GEN_T_CACHE"));
    EXPECT_EQ(db.statementCache().size(), 0);
    db.executeImmediate(QStringLiteral("DROP SEQUENCE GEN_T_CACHE"));

    db.cachedStatement(sel)->execute();
    // One still lent out when the archive closes is freed by its holder, never kept.
    auto held = db.cachedStatement(sel);
    db.close();
    EXPECT_EQ(db.statementCache().size(), 0);
    // Releasing a handle normally returns its statement to the cache. After close the attachment
    // it was prepared on is gone, so here the size has to stay at zero.
    held.reset();
    EXPECT_EQ(db.statementCache().size(), 0);
    EXPECT_THROW(db.cachedStatement(sel), DbError);

    // Opening again on the same object must give a working cache, with the query prepared for the
    // new attachment.
    db.open(archive->name, archive->user, archive->password);
    auto q = db.cachedStatement(sel);
    q->execute();
    ASSERT_TRUE(q->next());
    EXPECT_GE(q->asInt(0), 0);
}

TEST_P(DbLayer, valuesNeverChangeTheStatement)
{
    // Quotes, a comment mark, LIKE wildcards and a backslash are all ordinary text when bound as
    // values. The first name would end the literal if it were pasted into the SQL.
    const QStringList names = {QStringLiteral("x'; DELETE FROM UTENTI; --"), QStringLiteral("50%_off"),
                               QStringLiteral("50xxoff"), QStringLiteral("a\\b")};
    Statement ins(db.transaction(), QStringLiteral("INSERT INTO UTENTI (USERNAME) VALUES (:N)"));
    for (const QString &n : names)
        ins.setText(QStringLiteral("N"), n).execute();
    // The cast gives the pattern a length of its own. Escaping makes it longer than the text
    // searched for, and setText checks a value against the length of its parameter.
    Statement like(db.transaction(), QStringLiteral(
        "SELECT USERNAME FROM UTENTI WHERE USERNAME LIKE CAST(:P AS VARCHAR(200)) ESCAPE '\\' ORDER BY USERNAME"));
    struct Case {
        QString pattern;
        QStringList expected;
    };
    // The helpers put a backslash before %, _ and the backslash itself, matching the ESCAPE clause
    // above. Unescaped, the prefix 50%_ would also match 50xxoff, which the first case rules out;
    // the last case shows that both names do share the plain prefix 50.
    const Case cases[] = {
        {Statement::likeStartsWith(QStringLiteral("50%_")), {QStringLiteral("50%_off")}},
        {Statement::likeContains(QStringLiteral("'; DELETE")), {names[0]}},
        {Statement::likeContains(QStringLiteral("\\")), {QStringLiteral("a\\b")}},
        {Statement::likeStartsWith(QStringLiteral("50")), {QStringLiteral("50%_off"), QStringLiteral("50xxoff")}},
    };
    for (const Case &c : cases) {
        like.setText(QStringLiteral("P"), c.pattern);
        like.execute();
        QStringList got;
        while (like.next())
            got << like.asText(0);
        EXPECT_EQ(got, c.expected) << c.pattern.toStdString();
    }
}

TEST_P(DbLayer, retainingCommitAndRollbackKeepTheTransactionOpen)
{
    // Both statements are prepared before the rollback and the commit below and used again after
    // them, which works only because the retaining forms keep the transaction alive.
    Statement ins(db.transaction(), QStringLiteral("INSERT INTO T_BIND (ID) VALUES (:ID)"));
    Statement count(db.transaction(), QStringLiteral("SELECT COUNT(*) AS N FROM T_BIND"));
    // A COUNT query always yields one row, so the result of next is not checked.
    auto rows = [&](Statement &q) {
        q.execute();
        q.next();
        return q.asInt(QStringLiteral("N"));
    };
    ins.setInt(QStringLiteral("ID"), 1).execute();
    db.transaction().rollbackRetaining();
    EXPECT_EQ(rows(count), 0);
    ins.setInt(QStringLiteral("ID"), 2).execute();
    db.transaction().commitRetaining();
    EXPECT_TRUE(db.transaction().isActive());

    Database other;
    other.open(archive->name, archive->user, archive->password);
    Statement seen(other.transaction(), QStringLiteral("SELECT COUNT(*) AS N FROM T_BIND"));
    // One row, because the insert of ID 1 was rolled back and only ID 2 was committed.
    EXPECT_EQ(rows(seen), 1);

    // A row another connection changed and has not committed, and gives up a moment later:
    // embedded (one seat) fails at once; on a server, where it is another seat's, the write
    // waits for it and then goes through.
    Statement upd(other.transaction(), QStringLiteral("UPDATE T_BIND SET I = 1 WHERE ID = 2"));
    upd.execute();
    // The rollback needs its own thread: on a server the update below blocks this one until the
    // row is released. The thread works on other by reference, so this thread leaves that
    // connection alone until the join.
    std::thread giveUp([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        other.transaction().rollback();
    });
    Statement mine(db.transaction(), QStringLiteral("UPDATE T_BIND SET I = 2 WHERE ID = 2"));
    bool failed = false;
    try {
        mine.execute();
    } catch (const DbError &e) {
        failed = true;
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    // Joining comes before anything can leave the test, since a running std::thread must not be
    // destroyed and other has to outlive its use there. In embedded mode the update has already
    // failed and this waits out the rest of the second.
    giveUp.join();
    EXPECT_EQ(failed, GetParam() == ArchiveMode::Embedded);
}

TEST_P(DbLayer, validCardsViewGivesOneCardPerDriver)
{
    struct Card {
        int driver, card;
        TDateTime expire;
    };
    // For driver 1 card 11 must win through its 2029 expiry, although card 12 has the higher
    // number. Drivers 2 and 3 cover no expiry at all and a single card.
    const Card cards[] = {{1, 10, TDateTime::fromDate(2020, 1, 1)}, {1, 11, TDateTime::fromDate(2029, 6, 30)},
                          {1, 12, TDateTime::fromDate(2025, 1, 1)}, // the latest expiry counts
                          {2, 20, TDateTime()}, {2, 21, TDateTime()}, // none: the newest card
                          {3, 30, TDateTime::fromDate(2024, 5, 5)}};
    Statement ins(db.transaction(), QStringLiteral("INSERT INTO DRIVERS_CARD (DRIVERS_CARD_ID, DRIVERS_ID, CARD_NUMBER, "
                                                   "CARD_VALIDITY_EXPIRE) VALUES (:C, :D, :N, :E)"));
    for (const Card &c : cards) {
        // The card number repeats the card id, so a result such as 1:11:11 also proves that the
        // view takes both columns from the same row.
        ins.setInt(QStringLiteral("C"), c.card).setInt(QStringLiteral("D"), c.driver).setText(QStringLiteral("N"), QString::number(c.card));
        // A zero TDateTime stands for no date and is written as null. The explicit setNull matters
        // because the statement is reused: without it card 20 would inherit the 2025 expiry of
        // card 12.
        if (!c.expire.isZero())
            ins.setDate(QStringLiteral("E"), c.expire);
        else
            ins.setNull(QStringLiteral("E"));
        ins.execute();
    }
    Statement q(db.transaction(), QStringLiteral("SELECT DRIVERS_ID, DRIVERS_CARD_ID, CARD_NUMBER FROM V_VALID_CARDS ORDER BY DRIVERS_ID"));
    q.execute();
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1:%2:%3").arg(q.asInt(0)).arg(q.asInt(1)).arg(q.asText(2));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1:11:11"), QStringLiteral("2:21:21"), QStringLiteral("3:30:30")}));
}

TEST_P(DbLayer, activityProceduresLeaveExistingRowsUnchanged)
{
    const TDateTime t = TDateTime::fromDateTime(2024, 5, 2, 8, 15);
    // The procedure names were created in lower case, so they need the quotes; the engine turns
    // unquoted names into upper case and would not find them.
    Statement drv(db.transaction(), QStringLiteral("EXECUTE PROCEDURE \"ins_up_driver_act\" (:FD, :S, :C, :P, :A, :T, :SD, :D, :DC, :M)"));
    for (int a : {3, 2}) { // the second call carries another activity with the same natural key
        drv.setTimestamp(QStringLiteral("FD"), t).setInt(QStringLiteral("S"), 0).setInt(QStringLiteral("C"), 0)
            .setInt(QStringLiteral("P"), 0).setInt(QStringLiteral("A"), a).setInt(QStringLiteral("T"), 495)
            .setDate(QStringLiteral("SD"), t).setInt(QStringLiteral("D"), 7).setInt(QStringLiteral("DC"), 8)
            .setText(QStringLiteral("M"), QStringLiteral("000000007020520240000495"));
        drv.execute();
    }
    Statement vu(db.transaction(), QStringLiteral("EXECUTE PROCEDURE \"ins_up_vehicle_act\" (:CA, :O, :VRN, :FD, :S, :C, :P, :A, :T, :SD)"));
    struct Row {
        int s, c, p, a;
    };
    // The second row differs from the first in c alone and still counts as a repeat, while a
    // change in s, a or p makes a new row. Five calls therefore leave four rows, none of them with
    // C = 1.
    const Row rows[] = {{0, 0, 0, 3}, {0, 1, 0, 3}, {1, 0, 0, 3}, {0, 0, 0, 2}, {0, 0, 1, 3}}; // 2nd repeats the 1st
    for (const Row &r : rows) {
        vu.setInt(QStringLiteral("CA"), 1).setInt(QStringLiteral("O"), 2).setText(QStringLiteral("VRN"), QStringLiteral("AB123CD"))
            .setTimestamp(QStringLiteral("FD"), t).setInt(QStringLiteral("S"), r.s).setInt(QStringLiteral("C"), r.c)
            .setInt(QStringLiteral("P"), r.p).setInt(QStringLiteral("A"), r.a).setInt(QStringLiteral("T"), 495)
            .setDate(QStringLiteral("SD"), t);
        vu.execute();
    }
    Statement q(db.transaction(), QStringLiteral("SELECT (SELECT COUNT(*) FROM DRIVER_ACT) AS D, (SELECT MAX(A) FROM DRIVER_ACT) AS DA, "
                                                 "(SELECT MAX(FULL_DATE) FROM DRIVER_ACT) AS DT, (SELECT COUNT(*) FROM VEHICLE_ACT) AS V, "
                                                 "(SELECT COUNT(*) FROM VEHICLE_ACT WHERE C = 1) AS VC FROM RDB$DATABASE"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asInt(QStringLiteral("D")), 1);
    // With a single row in the table the maximum is simply its value. It is still 3, so the second
    // call neither added a row nor overwrote the first with 2.
    EXPECT_EQ(q.asInt(QStringLiteral("DA")), 3);
    EXPECT_EQ(q.asDateTime(QStringLiteral("DT")), t);
    EXPECT_EQ(q.asInt(QStringLiteral("V")), 4);
    EXPECT_EQ(q.asInt(QStringLiteral("VC")), 0);
}

TEST_P(DbLayer, pendingWorkIsNotKeptWhenTheArchiveCloses)
{
    {
        // The inner scope closes this connection with its insert still uncommitted. The statement
        // is declared after the connection and so is destroyed before it.
        Database other;
        other.open(archive->name, archive->user, archive->password);
        Statement ins(other.transaction(), QStringLiteral("INSERT INTO T_BIND (ID) VALUES (77)"));
        ins.execute();
    }
    Statement q(db.transaction(), QStringLiteral("SELECT COUNT(*) FROM T_BIND"));
    q.execute();
    q.next();
    EXPECT_EQ(q.asInt(0), 0);
}

TEST_P(DbLayer, workTablesArePrivateToTheirConnection)
{
    run("INSERT INTO TEST_ACT (DRIVERS_ID) VALUES (1)");
    // Committed before the second connection looks, so the zero it finds comes from the table
    // being private and not from the row being uncommitted.
    db.transaction().commitRetaining();
    Database other;
    other.open(archive->name, archive->user, archive->password);
    Statement theirs(other.transaction(), QStringLiteral("SELECT COUNT(*) FROM TEST_ACT"));
    theirs.execute();
    theirs.next();
    EXPECT_EQ(theirs.asInt(0), 0);
    Statement mine(db.transaction(), QStringLiteral("SELECT COUNT(*) FROM TEST_ACT"));
    mine.execute();
    mine.next();
    EXPECT_EQ(mine.asInt(0), 1); // kept across commits
}

TEST_P(DbLayer, aVehicleIsFoundAgainByItsIdentity)
{
    Statement ins(db.transaction(), QStringLiteral("INSERT INTO VEHICLES (VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, "
                                                   "VEHICLE_REGISTRATION_NUMBER) VALUES (:VIN, :N, :VRN)"));
    ins.setText(QStringLiteral("VIN"), QStringLiteral("WDB9066331S123456")).setInt(QStringLiteral("N"), 26).setText(QStringLiteral("VRN"), QStringLiteral("AB123CD"));
    ins.execute();
    // The VIN and the plate stay bound from the first insert, so this changes one part of the
    // identity and nothing else. The third execute repeats all three parts and has to fail.
    ins.setInt(QStringLiteral("N"), 13); // another nation: another vehicle
    ins.execute();
    try {
        ins.execute();
        ADD_FAILURE() << "second row with the same identity";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), DbError::NoDup);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DbLayer, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server), modeName);

TEST(DbNames, serverNamesAreTellApartFromPaths)
{
    // A colon alone does not make a server name: it may follow a drive letter or be part of a
    // folder or file name. Nor does a slash before the colon rule one out, as server/3051: shows.
    const std::pair<const char *, bool> cases[] = {
        {"127.0.0.1:/srv/TACHO.FDB", true}, {"server/3051:/srv/T.FDB", true}, {"host:C:\\dati\\T.FDB", true},
        {"/home/u/dati/TACHO.FDB", false},   {"dati/TACHO.FDB", false},        {"C:\\dati\\TACHO.FDB", false},
        {"/tmp/a:b/TACHO.FDB", false},       {"./x:y.fdb", false},
    };
    for (const auto &[name, server] : cases)
        EXPECT_EQ(Database::isServerName(QLatin1String(name)), server) << name;
}

// Started again as a second process by the test below, this binary only tries to open the
// archive it is given and says what happened.
const bool secondProcess = [] {
    // This initialiser runs before main, so a process started with the variable set never gets as
    // far as running tests. In an ordinary run the variable is empty and nothing happens here.
    const QString archive = qEnvironmentVariable("CRONARCA_TEST_SECOND_OPEN");
    if (archive.isEmpty())
        return false;
    try {
        // Declared inside the try block so that the connection is closed before _exit, which runs
        // no destructors.
        Database db;
        db.open(archive);
        printf("OPENED\n");
    } catch (const DbError &e) {
        printf("REFUSED %s\n", e.message().toUtf8().constData());
    }
    // Output to a pipe is buffered and _exit does not flush it, so without this call the parent
    // would read nothing.
    fflush(stdout);
    _exit(0);
}();

TEST(EmbeddedArchive, aSecondProcessIsRefusedWithAClearMessage)
{
    auto a = TestArchive::create(ArchiveMode::Embedded);
    // Starts this same binary with the archive's name in the environment and returns what it
    // printed. The target of /proc/self/exe is the path of the running program, wherever it was
    // built.
    auto secondProcess = [&] {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CRONARCA_TEST_SECOND_OPEN"), a->name);
        p.setProcessEnvironment(env);
        p.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), QStringList());
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    {
        Database db;
        db.open(a->name);
        Database again; // the same process may open it twice
        EXPECT_NO_THROW(again.open(a->name));
        EXPECT_TRUE(QFile::exists(a->name + QStringLiteral(".lock")));
        const QString out = secondProcess();
        EXPECT_TRUE(out.contains(QStringLiteral("REFUSED L'archivio %1 è già aperto da un altro programma.").arg(a->name)))
            << out.toStdString();
    }
    // Both connections of this process are closed by now, and the lock file has to go with the
    // last of them.
    EXPECT_FALSE(QFile::exists(a->name + QStringLiteral(".lock")));
    EXPECT_TRUE(secondProcess().contains(QStringLiteral("OPENED")));

    // A lock left by a program that crashed (its process is gone) does not keep the archive shut.
    QFile stale(a->name + QStringLiteral(".lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The process number is above what Linux hands out, so no such process can exist. The host
    // name must be this machine's, because a process can only be looked up on the machine it runs
    // on.
    stale.write("2147483646\ncronarca\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
    stale.close();
    EXPECT_TRUE(secondProcess().contains(QStringLiteral("OPENED")));
    EXPECT_FALSE(qEnvironmentVariable("FIREBIRD_LOCK").isEmpty());
}

TEST(ServerCredentialsFile, isReadOnlyWhenOnlyItsOwnerCanReadIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/cronarca-server.conf");
    struct Case {
        QByteArray content;
        QFile::Permissions perms;
        bool accepted;
        const char *messagePart;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // The first case also fixes the format: a # line is skipped, blanks around the equals sign are
    // dropped, and only the first equals sign separates, which leaves s3cret=x whole.
    const Case cases[] = {
        {"# test\nuser = tester\npassword = s3cret=x\n", owner, true, ""},
        {"user=tester\npassword=x\n", owner | QFile::ReadOther, false, "chmod 600"},
        {"user=tester\npassword=x\n", owner | QFile::ReadGroup, false, "chmod 600"},
        {"password=x\n", owner, false, "user="},
    };
    for (const Case &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        // Set after writing, because the permissions of a newly created file depend on the umask
        // of whoever runs the tests.
        QFile::setPermissions(path, c.perms);
        QString error;
        const auto login = ServerCredentials::readFile(path, &error);
        EXPECT_EQ(login.has_value(), c.accepted) << c.content.constData();
        EXPECT_TRUE(error.contains(QLatin1String(c.messagePart))) << error.toStdString();
        if (login) {
            EXPECT_EQ(login->user, QStringLiteral("tester"));
            EXPECT_EQ(login->password, QStringLiteral("s3cret=x"));
        }
    }
    // A missing file gives no login and no message either, so a caller can tell that nothing is
    // configured from a file that was refused.
    QString error;
    EXPECT_FALSE(ServerCredentials::readFile(dir.path() + QStringLiteral("/missing"), &error));
    EXPECT_TRUE(error.isEmpty());

    // Not a settings file at all: refused with the reason, never waited for or read whole.
    const QString fifo = dir.path() + QStringLiteral("/fifo.conf"), large = dir.path() + QStringLiteral("/large.conf");
    // Opening a FIFO for reading normally blocks until somebody writes to it, so the kind of file
    // has to be checked before a plain open. Mode 0600 keeps the permission check from being the
    // reason for the refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The first line adds 12 bytes to a filler that already has the full permitted size, so the
    // file is over the limit whatever the limit is set to.
    big.write("user=tester\n" + QByteArray(MaxPasswordFileBytes, '#'));
    big.close();
    QFile::setPermissions(large, owner);
    for (const auto &[file, reason] : {std::pair{fifo, "non è un file regolare"}, std::pair{large, "il file supera 4 KB"}}) {
        EXPECT_FALSE(ServerCredentials::readFile(file, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
    }
}

} // namespace
