#include "archive/SchemaUpgrade.h"

#include "core/AppPaths.h"
#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "archive/IndexStatistics.h"
#include "archive/Schema.h"
#include "archive/StoredDownloads.h"
#include "archive/db/Statement.h"
#include "archive/Tdm.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

namespace {

// ---- The current schema, read from the statements a new archive is made of ----

struct Column {
    QString name; // upper case
    QString type; // as declared, without NOT NULL
};

// One parsed schema statement. Only the fields marked for its kind are filled; sql keeps the whole
// statement, which makePlan runs unchanged when the object is missing.
struct SchemaObject {
    enum class Kind { Domain, Table, Generator, Trigger, Index, View, Procedure };
    Kind kind;
    QString name;  // upper case (a procedure: as created, quoted in lower case)
    QString table; // trigger and index: their table
    std::vector<Column> columns;  // table
    QStringList indexColumns;     // index
    bool unique = false;          // index
    QString domainType;           // domain
    QString sql;
};

// Patterns ignore case and let the dot cross line breaks, so a statement written over several
// lines still matches. Callers keep the result in static variables, so each pattern is built once.
QRegularExpression re(const char *pattern)
{
    return QRegularExpression(QLatin1String(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// Splits at the commas that are not inside parentheses.
QStringList splitTopLevel(const QString &s)
{
    // For example "A NUMERIC(9,2), B INTEGER" gives "A NUMERIC(9,2)" and "B INTEGER": the comma at
    // depth 1 does not split.
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')')
            --depth;
        else if (s[i] == u',' && depth == 0) {
            parts << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The text after the last comma is a part too. An empty input gives one empty part, which
    // tableColumns skips.
    parts << s.mid(start).trimmed();
    return parts;
}

// Reads the columns from the text between the parentheses of CREATE TABLE; table constraints are
// passed over. "Name VARCHAR(20) NOT NULL" becomes NAME with type VARCHAR(20).
std::vector<Column> tableColumns(const QString &body)
{
    static const QRegularExpression constraint = re("^(CONSTRAINT|PRIMARY\\s+KEY|UNIQUE|FOREIGN\\s+KEY|CHECK)\\b");
    static const QRegularExpression notNull = re("\\s+NOT\\s+NULL\\b");
    std::vector<Column> cols;
    for (const QString &item : splitTopLevel(body)) {
        if (item.isEmpty() || constraint.match(item).hasMatch())
            continue;
        const qsizetype blank = item.indexOf(u' ');
        if (blank <= 0)
            continue;
        QString type = item.mid(blank + 1).trimmed();
        // The type is reused to add the column to tables that may already hold rows, and those
        // have no value for it yet.
        type.remove(notNull);
        cols.push_back({item.left(blank).toUpper(), type.trimmed()});
    }
    return cols;
}

SchemaObject parseStatement(const QString &sql)
{
    static const QRegularExpression domain = re("^CREATE\\s+DOMAIN\\s+(\\w+)\\s+AS\\s+(.+)$");
    static const QRegularExpression table =
        re("^CREATE\\s+(?:GLOBAL\\s+TEMPORARY\\s+)?TABLE\\s+(\\w+)\\s*\\((.*)\\)(?:\\s+ON\\s+COMMIT\\s+\\w+\\s+ROWS)?\\s*$");
    static const QRegularExpression generator = re("^CREATE\\s+(?:GENERATOR|SEQUENCE)\\s+(\\w+)\\s*$");
    // a table's trigger, or one on the layout (no table)
    static const QRegularExpression trigger = re("^CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+(\\w+)\\s+(?:FOR\\s+(\\w+)\\b)?");
    static const QRegularExpression index =
        re("^CREATE\\s+(UNIQUE\\s+)?(?:ASC\\w*\\s+|DESC\\w*\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*$");
    static const QRegularExpression view = re("^CREATE\\s+(?:OR\\s+ALTER\\s+)?VIEW\\s+(\\w+)\\b");
    static const QRegularExpression procedure = re("^CREATE\\s+(?:OR\\s+ALTER\\s+)?PROCEDURE\\s+(\"\\w+\"|\\w+)");

    SchemaObject o{SchemaObject::Kind::Domain, {}, {}, {}, {}, false, {}, sql};
    QRegularExpressionMatch m;
    if ((m = domain.match(sql)).hasMatch()) {
        o.name = m.captured(1).toUpper();
        o.domainType = m.captured(2).trimmed();
    } else if ((m = table.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::Table;
        o.name = m.captured(1).toUpper();
        o.columns = tableColumns(m.captured(2));
    } else if ((m = generator.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::Generator;
        o.name = m.captured(1).toUpper();
    } else if ((m = trigger.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::Trigger;
        o.name = m.captured(1).toUpper();
        o.table = m.captured(2).toUpper();
    } else if ((m = index.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::Index;
        o.unique = !m.captured(1).isEmpty();
        o.name = m.captured(2).toUpper();
        o.table = m.captured(3).toUpper();
        for (const QString &c : m.captured(4).split(u','))
            o.indexColumns << c.trimmed().toUpper();
    } else if ((m = view.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::View;
        o.name = m.captured(1).toUpper();
    } else if ((m = procedure.match(sql)).hasMatch()) {
        o.kind = SchemaObject::Kind::Procedure;
        o.name = m.captured(1).remove(u'"');
    } else {
        // A schema statement of a kind the upgrade does not know would silently be left out.
        throw DbError(QStringLiteral("Istruzione dello schema non riconosciuta: %1").arg(sql.left(80)));
    }
    return o;
}

const std::vector<SchemaObject> &currentSchema()
{
    // Parsed at the first call and kept in the order of the statements. parseStatement must not
    // call anything that comes back here, such as stringLength, because the static would still be
    // under construction. If parsing throws, the next call tries again.
    static const std::vector<SchemaObject> objects = [] {
        std::vector<SchemaObject> v;
        for (const QString &sql : Schema::statements())
            v.push_back(parseStatement(sql));
        return v;
    }();
    return objects;
}

// Length of a declared string type (domains resolved); nullopt for other types.
std::optional<int> stringLength(const QString &type)
{
    // Not anchored at the end, so a character set or default after the length does no harm:
    // "VARCHAR(30) DEFAULT ''" gives 30.
    static const QRegularExpression str = re("^(?:VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)");
    QString t = type.trimmed();
    for (const SchemaObject &o : currentSchema()) {
        // A column declared with a domain has the domain's name as its type; the declaration
        // behind that name holds the length.
        if (o.kind == SchemaObject::Kind::Domain && o.name.compare(t, Qt::CaseInsensitive) == 0) {
            t = o.domainType;
            break;
        }
    }
    const auto m = str.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// ---- The archive as it is: one read of the system tables ----

constexpr int FieldTypeChar = 14;
constexpr int FieldTypeVarchar = 37;
constexpr int FieldTypeCstring = 40;

// What the catalogue says of one existing column. The position counts from 0.
struct FieldInfo {
    int type = 0;
    int charLength = 0;
    int position = 0;
    bool isString() const { return type == FieldTypeChar || type == FieldTypeVarchar || type == FieldTypeCstring; }
};

// Names are in upper case. relations holds views as well as tables, since both are listed in
// RDB$RELATIONS; indexes holds TABLE.INDEX pairs.
struct Inventory {
    QSet<QString> relations, indexes, indexNames, triggers, generators, procedures, domains;
    QHash<QString, QHash<QString, FieldInfo>> fields;
    QHash<QString, QString> procedureSource;

    bool hasField(const QString &t, const QString &c) const { return fields.value(t).contains(c); }
    std::optional<FieldInfo> field(const QString &t, const QString &c) const
    {
        // value returns a copy, empty for an unknown table, and the reference keeps it alive to
        // the end of the function. The result is a copy as well, so nothing points into it
        // afterwards.
        const auto &cols = fields.value(t);
        auto it = cols.find(c);
        return it == cols.end() ? std::nullopt : std::optional<FieldInfo>(*it);
    }
};

// Runs a query in the database's current transaction and calls row once for each record; the
// statement is valid only during that call.
void eachRow(Database &db, const char *sql, const std::function<void(Statement &)> &row)
{
    Statement q(db.transaction(), QLatin1String(sql));
    q.execute();
    while (q.next())
        row(q);
}

QString key2(const QString &a, const QString &b) { return a + u'.' + b; }

Inventory readInventory(Database &db)
{
    Inventory inv;
    // Catalogue names can come padded with blanks, hence the trimming here and below.
    eachRow(db, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS",
            [&](Statement &q) { inv.relations.insert(q.asText(0).trimmed().toUpper()); });
    eachRow(db,
            "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
            "F.RDB$FIELD_LENGTH, RF.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0",
            [&](Statement &q) {
                FieldInfo f;
                f.type = int(q.asInt64(2));
                // The length in characters is what the schema declares. The stored field length
                // counts bytes and stands in only where the catalogue has no character length.
                f.charLength = q.isNull(3) ? int(q.asInt64(4)) : int(q.asInt64(3));
                f.position = q.isNull(5) ? 0 : int(q.asInt64(5));
                inv.fields[q.asText(0).trimmed().toUpper()][q.asText(1).trimmed().toUpper()] = f;
            });
    eachRow(db, "SELECT RDB$RELATION_NAME, RDB$INDEX_NAME FROM RDB$INDICES", [&](Statement &q) {
        const QString index = q.asText(1).trimmed().toUpper();
        inv.indexes.insert(key2(q.asText(0).trimmed().toUpper(), index));
        inv.indexNames.insert(index);
    });
    eachRow(db, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS",
            [&](Statement &q) { inv.triggers.insert(q.asText(0).trimmed().toUpper()); });
    eachRow(db, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS",
            [&](Statement &q) { inv.generators.insert(q.asText(0).trimmed().toUpper()); });
    eachRow(db, "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES", [&](Statement &q) {
        const QString name = q.asText(0).trimmed().toUpper();
        inv.procedures.insert(name);
        inv.procedureSource.insert(name, q.isNull(1) ? QString() : q.asText(1));
    });
    // Columns declared with a plain type get an automatic field named RDB$ and a number; these are
    // not domains of the schema.
    eachRow(db, "SELECT RDB$FIELD_NAME FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$'",
            [&](Statement &q) { inv.domains.insert(q.asText(0).trimmed().toUpper()); });
    return inv;
}

// ---- The plan ----

const QString DownloadInfo = QStringLiteral("DOWNLOAD_INFO");
const QString ChkFirma = QStringLiteral("CHK_FIRMA_DISABLED");
const QString ChkFirmaTemp = QStringLiteral("CHK_FIRMA_DISABLED_N");
const QString VuTest = QStringLiteral("VU_TEST");

// The column name must be in upper case, as tableColumns stores it. A column the table does not
// declare gets TID.
QString columnType(const SchemaObject &table, const QString &column)
{
    for (const Column &c : table.columns)
        if (c.name == column)
            return c.type;
    return QStringLiteral("TID");
}

// The text-to-number conversion of the signature-check flag, then the marker column. Every
// sub-step is guarded by what is there, so an interrupted run is completed by the next.
void planSignCheckFlag(const Inventory &inv, const SchemaObject &table, SchemaUpgrade::Result &r)
{
    // Four states are possible. A text flag gets the full conversion; no flag but a temporary
    // column means a run stopped after the drop, so only the rename is left; neither means the
    // flag is added; a flag that is already numeric needs nothing.
    const auto flag = inv.field(DownloadInfo, ChkFirma);
    const bool hasTemp = inv.hasField(DownloadInfo, ChkFirmaTemp);
    const QString type = columnType(table, ChkFirma);
    if (flag && flag->isString()) {
        // With the temporary column already there, only the ADD is left out. The UPDATE can be
        // repeated, because the text column it reads from still exists.
        if (!hasTemp)
            r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ADD CHK_FIRMA_DISABLED_N %1").arg(type);
        // There is no ELSE, so any other text becomes null rather than a guessed 0 or 1.
        r.executed << QStringLiteral("UPDATE DOWNLOAD_INFO SET CHK_FIRMA_DISABLED_N = CASE TRIM(CHK_FIRMA_DISABLED) "
                                     "WHEN 'S' THEN 1 WHEN '1' THEN 1 WHEN 'N' THEN 0 WHEN '0' THEN 0 END");
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO DROP CHK_FIRMA_DISABLED");
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ALTER CHK_FIRMA_DISABLED_N TO CHK_FIRMA_DISABLED");
        // back where it was among the columns (positions count from 1 here, from 0 in the catalogue)
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ALTER CHK_FIRMA_DISABLED POSITION %1").arg(flag->position + 1);
    } else if (!flag && hasTemp) {
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ALTER CHK_FIRMA_DISABLED_N TO CHK_FIRMA_DISABLED");
    } else if (!flag) {
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ADD CHK_FIRMA_DISABLED %1").arg(type);
    }
    if (!inv.hasField(DownloadInfo, VuTest))
        r.executed << QStringLiteral("ALTER TABLE DOWNLOAD_INFO ADD VU_TEST %1").arg(columnType(table, VuTest));
}

// Missing columns added and short string columns widened, in one statement per table.
void planTable(const Inventory &inv, const SchemaObject &table, SchemaUpgrade::Result &r)
{
    const bool downloadInfo = table.name == DownloadInfo;
    QStringList clauses;
    for (const Column &c : table.columns) {
        // planSignCheckFlag handles these two, because the flag may need its values converted,
        // which a plain ADD or ALTER clause cannot do.
        if (downloadInfo && (c.name == ChkFirma || c.name == VuTest))
            continue;
        const auto have = inv.field(table.name, c.name);
        if (!have) {
            clauses << QStringLiteral("ADD %1 %2").arg(c.name, c.type);
            continue;
        }
        const auto wanted = stringLength(c.type);
        // Columns only grow: with 30 wanted, one of 20 is widened and one of 50 is left as it is.
        // Differences in other types are not touched.
        if (wanted && have->isString() && have->charLength < *wanted)
            clauses << QStringLiteral("ALTER %1 TYPE %2").arg(c.name, c.type);
    }
    if (!clauses.isEmpty())
        r.executed << QStringLiteral("ALTER TABLE %1 %2").arg(table.name, clauses.join(QStringLiteral(", ")));
    if (downloadInfo)
        planSignCheckFlag(inv, table, r);
}

// Tells whether a unique index could not be built. One repeated key is enough, so the query asks
// for a single group.
bool hasDuplicateKeys(Database &db, const SchemaObject &index)
{
    QStringList notNull;
    for (const QString &c : index.indexColumns)
        notNull << c + QStringLiteral(" IS NOT NULL");
    Statement q(db.transaction(), QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 GROUP BY %3 HAVING COUNT(*) > 1")
                                      .arg(index.table, notNull.join(QStringLiteral(" AND ")),
                                           index.indexColumns.join(QStringLiteral(", "))));
    q.execute();
    return q.next();
}

// The duplicate test must compare the vehicle, the instant, the slot, the activity and the
// card status; a form that compares fewer takes distinct changes for one.
bool hasFullDuplicateTest(const QString &source)
{
    // Upper case and no white space, so "a = :aPar" and "A=:APAR" compare alike.
    QString s = source.toUpper();
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s.contains(QStringLiteral("A=:APAR")) && s.contains(QStringLiteral("P=:PPAR")) &&
           s.contains(QStringLiteral("S=:SPAR"));
}

// The driver's own conditions in the duplicate test of the driver activity procedure, which
// the driver's index serves (an older form matched on MATCH_FIELD alone).
bool hasDriverDuplicateTest(const QString &source)
{
    QString s = source.toUpper();
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s.contains(QStringLiteral("DRIVERS_ID=:DRIVERSID")) && s.contains(QStringLiteral("FULL_DATE=:FULLDATE"));
}

SchemaUpgrade::Result makePlan(Database &db)
{
    const Inventory inv = readInventory(db);
    SchemaUpgrade::Result r;
    for (const Schema::RetiredIndex &i : Schema::retiredIndexes())
        if (inv.indexes.contains(key2(i.table, i.index)))
            r.executed << QStringLiteral("DROP INDEX %1").arg(i.index);
    for (const SchemaObject &o : currentSchema()) {
        switch (o.kind) {
        case SchemaObject::Kind::Domain:
            if (!inv.domains.contains(o.name))
                r.executed << o.sql;
            break;
        case SchemaObject::Kind::Table:
            if (!inv.relations.contains(o.name))
                r.executed << o.sql;
            else
                planTable(inv, o, r);
            break;
        case SchemaObject::Kind::Generator:
            if (!inv.generators.contains(o.name))
                r.executed << o.sql;
            break;
        case SchemaObject::Kind::Trigger:
            if (!inv.triggers.contains(o.name))
                r.executed << o.sql;
            break;
        case SchemaObject::Kind::Index:
            if (inv.indexes.contains(key2(o.table, o.name)))
                break;
            if (o.unique && inv.relations.contains(o.table) && hasDuplicateKeys(db, o))
                r.skipped << QStringLiteral("%1: valori ripetuti in %2 (%3)")
                                 .arg(o.name, o.table, o.indexColumns.join(QStringLiteral(", ")));
            else
                r.executed << o.sql;
            break;
        case SchemaObject::Kind::View:
            if (!inv.relations.contains(o.name))
                r.executed << o.sql;
            break;
        case SchemaObject::Kind::Procedure: {
            const QString upper = o.name.toUpper();
            if (!inv.procedures.contains(upper))
                r.executed << o.sql;
            else if (upper == u"INS_UP_VEHICLE_ACT" && !hasFullDuplicateTest(inv.procedureSource.value(upper)))
                r.executed << o.sql; // create-or-alter
            else if (upper == u"INS_UP_DRIVER_ACT" && !hasDriverDuplicateTest(inv.procedureSource.value(upper)))
                r.executed << o.sql;
            break;
        }
        }
    }
    return r;
}

// ---- The record that the layout is current ----

// Raised whenever an upgrade step changes while the schema's statements stay as they are, so
// that archives verified by the version before are verified again.
constexpr int UpgradeSteps = 1;

const QString LayoutKey = QStringLiteral("STRUTTURA_ARCHIVIO");

// The layout this program makes and keeps, as one text: the schema's statements, the indexes it
// retires and the revision of its own steps (FNV-1a: the same in every run and build).
QString layoutFingerprint()
{
    static const QString fingerprint = [] {
        uint64_t h = 1469598103934665603ull;
        const auto add = [&](const QString &text) {
            for (const QChar c : text) {
                h ^= c.unicode();
                h *= 1099511628211ull;
            }
            h ^= 0x1F; // the end of each text
            h *= 1099511628211ull;
        };
        add(QString::number(UpgradeSteps));
        for (const QString &sql : Schema::statements())
            add(sql);
        for (const Schema::RetiredIndex &i : Schema::retiredIndexes()) {
            add(i.table);
            add(i.index);
        }
        return QString::number(h, 16);
    }();
    return fingerprint;
}

// The last verification's record (IMPOSTAZIONI: the layout's fingerprint, and the count of
// layout changes it was made at) beside the count now. nullopt for an archive without the
// count (an older layout).
struct LayoutRecord {
    QString fingerprint;
    int64_t verifiedAt = -1;
    int64_t changes = 0;
    bool current() const { return fingerprint == layoutFingerprint() && verifiedAt == changes; }
};

std::optional<LayoutRecord> readLayoutRecord(Database &db)
{
    try {
        Statement q(db.transaction(), QStringLiteral("SELECT S.VAL_S, S.VAL_I, GEN_ID(GEN_STRUTTURA_MODIFICHE, 0) "
                                                     "FROM RDB$DATABASE LEFT JOIN IMPOSTAZIONI S ON S.SIGLA = :SIGLA"));
        q.setText(QStringLiteral("SIGLA"), LayoutKey);
        q.execute();
        if (!q.next())
            return std::nullopt;
        LayoutRecord r;
        r.fingerprint = q.isNull(0) ? QString() : q.asText(0);
        r.verifiedAt = q.isNull(1) ? -1 : q.asInt64(1);
        r.changes = q.asInt64(2);
        return r;
    } catch (const DbError &) {
        return std::nullopt;
    }
}

// The layout was found current when the count of changes was changesBefore. Another seat
// writing the record at this moment makes this one give up: the next start verifies again.
void recordLayoutVerified(Database &db, int64_t changesBefore)
{
    try {
        Statement q(db.transaction(), QStringLiteral("UPDATE OR INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S, VAL_I) "
                                                     "VALUES (:SIGLA, :FP, :N) MATCHING (SIGLA)"));
        q.setText(QStringLiteral("SIGLA"), LayoutKey);
        q.setText(QStringLiteral("FP"), layoutFingerprint());
        q.setInt64(QStringLiteral("N"), changesBefore);
        q.execute();
        db.transaction().commitRetaining();
    } catch (const DbError &) {
        try {
            db.transaction().rollbackRetaining();
        } catch (const DbError &) {
        }
    }
}

bool isLayoutTrigger(const QString &sql) { return sql.contains(QStringLiteral("AFTER ANY DDL STATEMENT")); }

// Binds the names in order to :N1, :N2 and so on, in upper case to match the UPPER in the queries,
// so callers may pass any case. True when at least one row comes back.
bool exists(Database &db, const char *sql, const QStringList &names)
{
    Statement q(db.transaction(), QLatin1String(sql));
    for (int i = 0; i < names.size(); ++i)
        q.setText(QStringLiteral("N%1").arg(i + 1), names[i].trimmed().toUpper());
    q.execute();
    return q.next();
}

} // namespace

namespace SchemaUpgrade {

Result plan(Database &db) { return makePlan(db); }

Result doUpdates(Database &db)
{
    // The record read before anything else: a change made by anyone after this moment moves
    // the count past the one recorded below.
    const std::optional<LayoutRecord> record = readLayoutRecord(db);
    if (record && record->current()) {
        StoredDownloads::fillFromLog(db);
        return {};
    }
    Result r = makePlan(db);
    QStringList ran;
    for (const QString &sql : r.executed) {
        // The count of layout changes needs the archive owner's right to watch its layout; a
        // user without it gets the full check at every start, as before.
        if (isLayoutTrigger(sql)) {
            try {
                db.executeImmediate(sql);
                ran << sql;
            } catch (const DbError &e) {
                r.skipped << QStringLiteral("STRUTTURA_MODIFICATA: %1").arg(e.message());
            }
            continue;
        }
        // An index no longer wanted that another seat's statements hold now is dropped at a
        // later start; keeping it a little longer costs only its upkeep.
        if (sql.startsWith(QStringLiteral("DROP INDEX "))) {
            try {
                db.executeImmediate(sql);
                ran << sql;
            } catch (const DbError &e) {
                r.skipped << QStringLiteral("%1: %2").arg(sql.mid(11), e.message());
            }
            continue;
        }
        db.executeImmediate(sql);
        ran << sql;
    }
    r.executed = ran;
    if (!r.executed.isEmpty())
        db.transaction().commitRetaining(); // later statements of the program see the new layout
    // Found current with nothing to do: the next starts need not read the catalogue again
    // until the layout changes.
    else if (record && r.skipped.isEmpty())
        recordLayoutVerified(db, record->changes);
    // The marks of the files an older version stored, once the table for them exists.
    if (ExistTable(db, QStringLiteral("DOWNLOAD_STORED")))
        StoredDownloads::fillFromLog(db);
    return r;
}

// Also true for a view of that name, as both are relations.
bool ExistTable(Database &db, const QString &table)
{
    return exists(db, "SELECT 1 FROM RDB$RELATIONS WHERE UPPER(RDB$RELATION_NAME) = CAST(:N1 AS VARCHAR(63))", {table});
}

bool ExistField(Database &db, const QString &table, const QString &column)
{
    return exists(db,
                  "SELECT 1 FROM RDB$RELATION_FIELDS WHERE UPPER(RDB$RELATION_NAME) = CAST(:N1 AS VARCHAR(63)) "
                  "AND UPPER(RDB$FIELD_NAME) = CAST(:N2 AS VARCHAR(63))",
                  {table, column});
}

bool ExistIndex(Database &db, const QString &table, const QString &index)
{
    // The index name is bound first and the table second, the reverse of this function's
    // parameters.
    return exists(db,
                  "SELECT 1 FROM RDB$INDICES WHERE UPPER(RDB$INDEX_NAME) = CAST(:N1 AS VARCHAR(63)) "
                  "AND UPPER(RDB$RELATION_NAME) = CAST(:N2 AS VARCHAR(63))",
                  {index, table});
}

bool ExistTrigger(Database &db, const QString &trigger)
{
    return exists(db, "SELECT 1 FROM RDB$TRIGGERS WHERE UPPER(RDB$TRIGGER_NAME) = CAST(:N1 AS VARCHAR(63))", {trigger});
}

bool ExistProc(Database &db, const QString &procedure)
{
    return exists(db, "SELECT 1 FROM RDB$PROCEDURES WHERE UPPER(RDB$PROCEDURE_NAME) = CAST(:N1 AS VARCHAR(63))",
                  {procedure});
}

bool ExistGenerator(Database &db, const QString &generator)
{
    return exists(db, "SELECT 1 FROM RDB$GENERATORS WHERE UPPER(RDB$GENERATOR_NAME) = CAST(:N1 AS VARCHAR(63))",
                  {generator});
}

bool ExistDomain(Database &db, const QString &domain)
{
    return exists(db, "SELECT 1 FROM RDB$FIELDS WHERE UPPER(RDB$FIELD_NAME) = CAST(:N1 AS VARCHAR(63))", {domain});
}

QString failureText()
{
    return QStringLiteral("Non è stato possibile aggiornare la struttura dell'archivio; il programma verrà chiuso.");
}

bool startDataModule(Tdm &data, const QString &archive)
{
    const QString name = archive.isEmpty() ? defaultArchivePath() : archive;
    bool created = false;
    try {
        // A first start without an archive gets a new one, which has the current layout.
        if (!Database::isServerName(name) && !QFileInfo::exists(name)) {
            ArchiveCreator::create(name);
            created = true;
        }
        data.openArchive(name);
    } catch (const DbError &e) {
        userInteraction().warning(Tdm::connectionErrorText() + QStringLiteral("\n\n") + e.message());
        return false;
    }
    try {
        doUpdates(data.Database1());
    } catch (const DbError &e) {
        // Settings are not loaded yet, so closing writes none of them back.
        data.DataModuleDestroy();
        userInteraction().warning(failureText() + QStringLiteral("\n\n") + e.message());
        return false;
    }
    // Statistics older than the archive's growth (an archive filled by an older version, an
    // import that stopped before its end) are brought up to date.
    IndexStatistics::refreshWhenGrown(data.Database1());
    data.LoadSettings();
    return data.ensureAdministrator(created);
}

} // namespace SchemaUpgrade
