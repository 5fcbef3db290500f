/*
 * Creates a database file in a temporary folder, opens it through a Tdm and fills it with plain
 * SQL, bypassing the import code. Each helper that writes commits before it returns, so code using
 * the same Tdm sees the rows at once. The id returned by addDriver() is what addDownload() and
 * addDay() expect. The user's time settings live in the global ActiveUser, so constructing an
 * archive resets them for the whole process.
 */
#pragma once
// A fresh embedded archive for the register tests, opened by the data module (dm), and helpers
// that write drivers, cards, downloads and activity days straight into it. Names are invented.
// Times are UTC; "now" is fixed by the tests through a FixedClock.

#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"
#include "archive/TUser.h"

#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

class RegisterArchive {
public:
    // The order matters: the file must exist before it is opened, and the time settings are set
    // after LoadSettings() so that the values read from the archive do not replace them. A test
    // that needs another zone changes ActiveUser after construction.
    RegisterArchive()
    {
        path = dir.path() + QStringLiteral("/TACHO.FDB");
        ArchiveCreator::create(path);
        tdm = std::make_unique<Tdm>();
        tdm->openArchive(path);
        // Durability is not under test.
        tdm->Database1().setForcedWrites(false);
        tdm->LoadSettings();
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
    }
    // Closes the data module while the database file still exists; the members are destroyed only
    // after this body.
    ~RegisterArchive()
    {
        if (tdm)
            tdm->DataModuleDestroy();
    }

    void exec(const QString &sql)
    {
        tdm->creaQuery(sql)->execute();
        // Commits but keeps the transaction usable, so the next query needs no new start.
        tdm->Transaction1().commitRetaining();
    }

    // The condition is pasted in as it stands and must bring its own keyword: count("DRIVERS",
    // "WHERE SURNAME = 'X'").
    int count(const QString &table, const QString &where = QString())
    {
        auto q = tdm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table, where));
        q->execute();
        q->next();
        return q->asInt(0);
    }

    // Empties only the tables listed, in one transaction; vehicle tables and settings stay.
    void wipe()
    {
        for (const char *t : {"DRIVERS", "DRIVERS_CARD", "DRIVER_ACT", "DRIVER_EVENTS", "DRIVER_FAULTS", "DRIVER_PLACES",
                              "DRIVER_SPCOND", "DRIVER_USEDVEHICLES", "DRIVER_ACTIVITIES", "DOWNLOAD_INFO"})
            tdm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
        tdm->Transaction1().commitRetaining();
    }

    // Meant for designated initializers: fields left out keep these defaults, and addDriver()
    // turns some of them into NULL or a default date.
    struct Driver {
        QString surname{}, firstName{};
        QString ident{};            // 14 characters
        TDateTime lastDownload{};   // zero: never downloaded
        QString remarks{};          // empty: null
        QString licence{};
        TDateTime cardExpire{};
    };

    // A driver with one card (ident + "01"); returns DRIVERS_ID.
    int addDriver(const Driver &d)
    {
        auto q = tdm->creaQuery(QStringLiteral(
            "INSERT INTO DRIVERS (FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION, ULTIMO_DOWNLOAD, OSSERVAZIONI, "
            "CARD_HOLDER_BIRTH_DATE, CARD_HOLDER_LANGUAGE) VALUES (:F, :S, :I, :U, :O, :B, 'it') RETURNING DRIVERS_ID"));
        q->setText(QStringLiteral("F"), d.firstName);
        q->setText(QStringLiteral("S"), d.surname);
        q->setText(QStringLiteral("I"), d.ident);
        if (d.lastDownload.isZero())
            q->setNull(QStringLiteral("U"));
        else
            q->setTimestamp(QStringLiteral("U"), d.lastDownload);
        // Tests for a null QString: an empty but non-null one is stored as text, not as NULL.
        if (d.remarks.isNull())
            q->setNull(QStringLiteral("O"));
        else
            q->setText(QStringLiteral("O"), d.remarks);
        q->setDate(QStringLiteral("B"), TDateTime::fromDate(1980, 5, 17));
        q->execute();
        // The key comes from the RETURNING clause; the card row below needs it.
        const int id = q->asInt(0);
        auto c = tdm->creaQuery(QStringLiteral(
            "INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, DRIVING_LICENCE_NUMBER, CARD_ISSUING_STATE, "
            "CARD_AUTHORITY_NAME, CARD_ISSUE_DATE, CARD_VALIDITY_BEGIN, CARD_VALIDITY_EXPIRE) "
            "VALUES (:ID, :N, :L, 26, 'Motorizzazione', :B, :B, :E)"));
        c->setInt(QStringLiteral("ID"), id);
        // Fourteen characters plus "01" make the sixteen of a card number: I2000000000001 becomes
        // I200000000000101.
        c->setText(QStringLiteral("N"), d.ident + QStringLiteral("01"));
        c->setText(QStringLiteral("L"), d.licence);
        c->setDate(QStringLiteral("B"), TDateTime::fromDate(2020, 1, 10));
        c->setDate(QStringLiteral("E"), d.cardExpire.isZero() ? TDateTime::fromDate(2029, 1, 9) : d.cardExpire);
        c->execute();
        tdm->Transaction1().commitRetaining();
        return id;
    }

    // A card download of the driver with that identification, at that instant.
    void addDownload(int id, const QString &ident, TDateTime when, const QString &file = QStringLiteral("/scarichi/C_1.DDD"))
    {
        // :T is bound once and fills three columns, so the activity period begins and ends at the
        // instant of the download. The driver's ULTIMO_DOWNLOAD is not touched; set it through
        // addDriver().
        auto q = tdm->creaQuery(QStringLiteral(
            "INSERT INTO DOWNLOAD_INFO (DRIVERS_ID, CD_CARD_NUMBER, DOWNLOAD_DATETIME, FNAME_SRC, FNAME_DST, CD_ACT_BEGIN, CD_ACT_END) "
            "VALUES (:ID, :N, :T, :F, :D, :T, :T)"));
        q->setInt(QStringLiteral("ID"), id);
        q->setText(QStringLiteral("N"), ident + QStringLiteral("01"));
        q->setTimestamp(QStringLiteral("T"), when);
        q->setText(QStringLiteral("F"), file);
        // Only the names are stored; no file is created at either path.
        q->setText(QStringLiteral("D"), QStringLiteral("/backup") + file);
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

    // One DRIVER_ACT row per activity, one minute apart from 08:00 of the day.
    void addDay(int id, TDateTime day, std::initializer_list<int> activities)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, S, C, P, A, T) "
                                               "VALUES (:ID, :D, :F, 0, 0, 0, :A, :T)"));
        // 480 = 8 * 60, 08:00 in minutes of the day. The activities {3, 0} give rows at 08:00 with
        // T = 480 and 08:01 with T = 481.
        int minute = 480;
        for (int a : activities) {
            q->setInt(QStringLiteral("ID"), id);
            q->setDate(QStringLiteral("D"), day);
            // date() drops any time in the argument, so the rows start at 08:00 whatever hour was
            // passed.
            q->setTimestamp(QStringLiteral("F"), day.date().addSecs(minute * 60));
            q->setInt(QStringLiteral("A"), a);
            q->setInt(QStringLiteral("T"), minute);
            q->execute();
            ++minute;
        }
        tdm->Transaction1().commitRetaining();
    }

    // Declared before tdm, so it is destroyed after it and the folder is removed last.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Tdm> tdm;
};

inline TDateTime day(int y, int m, int d, int h = 0, int mi = 0) { return TDateTime::fromDateTime(y, m, d, h, mi); }
