/*
 * Reads the download log of an archive and either lists it or deletes its refused rows. The
 * arguments are parsed into one HistoryArgs before the archive is opened, and its deleteRefused
 * flag picks the path. A listing turns each row, while the log is being read, into a text line, a
 * piece of JSON or a row of cells, and gathers these in memory. Output starts only when the
 * reading has ended without an error or a signal, so a partial log is not delivered. Both paths
 * end by closing the archive without saving.
 */
#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "archive/DownloadLog.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/JsonOut.h"
#include "reports/XlsxBook.h"

#include <optional>

// cronarca history: the download log, newest operation first, as text (one tab-separated line
// a row), JSON or a spreadsheet; --delete-refused deletes the rows of refused files.

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] history [--from DD/MM/YYYY] [--to DD/MM/YYYY] [--refused] [--driver TEXT] "
    "[--vehicle TEXT] [--format text|json|xlsx] [--out FILE]\n"
    "       cronarca [--archive DB] history --delete-refused [--before DD/MM/YYYY]";

enum class Format { Text, Json, Xlsx };

// Zero dates and empty strings mean that the option was not given; the checks at the end of
// parseArgs rely on that.
struct HistoryArgs {
    DownloadLog::Filter filter;
    Format format = Format::Text;
    QString out;
    bool deleteRefused = false;
    TDateTime before;
    bool listing = false; // an option of the listing was given
};

// Each option is checked by itself in the loop, and the combinations after it, so the order on the
// command line does not matter. On nullopt the message has already been printed.
std::optional<HistoryArgs> parseArgs(CliContext &c)
{
    HistoryArgs a;
    const auto bad = [&](const QString &why) {
        printLine(c.err, QStringLiteral("cronarca history: ") + why);
        return std::nullopt;
    };
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        // Takes the argument after the option and moves the loop's own `i` past it, so it may be
        // called only once per option. At the end of the list it gives nullopt and leaves `i`
        // alone.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= c.args.size())
                return std::nullopt;
            return c.args[++i];
        };
        if (opt == u"--from" || opt == u"--to" || opt == u"--before") {
            const auto v = value();
            // A missing value and a malformed date both end as nullopt here and share one message.
            const auto d = v ? TDateTime::parseItalianDate(*v) : std::nullopt;
            if (!d)
                return bad(QStringLiteral("%1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.filter.from : opt == u"--to" ? a.filter.to : a.before) = *d;
            // --before belongs to the deletion, so it must not mark the command as a listing;
            // otherwise --delete-refused --before would be refused below.
            a.listing = a.listing || opt != u"--before";
        } else if (opt == u"--driver" || opt == u"--vehicle") {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return bad(QStringLiteral("%1 needs a text").arg(opt));
            // The length is measured after trimming, on the same text that goes into the filter.
            if (v->trimmed().size() > DownloadLog::MaxFilterText)
                return bad(QStringLiteral("%1 takes at most %2 characters").arg(opt).arg(DownloadLog::MaxFilterText));
            (opt == u"--driver" ? a.filter.driver : a.filter.vehicle) = v->trimmed();
            a.listing = true;
        } else if (opt == u"--refused") {
            a.filter.refused = a.listing = true;
        } else if (opt == u"--format") {
            const auto v = value();
            if (!v || (*v != u"text" && *v != u"json" && *v != u"xlsx"))
                return bad(QStringLiteral("--format takes text, json or xlsx"));
            a.format = *v == u"json" ? Format::Json : *v == u"xlsx" ? Format::Xlsx : Format::Text;
            a.listing = true;
        } else if (opt == u"--out") {
            const auto v = value();
            if (!v || v->isEmpty())
                return bad(QStringLiteral("--out needs a file name"));
            // Kept untrimmed, unlike the filter texts: spaces can be part of a file name.
            a.out = *v;
            a.listing = true;
        } else if (opt == u"--delete-refused") {
            a.deleteRefused = true;
        } else {
            return bad(QStringLiteral("unknown option %1\n").arg(opt) + QString::fromLatin1(usage));
        }
    }
    // A deletion takes no listing option: what it removes is said by --before alone.
    if (a.deleteRefused && a.listing)
        return bad(QStringLiteral("--delete-refused takes no option but --before"));
    // Without this check a listing would accept --before and silently ignore it.
    if (!a.deleteRefused && !a.before.isZero())
        return bad(QStringLiteral("--before goes with --delete-refused"));
    // A workbook is written straight to a named file by list(), which has no way to send it to
    // standard output.
    if (a.format == Format::Xlsx && a.out.isEmpty())
        return bad(QStringLiteral("--format xlsx needs --out FILE"));
    // Compared only when both ends were given; the same day twice is a valid period of one day.
    if (!a.filter.from.isZero() && !a.filter.to.isZero() && a.filter.from > a.filter.to)
        return bad(QStringLiteral("--from is after --to"));
    return a;
}

// Keeps NULL apart from 0, which matters for DOWNLOAD_STATE: 0 is a successful import, NULL is
// not.
std::optional<int> intOf(const Statement &row, const char *column)
{
    const QString name = QLatin1String(column);
    return row.isNull(name) ? std::nullopt : std::optional<int>(row.asInt(name));
}

// NULL becomes the zero TDateTime, which the formatting functions below test with isZero().
TDateTime timeOf(const Statement &row, const QString &column)
{
    return row.isNull(column) ? TDateTime() : row.asDateTime(column);
}

// NULL and a blank column both come back empty. Where the difference counts, as in textValue, the
// caller tests isNull itself.
QString textOf(const Statement &row, const char *column)
{
    const QString name = QLatin1String(column);
    return row.isNull(name) ? QString() : row.asText(name).trimmed();
}

// The download instant is UTC; the operation's time is the workstation's clock already.
TDateTime shownTime(const Statement &row, const DownloadLog::Column &c)
{
    const TDateTime t = timeOf(row, c.field);
    if (c.kind == DownloadLog::Column::Kind::DownloadTime && !t.isZero())
        return dm->LocalDateTimeFromUTCDateTime(t);
    return t;
}

// Finds the column's description so that shownTime can tell from its kind whether to convert from
// UTC. A name that is not in the list falls back to the first column, so a misspelt one would not
// fail but could be converted wrongly.
const DownloadLog::Column &column(const char *field)
{
    for (const DownloadLog::Column &c : DownloadLog::columns())
        if (c.field == QLatin1String(field))
            return c;
    return DownloadLog::columns().front();
}

// "Importato", or the text of the failure.
QString outcomeOf(const Statement &row)
{
    const auto state = intOf(row, "DOWNLOAD_STATE");
    if (state && *state == 0)
        return QStringLiteral("Importato");
    return DownloadLog::stateText(state);
}

// Either field is enough: a vehicle known by its VIN alone still counts as one. Any other row is
// treated as a driver's.
bool isVehicleRow(const Statement &row) { return !row.isNull(QStringLiteral("VU_VRN")) || !row.isNull(QStringLiteral("VU_VIN")); }

// "SURNAME FIRST NAME (card)" or "REGISTRATION (VIN)".
QString subjectOf(const Statement &row)
{
    // The outer trim covers a missing half of the name: no surname and "MARIO" join as " MARIO"
    // and come out as "MARIO", and two missing halves leave an empty name. With only a name or
    // only an identifier, that one is returned without brackets.
    const bool vehicle = isVehicleRow(row);
    const QString name = vehicle ? textOf(row, "VU_VRN")
                                 : QStringList{textOf(row, "CD_SURNAME"), textOf(row, "CD_FIRST_NAME")}.join(u' ').trimmed();
    const QString id = vehicle ? textOf(row, "VU_VIN") : textOf(row, "CD_CARD_NUMBER");
    if (id.isEmpty())
        return name;
    return name.isEmpty() ? id : name + QStringLiteral(" (") + id + u')';
}

// Missing values stay as empty fields between their tabs, so the later fields keep their position.
// The texts taken from the row pass through printableLine because a line break in one would split
// the record.
QString textLine(const Statement &row)
{
    const auto when = [&](const char *field) {
        const TDateTime t = shownTime(row, column(field));
        return t.isZero() ? QString() : t.toItalianDateTime();
    };
    return QStringList{when("OP_DATE"),
                       when("DOWNLOAD_DATETIME"),
                       outcomeOf(row),
                       printableLine(subjectOf(row)),
                       printableLine(textOf(row, "FNAME_SRC")),
                       printableLine(textOf(row, "FNAME_DST"))}
        .join(u'\t');
}

JsonValue isoLocal(TDateTime t)
{
    if (t.isZero())
        return nullptr;
    QString s = t.toIso();
    s.chop(1); // local time: no zone
    return s;
}

// The first ten characters are the date. The callers pass timeOf rather than shownTime, so the day
// is not shifted to local time.
JsonValue isoDay(TDateTime t) { return t.isZero() ? JsonValue() : JsonValue(t.toIso().left(10)); }

JsonValue intValue(const Statement &row, const char *column)
{
    const auto v = intOf(row, column);
    return v ? JsonValue(*v) : JsonValue();
}

// NULL gives a JSON null, while a column that is present but blank gives an empty string.
JsonValue textValue(const Statement &row, const char *column)
{
    return row.isNull(QLatin1String(column)) ? JsonValue() : JsonValue(textOf(row, column));
}

// Both "driver" and "vehicle" are present in each row and exactly one of them is null, so a reader
// can tell the kind of row from that.
JsonObject jsonRow(const Statement &row)
{
    JsonObject o;
    o.insert("id", row.asInt(QStringLiteral("DOWNLOAD_INFO_ID")));
    o.insert("opDate", isoLocal(shownTime(row, column("OP_DATE"))));
    o.insert("downloadDate", isoLocal(shownTime(row, column("DOWNLOAD_DATETIME"))));
    o.insert("state", intValue(row, "DOWNLOAD_STATE"));
    o.insert("outcome", outcomeOf(row));
    o.insert("signatureCheckDisabled", intValue(row, "CHK_FIRMA_DISABLED"));
    o.insert("source", textValue(row, "FNAME_SRC"));
    o.insert("backup", textValue(row, "FNAME_DST"));
    if (isVehicleRow(row)) {
        o.insert("driver", nullptr);
        o.insert("vehicle", JsonObject{{"registration", textValue(row, "VU_VRN")},
                                       {"vin", textValue(row, "VU_VIN")},
                                       {"activityBegin", isoDay(timeOf(row, QStringLiteral("VU_ACT_BEGIN")))},
                                       {"activityEnd", isoDay(timeOf(row, QStringLiteral("VU_ACT_END")))},
                                       {"overview", intValue(row, "VU_OVERVIEW")},
                                       {"activities", intValue(row, "VU_ACTIVITIES")},
                                       {"eventsFaults", intValue(row, "VU_EVENTS_FAULTS")},
                                       {"detailedSpeed", intValue(row, "VU_DETAILED_SPEED")},
                                       {"technicalData", intValue(row, "VU_TECHNICAL_DATA")}});
    } else {
        o.insert("vehicle", nullptr);
        o.insert("driver", JsonObject{{"surname", textValue(row, "CD_SURNAME")},
                                      {"firstName", textValue(row, "CD_FIRST_NAME")},
                                      {"cardNumber", textValue(row, "CD_CARD_NUMBER")},
                                      {"activityBegin", isoDay(timeOf(row, QStringLiteral("CD_ACT_BEGIN")))},
                                      {"activityEnd", isoDay(timeOf(row, QStringLiteral("CD_ACT_END")))}});
    }
    return o;
}

// A row of the "rows" array as the indented JSON text of the document holds it (two levels in).
QByteArray jsonRowText(const Statement &row)
{
    // Splitting at '\n' touches only the layout, since JSON escapes line breaks inside strings.
    // The empty piece after a final line break is skipped.
    const std::string text = toJsonText(jsonRow(row));
    QByteArray out;
    // An estimate, a quarter above the unindented text, to spare reallocations; the result may
    // still grow past it.
    out.reserve(qsizetype(text.size()) * 5 / 4);
    for (const QByteArray &line : QByteArray::fromStdString(text).split('\n'))
        if (!line.isEmpty())
            out += "        " + line + '\n';
    // Drops the last line break, so that list() can put ",\n" between two rows and jsonDocument
    // can close the array.
    out.chop(1);
    return out;
}

// The document: {"count": N, "rows": [...]}, as QJsonDocument indents it; the rows are kept as
// text while they are read, so that a long log never stands in memory as objects.
QByteArray jsonDocument(int count, const QByteArray &rows)
{
    QByteArray doc = "{\n    \"count\": " + QByteArray::number(count) + ",\n    \"rows\": [\n";
    doc += rows;
    // The rows end without a line break, so one is added before the bracket. With no rows the
    // opening "[\n" has already supplied it, and another would leave a blank line.
    doc += count > 0 ? "\n    ]\n}\n" : "    ]\n}\n";
    return doc;
}

// A row as the history's "Esporta" writes it: every column under its export caption.
std::vector<ExportCell> sheetRow(const Statement &row)
{
    using K = DownloadLog::Column::Kind;
    // One cell for each entry of columns(), in that order, matching the captions that list() sets
    // up the same way.
    std::vector<ExportCell> cells;
    for (const DownloadLog::Column &c : DownloadLog::columns()) {
        ExportCell cell;
        // Comes before the NULL test on purpose: a row without a state still gets the text that
        // stateText has for it, not an empty cell.
        if (c.kind == K::State) {
            cell.value = DownloadLog::stateText(intOf(row, "DOWNLOAD_STATE"));
        } else if (row.isNull(c.field)) {
            // null: an empty cell
        } else if (c.kind == K::Flag) {
            cell.value = int64_t(row.asInt64(c.field));
        } else if (c.kind == K::Text) {
            cell.value = row.asText(c.field).trimmed();
        } else {
            // The remaining kinds are dates. The conversion from UTC depends on the kind inside
            // shownTime, and a Day column is shown without the time.
            cell.value = shownTime(row, c);
            cell.format = c.kind == K::Day ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn");
        }
        // Reached for NULL columns too; skipping them would move the later cells under the wrong
        // captions.
        cells.push_back(std::move(cell));
    }
    return cells;
}

// What a written --out file says on standard output: its name and the rows it holds.
void tellWritten(CliContext &c, const HistoryArgs &a, int count)
{
    printLine(c.out, QStringLiteral("%1\t%2 righe").arg(printableLine(a.out)).arg(count));
}

// Standard output, or the file of --out (replaced only by a whole one).
bool deliver(CliContext &c, const HistoryArgs &a, const QByteArray &bytes, int count)
{
    // On standard output the bytes go out alone, with no closing line about the count, so that
    // what is piped on holds just the log.
    if (a.out.isEmpty()) {
        printText(c.out, bytes);
        return true;
    }
    QString why;
    if (replaceFileWith(a.out, bytes, why)) {
        tellWritten(c, a, count);
        return true;
    }
    if (interruptRequested())
        return stoppedBySignal(c, "history", QStringLiteral("nothing was written")), false;
    printLine(c.err, QStringLiteral("cronarca history: %1 was not written: %2").arg(printableLine(a.out), why));
    return false;
}

// Serves the three formats with one pass over the log; only the buffer of the chosen format is
// filled.
int list(CliContext &c, const HistoryArgs &a)
{
    QByteArray text; // the lines, or the JSON rows
    ExportTable sheet;
    sheet.name = sheet.title = QStringLiteral("Storico dei download");
    for (const DownloadLog::Column &col : DownloadLog::columns())
        sheet.columns << DownloadLog::exportCaption(col);
    int count = 0;
    try {
        // Returning false ends the reading at a signal. The test comes before ++count, so `count`
        // is the number of rows actually added to the buffer.
        DownloadLog::each(a.filter, [&](const Statement &row) {
            if (interruptRequested())
                return false;
            ++count;
            switch (a.format) {
            case Format::Text: text += textLine(row).toUtf8() + '\n'; break;
            // The separator goes in front of each row but the first, so three rows get two commas
            // and none is left after the last.
            case Format::Json: text += (count > 1 ? ",\n" : "") + jsonRowText(row); break;
            case Format::Xlsx: sheet.rows.push_back(sheetRow(row)); break;
            }
            return true;
        });
    } catch (const DbError &e) {
        printLine(c.err, QStringLiteral("cronarca history: the log could not be read: %1").arg(e.reason()));
        return ExitFailed;
    }
    // Nothing that would pass for the whole log is written once a signal asked to stop.
    if (interruptRequested())
        return stoppedBySignal(c, "history", QStringLiteral("nothing was written"));
    switch (a.format) {
    case Format::Text: return deliver(c, a, text, count) ? ExitOk : ExitFailed;
    case Format::Json: return deliver(c, a, jsonDocument(count, text), count) ? ExitOk : ExitFailed;
    case Format::Xlsx: {
        QString why;
        // Does not go through deliver(), because the writer produces the file itself; the failure
        // and success messages are therefore repeated here. parseArgs has made sure that a.out is
        // not empty.
        if (!writeXlsxTables({&sheet}, a.out, [](const FieldValue &v) { return fieldValueText(v); }, &why)) {
            if (interruptRequested())
                return stoppedBySignal(c, "history", QStringLiteral("nothing was written"));
            printLine(c.err, QStringLiteral("cronarca history: %1 was not written: %2").arg(printableLine(a.out), why));
            return ExitFailed;
        }
        tellWritten(c, a, count);
        return ExitOk;
    }
    }
    return ExitFailed;
}

int deleteRefused(CliContext &c, const HistoryArgs &a)
{
    QString why;
    // Without --before the date passed is zero.
    const auto deleted = DownloadLog::deleteRefused(a.before, &why);
    // Tests whether there is a result, not its value: deleting no rows is a success and prints
    // "Eliminati 0 record di file rifiutati".
    if (!deleted) {
        if (interruptRequested())
            return stoppedBySignal(c, "history", QStringLiteral("nothing was deleted"));
        printLine(c.err, QStringLiteral("cronarca history: nothing was deleted: %1").arg(why));
        return ExitFailed;
    }
    c.answered = true; // committed: a signal now cannot take it back
    printLine(c.out, QStringLiteral("Eliminati %1 record di file rifiutati").arg(*deleted));
    return ExitOk;
}
} // namespace

int cmdHistory(CliContext &c)
{
    const auto a = parseArgs(c);
    if (!a)
        return ExitUsage;
    // Opened after the parsing, so a mistyped option is answered without touching the archive.
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    const int code = a->deleteRefused ? deleteRefused(c, *a) : list(c, *a);
    // Not saving here does not undo --delete-refused, whose deletion is already committed when
    // deleteRefused returns.
    archive.closeWithoutSaving();
    return code;
}
