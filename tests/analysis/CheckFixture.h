#pragma once
// A fresh embedded archive with one driver, and activity sequences written as the card would
// record them (one DRIVER_ACT change per activity, and one at every midnight), for the checks
// of the analysis. Local time equals UTC in these fixtures (no time zone, no summer time).

#include "analysis/AnalysisEngine.h"
#include "analysis/AnalysisJson.h"
#include "core/MemTable.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// "2024-03-04 06:00" (UTC)
inline TDateTime at(const char *text)
{
    const QString s = QString::fromLatin1(text);
    return TDateTime::fromDateTime(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt(), s.mid(11, 2).toInt(),
                                   s.mid(14, 2).toInt());
}

// One step of a sequence: "D270" drives 270 minutes; R rest, V availability, W work, U unknown
// (card out, nothing entered). A trailing "c" records it as crew (C 1), "s" in the co-driver slot.
struct Step {
    int act = 0;
    int minutes = 0;
    int S = 0, C = 0, P = 0;
};

inline std::vector<Step> parseSteps(const QString &text)
{
    std::vector<Step> steps;
    static const QRegularExpression re(QStringLiteral("([DRVWU])(\\d+)([cs]*)"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        Step s;
        const QChar a = m.captured(1).at(0);
        s.act = a == u'D' ? 3 : a == u'W' ? 2 : a == u'V' ? 1 : 0;
        if (a == u'U')
            s.P = 1;
        s.minutes = m.captured(2).toInt();
        if (m.captured(3).contains(u'c'))
            s.C = 1;
        if (m.captured(3).contains(u's'))
            s.S = 1;
        steps.push_back(s);
    }
    return steps;
}

class CheckArchive {
public:
    // A new embedded archive of its own, or the empty archive named (one on a server, say).
    explicit CheckArchive(const QString &existing = QString())
    {
        path = existing.isEmpty() ? dir.path() + QStringLiteral("/TACHO.FDB") : existing;
        if (existing.isEmpty())
            ArchiveCreator::create(path);
        tdm = std::make_unique<Tdm>();
        tdm->openArchive(path);
        if (existing.isEmpty())
            tdm->Database1().setForcedWrites(false);
        tdm->LoadSettings();
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
        auto q = tdm->creaQuery(QStringLiteral(
            "INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) VALUES (1, 'Mario', 'Rossi', 'I1000000000000')"));
        q->execute();
        tdm->Transaction1().commitRetaining();
    }
    ~CheckArchive() { tdm->DataModuleDestroy(); }

    // The driver the writing helpers below write for (1, the constructor's, by default).
    int driver = 1;

    void wipe()
    {
        for (const char *t : {"DRIVER_ACT", "DRIVER_SPCOND", "DRIVER_USEDVEHICLES", "DRIVER_PLACES"})
            tdm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
        tdm->Transaction1().commitRetaining();
    }

    void change(TDateTime when, const Step &s)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, S, C, P, A, T) "
                                               "VALUES (:DRV, :D, :F, :S, :C, :P, :A, :T)"));
        q->setInt(QStringLiteral("DRV"), driver);
        q->setDate(QStringLiteral("D"), when);
        q->setTimestamp(QStringLiteral("F"), when);
        q->setInt(QStringLiteral("S"), s.S);
        q->setInt(QStringLiteral("C"), s.C);
        q->setInt(QStringLiteral("P"), s.P);
        q->setInt(QStringLiteral("A"), s.act);
        q->setInt(QStringLiteral("T"), when.secondOfDay() / 60);
        q->execute();
    }

    // Writes the steps from start on; returns the end of the last one.
    TDateTime write(TDateTime start, const QString &steps)
    {
        TDateTime t = start;
        for (const Step &s : parseSteps(steps)) {
            change(t, s);
            const TDateTime end = t.addSecs(int64_t(s.minutes) * 60);
            // The card starts every day with a change at midnight.
            for (TDateTime d = t.date().addDays(1); d < end; d = d.addDays(1))
                change(d, s);
            t = end;
        }
        tdm->Transaction1().commitRetaining();
        return t;
    }

    void vehicleUse(TDateTime first, TDateTime last, const QString &vin)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_USEDVEHICLES (DRIVERS_ID, FIRST_USE, LAST_USE, VIN) "
                                               "VALUES (:DRV, :F, :L, :V)"));
        q->setInt(QStringLiteral("DRV"), driver);
        q->setTimestamp(QStringLiteral("F"), first);
        q->setTimestamp(QStringLiteral("L"), last);
        q->setText(QStringLiteral("V"), vin);
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

    // A daily work period entry of the card (type 0 begin, 1 end), in UTC.
    void place(TDateTime when, int type, int country = 26)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_PLACES (DRIVERS_ID, ENTRY_TIME, DAILY_WP_ID, DAILY_WP_COUNTRY) "
                                               "VALUES (:DRV, :T, :W, :C)"));
        q->setInt(QStringLiteral("DRV"), driver);
        q->setTimestamp(QStringLiteral("T"), when);
        q->setInt(QStringLiteral("W"), type);
        q->setInt(QStringLiteral("C"), country);
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

    void crossing(TDateTime when)
    {
        auto q = tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                               "VALUES (:DRV, :T, 3)"));
        q->setInt(QStringLiteral("DRV"), driver);
        q->setTimestamp(QStringLiteral("T"), when);
        q->execute();
        tdm->Transaction1().commitRetaining();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Tdm> tdm;
};

// The expected lists as the same compact text nonEmptyLists gives.
inline QString expectedText(const std::map<QString, const char *> &expected)
{
    QString out;
    for (const auto &[name, json] : expected) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
        EXPECT_TRUE(doc.isArray()) << name.toStdString() << ": bad expected JSON";
        out += name + u' ' + QString::fromUtf8(doc.toJson(QJsonDocument::Compact)) + u'\n';
    }
    return out;
}

// The result lists of a run as compact JSON text, one line per non-empty list.
inline QString nonEmptyLists(const AnalysisEngine &e)
{
    QString out;
    const QJsonObject lists = AnalysisJson::lists(e);
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        if (it.value().toArray().isEmpty())
            continue;
        out += it.key() + u' ' + QString::fromUtf8(QJsonDocument(it.value().toArray()).toJson(QJsonDocument::Compact)) + u'\n';
    }
    return out;
}

// One TEST_ORE row as text: start, end, duration, rest, availability, work, driving and totals
// (each as minutes/day/night), vehicle, countries.
inline QString oreText(const TestOreRow &o)
{
    return QStringLiteral("%1-%2 %3 r%4 v%5/%6/%7 l%8/%9/%10 g%11/%12/%13 t%14/%15/%16 d%17/%18 [%19] [%20] [%21]")
        .arg(o.INIZIO.toItalianDateTime(), o.FINE.toItalianDateTime())
        .arg(o.DURATA)
        .arg(o.RIPOSO)
        .arg(o.DISPONIBILITA)
        .arg(o.DISPONIBILITA_GIORNO)
        .arg(o.DISPONIBILITA_NOTTE)
        .arg(o.LAVORO)
        .arg(o.LAVORO_GIORNO)
        .arg(o.LAVORO_NOTTE)
        .arg(o.GUIDA)
        .arg(o.GUIDA_GIORNO)
        .arg(o.GUIDA_NOTTE)
        .arg(o.TOTALE)
        .arg(o.TOTALE_GIORNO)
        .arg(o.TOTALE_NOTTE)
        .arg(o.DURATA_GIORNO)
        .arg(o.DURATA_NOTTE)
        .arg(o.VEICOLO, o.COUNTRYS, o.COUNTRYF);
}

// The rows of a section table, cells joined by "|".
inline QString tableText(const MemTable &t)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < t.fieldCount(); ++f)
            cells << t.asText(r, f);
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}
