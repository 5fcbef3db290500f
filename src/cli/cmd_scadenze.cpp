/*
 * Lists what falls due within a number of days, as tab-separated lines or as one JSON object. The
 * options are checked before the archive is opened, and Scadenze::leggi then does the reading. The
 * whole answer is built in memory while the archive is open and printed only after it is closed,
 * so an error or a signal noticed during the reading leaves stdout empty. Nothing is changed,
 * hence closeWithoutSaving on the paths that follow the reading.
 */
#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "archive/Scadenze.h"
#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
const char *const usage = "Usage: cronarca [--archive DB] scadenze [--days N] [--format text|json]";
// Inclusive: 3650 is accepted, 3651 is refused.
constexpr int MaxDays = 3650;

struct ScadenzeArgs {
    int days = Scadenze::DefaultDays;
    bool json = false;
};

// Returns nullopt after printing the reason. A repeated option overrides the earlier one.
std::optional<ScadenzeArgs> parseArgs(CliContext &c)
{
    ScadenzeArgs a;
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        // A missing value becomes an empty string, which is neither a number nor a format, so
        // `--days` as the last word gets the same message as a bad number.
        const QString v = i + 1 < c.args.size() ? c.args[i + 1].trimmed() : QString();
        if (opt == u"--days") {
            bool ok = false;
            a.days = v.toInt(&ok);
            // "12x" clears ok and is refused. The comma in the return runs printLine first and
            // then yields nullopt.
            if (!ok || a.days < 0 || a.days > MaxDays)
                return printLine(c.err, QStringLiteral("cronarca scadenze: --days takes a whole number from 0 to %1").arg(MaxDays)),
                       std::nullopt;
            ++i;
        } else if (opt == u"--format") {
            if (v != u"text" && v != u"json")
                return printLine(c.err, QStringLiteral("cronarca scadenze: --format takes text or json")), std::nullopt;
            a.json = v == u"json";
            ++i;
        } else {
            return printLine(c.err, QStringLiteral("cronarca scadenze: unknown option %1\n%2").arg(opt, QLatin1String(usage))),
                   std::nullopt;
        }
    }
    return a;
}

QString isoDay(TDateTime d) { return d.toQDate().toString(Qt::ISODate); }

// Local time as ISO text without a zone, as `analyse` writes it; null for none.
QJsonValue localTime(TDateTime utc)
{
    if (utc.isZero())
        return QJsonValue();
    QString s = dm->LocalDateTimeFromUTCDateTime(utc).toIso();
    // The value is local by now, and a final Z would mark it as UTC.
    if (s.endsWith(u'Z'))
        s.chop(1);
    return s;
}

// STATE, KIND, DATE (dd/mm/yyyy, "never"), DAYS left ("-" for never), NAME, NUMBER.
QString textLine(const Scadenza &s)
{
    // daysLeft is read only when neverDownloaded() is false, so such an item must carry a value.
    // Name and number go through printableLine to keep each item on one line.
    const QStringList fields = {
        QLatin1String(Scadenze::stateKey(s.state)),
        QLatin1String(Scadenze::kindKey(s.kind)),
        s.neverDownloaded() ? QStringLiteral("never") : s.date.toItalianDate(),
        s.neverDownloaded() ? QStringLiteral("-") : QString::number(*s.daysLeft),
        printableLine(s.name),
        printableLine(s.number),
    };
    return fields.join(u'\t');
}

QJsonObject jsonItem(const Scadenza &s)
{
    // The keys are the same for each item: "date" and "daysLeft" are null, not absent, for a
    // download never made. The texts go in raw, as the JSON writer escapes control characters
    // itself.
    QJsonObject o{
        {"kind", QLatin1String(Scadenze::kindKey(s.kind))},
        {"state", QLatin1String(Scadenze::stateKey(s.state))},
        {"subject", s.driver ? QStringLiteral("driver") : QStringLiteral("vehicle")},
        {"id", s.id},
        {"name", s.name},
        {"number", s.number},
        {"date", s.neverDownloaded() ? QJsonValue() : QJsonValue(isoDay(s.date))},
        {"daysLeft", s.neverDownloaded() ? QJsonValue() : QJsonValue(*s.daysLeft)},
    };
    // Only the two download kinds get this key, so a reader must expect it to be absent on the
    // others.
    if (s.kind == Scadenza::Kind::CardDownload || s.kind == Scadenza::Kind::VuDownload)
        o.insert(QStringLiteral("lastDownload"), localTime(s.lastDownload));
    return o;
}
} // namespace

// cronarca scadenze [--days N] [--format text|json]: the downloads due, the cards expiring and
// the calibrations due, most urgent first (archive/Scadenze.h).
int cmdScadenze(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    std::vector<Scadenza> items;
    try {
        items = Scadenze::leggi(args->days);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        if (interruptRequested())
            return stoppedBySignal(c, "scadenze", QStringLiteral("nothing was printed"));
        printLine(c.err, QStringLiteral("cronarca scadenze: %1").arg(e.message()));
        return ExitFailed;
    }
    // A signal may arrive without the reading throwing, so it is tested here as well as in the
    // catch.
    if (interruptRequested()) {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "scadenze", QStringLiteral("nothing was printed"));
    }
    QByteArray text;
    if (args->json) {
        QJsonArray list;
        for (const Scadenza &s : items)
            list.append(jsonItem(s));
        // "today" and "days" tell a reader which day and which window the list was made with. With
        // nothing due, "items" is an empty array, while the text form prints no line.
        const QJsonObject out{{"today", isoDay(appClock().today())}, {"days", args->days}, {"items", list}};
        text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    } else {
        for (const Scadenza &s : items)
            text += textLine(s).toUtf8() + '\n';
    }
    archive.closeWithoutSaving();
    // The answer is complete before it is printed, so the command counts as answered from here.
    c.answered = true;
    printText(c.out, text);
    return ExitOk;
}
