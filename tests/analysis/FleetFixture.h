#pragma once
// Three drivers of one company, each with two weeks worked Monday to Friday, for the fleet
// analysis and the company view: the previous period (26/02/2024 to 03/03/2024) and the
// period asked (04/03/2024 to 10/03/2024), seven days each. Every working day starts at 06:00
// (UTC, which is local time in these fixtures) and is one of:
//
//   N  W30 D240 R45 D180 W30        420 min driving, 60 work, ends 14:45 (no infringement)
//   L  D270 R45 D270 R45 D130       670 min driving, ends 18:40: daily driving over the
//                                   10-hour norm of an extended day (601 ... 720: 661-720 band)
//   C  W30 D300 R45 D120 W30        420 min driving, 60 work, ends 14:45: 300 minutes of
//                                   continuous driving (over 4 h 30)
//   U  W30 D240 U45 D180 W30        as N with the break unrecorded (card out, nothing entered)
//
// and rest to the next day's 06:00 (680 minutes after L, 915 after the others: never short of
// 11 hours), the weekends rest (Friday 14:45 to Monday 06:00, 63 h 15). The card's begin and end
// places are entered for every working day (so no country is missing) except where a day is
// marked "n" (no places). The weeks go on with two normal days (11/03, 12/03) and rest, and the
// drivers' latest download is 14/03/2024 12:00: the checks of both periods end 3 days after
// them, inside the data, and no day of either period is unrecorded.
//
//   driver 1 Mario Rossi     26/02 N N N N N   04/03 L C N N N
//   driver 2 Anna Bianchi    26/02 C C N N N   04/03 N N Nn U N
//   driver 3 Luca Verdi      26/02 L N N N N   04/03 L L C C N
//
// Driver 4 (Paolo Neri) has a card and no activity at all: a period of his is no clean record.

#include "CheckFixture.h"

#include <QStringList>

namespace fleet {

inline TDateTime dal() { return at("2024-03-04 00:00"); }
inline TDateTime al() { return at("2024-03-10 00:00"); }
inline TDateTime dalPrec() { return at("2024-02-26 00:00"); }
inline TDateTime alPrec() { return at("2024-03-03 00:00"); }
inline TDateTime lastDownload() { return at("2024-03-14 12:00"); }

inline QString daySteps(QChar kind)
{
    switch (kind.unicode()) {
    case 'L': return QStringLiteral("D270 R45 D270 R45 D130");
    case 'C': return QStringLiteral("W30 D300 R45 D120 W30");
    case 'U': return QStringLiteral("W30 D240 U45 D180 W30");
    default: return QStringLiteral("W30 D240 R45 D180 W30");
    }
}

// Minutes of a day's steps.
inline int dayMinutes(QChar kind)
{
    int n = 0;
    for (const Step &s : parseSteps(daySteps(kind)))
        n += s.minutes;
    return n;
}

struct FleetDriverData {
    int id;
    const char *firstName, *surname, *identification;
    const char *days; // working days from Monday 26/02: "NNNNN LCNNN NN"
};

inline const FleetDriverData drivers[] = {
    {1, "Mario", "Rossi", "I1000000000000", "NNNNN LCNNN NN"},
    {2, "Anna", "Bianchi", "I2000000000000", "CCNNN NNnUN NN"},
    {3, "Luca", "Verdi", "I3000000000000", "LNNNN LLCCN NN"},
};

// The archive of the three drivers (and driver 4 without activity), each with a card in force.
class FleetArchiveFixture : public CheckArchive {
public:
    // On a new embedded archive, or on the empty archive named.
    explicit FleetArchiveFixture(const QString &existing = QString()) : CheckArchive(existing)
    {
        auto rename = tdm->creaQuery(QStringLiteral(
            "UPDATE DRIVERS SET FIRST_NAME = 'Mario', SURNAME = 'Rossi' WHERE DRIVERS_ID = 1"));
        rename->execute();
        for (const FleetDriverData &d : drivers) {
            if (d.id != 1)
                addDriver(d.id, d.firstName, d.surname, d.identification);
            card(d.id, d.identification);
            driver = d.id;
            writeWeeks(d.days);
        }
        addDriver(4, "Paolo", "Neri", "I4000000000000");
        card(4, "I4000000000000");
        auto down = tdm->creaQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = :T"));
        down->setTimestamp(QStringLiteral("T"), lastDownload());
        down->execute();
        tdm->Transaction1().commitRetaining();
        driver = 1;
    }

    void addDriver(int id, const char *first, const char *surname, const char *identification)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                                               "VALUES (:ID, :F, :S, :I)"));
        q->setInt(QStringLiteral("ID"), id)
            .setText(QStringLiteral("F"), QString::fromUtf8(first))
            .setText(QStringLiteral("S"), QString::fromUtf8(surname))
            .setText(QStringLiteral("I"), QString::fromLatin1(identification));
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

    void card(int id, const char *identification)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, CARD_VALIDITY_EXPIRE) "
                                               "VALUES (:ID, :C, :E)"));
        q->setInt(QStringLiteral("ID"), id)
            .setText(QStringLiteral("C"), QString::fromLatin1(identification) + QStringLiteral("00"))
            .setTimestamp(QStringLiteral("E"), at("2029-01-31 00:00"));
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

private:
    // The days from Monday 26/02/2024: a letter a working day (a space: the weekend), each day
    // at 06:00 with its places, rest up to the next one; after the last, rest to 14/03 06:00.
    void writeWeeks(const char *days)
    {
        TDateTime day = at("2024-02-26 00:00");
        TDateTime t = day;
        for (const char *c = days; *c; ++c) {
            if (*c == ' ') {
                day = day.addDays(2); // Saturday and Sunday
                continue;
            }
            const QChar kind = QChar(QLatin1Char(*c)).toUpper();
            const TDateTime start = day.addSecs(6 * 3600);
            rest(t, start);
            t = write(start, daySteps(kind));
            if (*c != 'n') {
                place(start, 0);
                place(start.addSecs(int64_t(dayMinutes(kind)) * 60), 1);
            }
            day = day.addDays(1);
        }
        rest(t, at("2024-03-14 06:00"));
    }

    void rest(TDateTime from, TDateTime to)
    {
        if (to > from)
            write(from, QStringLiteral("R%1").arg((to.seconds() - from.seconds()) / 60));
    }
};

} // namespace fleet
