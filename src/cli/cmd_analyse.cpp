#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "analysis/AnalysisEngine.h"
#include "analysis/AnalysisJson.h"
#include "analysis/TabelleViolazioni.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/JsonOut.h"
#include "core/Progress.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] analyse --driver ID|CARD --from DD/MM/YYYY [--to DD/MM/YYYY] "
    "[--24h] [--paese] [--timeline] [--hours] [--infringements [--format json|text]]";

struct AnalyseArgs {
    QString driver;
    TDateTime from, to;
    bool h24 = false, paese = false, timeline = false, hours = false, infringements = false, text = false;
};

// The options; nullopt (after saying why) on bad usage.
std::optional<AnalyseArgs> parseArgs(CliContext &c)
{
    AnalyseArgs a;
    bool hasFrom = false;
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= c.args.size())
                return std::nullopt;
            return c.args[++i];
        };
        if (opt == u"--driver") {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return printLine(c.err, QStringLiteral("cronarca analyse: --driver needs a driver")), std::nullopt;
            a.driver = v->trimmed();
        } else if (opt == u"--from" || opt == u"--to") {
            const auto v = value();
            const auto d = v ? TDateTime::parseItalianDate(*v) : std::nullopt;
            if (!d)
                return printLine(c.err, QStringLiteral("cronarca analyse: %1 needs a date DD/MM/YYYY").arg(opt)), std::nullopt;
            (opt == u"--from" ? a.from : a.to) = *d;
            hasFrom = hasFrom || opt == u"--from";
        } else if (opt == u"--24h") {
            a.h24 = true;
        } else if (opt == u"--paese") {
            a.paese = true;
        } else if (opt == u"--timeline") {
            a.timeline = true;
        } else if (opt == u"--hours") {
            a.hours = true;
        } else if (opt == u"--infringements") {
            a.infringements = true;
        } else if (opt == u"--format") {
            const auto v = value();
            if (!v || (*v != u"json" && *v != u"text"))
                return printLine(c.err, QStringLiteral("cronarca analyse: --format takes json or text")), std::nullopt;
            a.text = *v == u"text";
        } else {
            return printLine(c.err, QStringLiteral("cronarca analyse: unknown option %1").arg(opt)), std::nullopt;
        }
    }
    if (a.driver.isEmpty() || !hasFrom)
        return printLine(c.err, QString::fromLatin1(usage)), std::nullopt;
    if (a.text && !a.infringements)
        return printLine(c.err, QStringLiteral("cronarca analyse: --format text needs --infringements")), std::nullopt;
    // The infringements are judged by working day, as the report does: calendar days would
    // give other results under the same name.
    if (a.h24 && a.infringements)
        return printLine(c.err, QStringLiteral("cronarca analyse: --24h cannot be used with --infringements "
                                               "(the infringements are analysed by working day)")),
               std::nullopt;
    if (!a.to.isZero() && a.to < a.from)
        return printLine(c.err, QStringLiteral("cronarca analyse: --to is before --from")), std::nullopt;
    return a;
}

const QString Nothing = QStringLiteral("nothing was printed");

// JSON text as QJsonDocument indents it, every line after the first moved right by level steps.
QByteArray indented(const QByteArray &json, int level)
{
    QByteArray text = json.endsWith('\n') ? json.chopped(1) : json;
    return text.replace("\n", "\n" + QByteArray(4 * level, ' '));
}

QByteArray jsonText(const QJsonValue &v, int level)
{
    if (v.isObject())
        return indented(QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented), level);
    if (v.isArray())
        return indented(QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented), level);
    const QByteArray one = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return one.mid(1, one.size() - 2);
}

// A member written while its rows are read, so that a long timeline is never held whole: an
// array of the query's rows. A failure of the query ends the array where it stands (the text
// stays JSON) and is told in error.
using StreamedMember = std::function<void(FILE *out, QString *error)>;

// A row of a work table as the run wrote it, columns as in the table, as QJsonDocument would
// write it indented two levels; made without Qt's JSON values (a year's timeline is tens of
// thousands of rows), JsonOut writing the same text.
std::string workTableRowText(const Statement &q, const std::vector<JsonKey> &names)
{
    JsonObject row;
    for (int i = 0; i < q.columnCount(); ++i) {
        JsonValue v;
        if (q.isNull(i)) {
        } else if (q.columnKind(i) == Statement::Kind::Timestamp) {
            const TDateTime t = q.asDateTime(i);
            std::string iso = t.toIsoUtf8();
            if (!iso.empty() && iso.back() == 'Z')
                iso.pop_back();
            if (!t.isZero())
                v = JsonValue(std::move(iso));
        } else if (q.columnKind(i) == Statement::Kind::Text) {
            v = JsonValue(q.asText(i));
        } else {
            v = JsonValue(int64_t(q.asInt64(i)));
        }
        row.insert(names[size_t(i)], std::move(v));
    }
    // Indented two levels, as jsonText() does it.
    std::string text = toJsonText(row);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        out += c;
        if (c == '\n')
            out.append(8, ' ');
    }
    return out;
}

StreamedMember workTableRows(const QString &sql)
{
    return [sql](FILE *out, QString *error) {
        fputs("[", out);
        bool first = true;
        try {
            auto q = dm->creaQuery(sql);
            q->execute();
            std::vector<JsonKey> names;
            for (int i = 0; i < q->columnCount(); ++i)
                names.emplace_back(q->columnName(i).toStdString());
            while (q->next()) {
                fputs(first ? "\n        " : ",\n        ", out);
                const std::string row = workTableRowText(*q, names);
                fwrite(row.data(), 1, row.size(), out);
                first = false;
            }
        } catch (const DbError &e) {
            *error = e.message();
        }
        fputs(first ? "]" : "\n    ]", out);
    };
}

// The object as QJsonDocument writes it (members in the order of their names), with the
// streamed members among them. False when a streamed member failed (error says why).
bool writeJson(FILE *out, const QJsonObject &object, const std::map<QString, StreamedMember> &streamed, QString *error)
{
    std::map<QString, StreamedMember> members = streamed;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QByteArray text = jsonText(it.value(), 1);
        members.emplace(it.key(), [text](FILE *o, QString *) { fputs(text.constData(), o); });
    }
    fputs("{", out);
    bool first = true;
    for (const auto &[name, write] : members) {
        fputs(first ? "\n    " : ",\n    ", out);
        fputs(jsonText(name, 0).constData(), out);
        fputs(": ", out);
        write(out, error);
        first = false;
    }
    fputs(first ? "}\n" : "\n}\n", out);
    return error->isEmpty();
}

QString period(TDateTime t) { return t.isZero() ? QStringLiteral("...............") : t.toItalianDate(); }

QString euro(int64_t cents)
{
    return QStringLiteral("%1,%2 €").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

// The infringements as a readable table: each section with a row, its title, one line per
// infringement with its fine and points, then the totals.
QString infringementsText(const QString &driver, const AnalyseArgs &a, const TabelleViolazioni &t)
{
    QString out = QStringLiteral("Violazioni riscontrate - %1\nPeriodo dal %2 al %3\n").arg(driver, period(a.from), period(a.to));
    if (!t.attivitaRegistrata())
        out += nessunaAttivitaNelPeriodo() + u'\n';
    static const QStringList hidden = {QStringLiteral("DriversId"), QStringLiteral("Abil"), QStringLiteral("Grafico"),
                                       QStringLiteral("Att")};
    for (const SezioneViolazioni &s : t.sezioni()) {
        const MemTable &m = *s.table;
        if (m.rowCount() == 0)
            continue;
        out += u'\n' + s.title + QStringLiteral(" (%1)\n").arg(m.rowCount());
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < m.fieldCount(); ++f) {
                const QString name = m.field(f).name;
                if (hidden.contains(name) || m.isNull(r, f))
                    continue;
                QString v = m.asText(r, f);
                if (name == u"Sanzione" || name == u"Importo")
                    v = euro(std::llround(m.asDouble(r, f) * 100));
                if (!v.trimmed().isEmpty())
                    cells << name + u' ' + v;
            }
            out += QStringLiteral("  ") + cells.join(QStringLiteral("  ")) + u'\n';
        }
    }
    out += QStringLiteral("\nTotale violazioni: %1\nTotale sanzioni: %2\nTotale punti: %3\n")
               .arg(t.totale())
               .arg(euro(t.totaleSanzioni()))
               .arg(t.totalePunti());
    return out;
}
} // namespace

int analyseSummary(CliContext &c);

// cronarca analyse: one analysis run, printed as one JSON object; with --summary the figures
// of many drivers, a line each (cmd_analyse_summary.cpp).
int cmdAnalyse(CliContext &c)
{
    if (c.args.contains(QStringLiteral("--summary")))
        return analyseSummary(c);
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    std::optional<DriverRow> driver;
    try {
        driver = findDriver(args->driver);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        if (interruptRequested())
            return stoppedBySignal(c, "analyse", Nothing);
        printLine(c.err, QStringLiteral("cronarca analyse: %1").arg(e.message()));
        return ExitFailed;
    }
    if (!driver) {
        printLine(c.err, QStringLiteral("cronarca analyse: no driver %1 in the archive").arg(args->driver));
        archive.closeWithoutSaving();
        return ExitUsage;
    }

    TerminalProgressSink progress;
    setProgressSink(&progress);
    AnalysisEngine engine;
    // The timeline and the working hours are printed from their work tables, as they stand.
    engine.requestWorkTables((args->timeline ? AnalysisEngine::TestAct : 0u) | (args->hours ? AnalysisEngine::TestOre : 0u));
    engine.ResetRapportoLavoro();
    // The infringement report runs the analysis with the country entries and by working day.
    const bool completed = engine.ElaboraViolazioniDriver(driver->id, args->from, args->to, driver->lastDownload, args->h24,
                                                          args->paese || args->infringements);
    setProgressSink(nullptr);
    // A stopped run says so and nothing more: no half answer a script could take for the whole.
    const auto stopped = [&] {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "analyse", Nothing);
    };
    if (interruptRequested())
        return stopped();

    QJsonObject out;
    out.insert(QStringLiteral("driver"), QJsonObject{{"id", driver->id}, {"name", archive.data().getDriverName(driver->id)}});
    out.insert(QStringLiteral("from"), AnalysisJson::localTime(args->from));
    out.insert(QStringLiteral("to"), AnalysisJson::localTime(args->to));
    out.insert(QStringLiteral("lastDownload"),
               AnalysisJson::localTime(driver->lastDownload.isZero() ? TDateTime()
                                                                     : archive.data().LocalDateTimeFromUTCDateTime(driver->lastDownload)));
    out.insert(QStringLiteral("completed"), completed);
    // The timeline of a long period is written as it is read, never held whole.
    std::map<QString, StreamedMember> streamed;
    int status = ExitOk;
    if (completed) {
        // A period without data (one after the latest download, say) is no clean record.
        const bool activity = TabelleViolazioni::attivitaNelPeriodo(
            engine, args->from, TabelleViolazioni::fineCopia(args->to, driver->lastDownload));
        out.insert(QStringLiteral("activityInPeriod"), activity);
        if (!activity)
            printLine(c.err, QStringLiteral("cronarca analyse: %1").arg(nessunaAttivitaNelPeriodo()));
        out.insert(QStringLiteral("lists"), AnalysisJson::lists(engine));
        if (args->infringements) {
            TabelleViolazioni tables;
            try {
                tables.riempi(engine, driver->id, args->from, args->to, driver->lastDownload);
            } catch (const SectionError &e) {
                if (interruptRequested())
                    return stopped();
                printLine(c.err, QStringLiteral("cronarca analyse: %1").arg(QString::fromStdString(e.what())));
                archive.closeWithoutSaving();
                return ExitFailed;
            }
            if (interruptRequested())
                return stopped();
            if (args->text) {
                const QByteArray text = infringementsText(archive.data().getDriverName(driver->id), *args, tables).toUtf8();
                archive.closeWithoutSaving();
                if (interruptRequested())
                    return stoppedBySignal(c, "analyse", Nothing);
                printText(c.out, text);
                c.answered = true;
                return ExitOk;
            }
            out.insert(QStringLiteral("sections"), AnalysisJson::sections(tables));
            out.insert(QStringLiteral("counts"), AnalysisJson::counts(tables));
        }
        if (args->timeline)
            streamed.emplace(QStringLiteral("timeline"), workTableRows(QStringLiteral("SELECT * FROM TEST_ACT ORDER BY TEST_ACT_ID")));
        if (args->hours)
            streamed.emplace(QStringLiteral("hours"), workTableRows(QStringLiteral("SELECT * FROM TEST_ORE ORDER BY INIZIO, TEST_ORE_ID")));
    } else {
        out.insert(QStringLiteral("error"), engine.failure());
        printLine(c.err, QStringLiteral("cronarca analyse: the analysis did not complete: %1").arg(engine.failure()));
        status = ExitFailed;
    }
    // The answer is made in a scratch file (a long timeline is never held whole) and printed
    // only once whole: a run stopped meanwhile prints nothing of it.
    QString error;
    FILE *scratch = std::tmpfile();
    const bool written = scratch && writeJson(scratch, out, streamed, &error);
    if (!scratch)
        error = QStringLiteral("cannot create a temporary file: %1").arg(systemError(errno));
    if (interruptRequested()) {
        if (scratch)
            std::fclose(scratch);
        return stopped();
    }
    if (!written) {
        printLine(c.err, QStringLiteral("cronarca analyse: %1").arg(error));
        status = ExitFailed;
    }
    archive.closeWithoutSaving();
    if (scratch) {
        std::rewind(scratch);
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, scratch)) > 0)
            printText(c.out, QByteArray::fromRawData(chunk, qsizetype(n)));
        std::fclose(scratch);
    }
    c.answered = true;
    return status;
}
