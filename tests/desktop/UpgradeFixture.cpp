/*
 * Builds archives for tests and describes them as text. A current archive is a copy of a template
 * created once per process; an older one comes from the current schema's statements, edited by a
 * table of text replacements and then run one by one into a new file. To compare two archives, the
 * Firebird system tables are read into sorted lines, using the same row reader that tests can call
 * for their own queries. The edits depend on the exact wording of the schema statements, so a
 * change there can require a change here.
 */
#include "UpgradeFixture.h"

#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/Schema.h"
#include "archive/db/Statement.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

namespace UpgradeFixture {

void makeCurrent(const QString &path)
{
    // Both statics are set up at the first call and last until the process ends. The folder is
    // declared before the path because the path's initialiser creates the template inside it.
    static QTemporaryDir templateDir;
    static const QString templ = [] {
        const QString p = templateDir.path() + QStringLiteral("/CURRENT.FDB");
        ArchiveCreator::create(p);
        return p;
    }();
    // QFile::copy never overwrites, so an archive left at this path would make the copy fail.
    QFile::remove(path);
    if (!QFile::copy(templ, path))
        throw std::runtime_error("cannot copy the template archive");
    // The tests write to the copy, so owner read and write are set whatever permissions came with
    // the template.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

namespace {
// One textual change from the current schema to the older one. To cut a column, find includes its
// comma, as in ", VU_TEST TID" replaced by nothing. Entries run in table order on statements that
// earlier entries have already changed, so a new entry must match the text as it stands at that
// point.
struct Edit {
    const char *find;    // text that must occur in the statement(s) it applies to
    const char *replace; // nullptr: drop those statements
};

// Older layouts, as the upgrade must expect them.
const Edit edits[] = {
    {"VEHICLE_GNSS", nullptr},
    {", VU_TEST TID", ""},
    {"CHK_FIRMA_DISABLED TID", "CHK_FIRMA_DISABLED CHAR(1)"},
    {"VU_SPEED_INIZIO TDATETIME, VU_SPEED_FINE TDATETIME, ", ""},
    {"DRIVERS_ID TID, FNAME_SRC", "FNAME_SRC"},
    {"INDEX DOWNLOAD_INFO_DRIVER", nullptr},
    {", DELTA_DOWNLOAD TID, OSSERVAZIONI TSTRING50", ""},
    {"ULTIMO_DOWNLOAD TIMESTAMP, OSSERVAZIONI TSTRING50", "ULTIMO_DOWNLOAD TIMESTAMP, OSSERVAZIONI VARCHAR(30)"},
    {"PASSWD VARCHAR(255)", "PASSWD VARCHAR(20)"},
    {"INDEX UTENTI_USERNAME", nullptr},
    {"EQUIPMENTTYPE CHAR(3)", "EQUIPMENTTYPE CHAR(1)"},
    {"VEICOLO TSTRING50, COUNTRYS TSTRING50, COUNTRYF TSTRING50", "VEICOLO VARCHAR(20)"},
    {", TRA_TIME INTEGER", ""},
    {", MATCH_FIELD TSTRING50", ""},
    {"PROCEDURE \"ins_up_driver_act\"", nullptr},
    {" AND A = :apar AND P = :ppar", ""},
    {", LATITUDE TID, LONGITUDE TID", ""},
    {"INDEX VEHICLE_ACT_IDX2", nullptr},
    {"VIEW V_VALID_CARDS", nullptr},
    {"DOWNLOAD_STORED", nullptr}, // with the trigger that deletes its rows
    {"IMPORT_LOCKS", nullptr},
};
} // namespace

QStringList olderStatements()
{
    QStringList s = Schema::statements();
    for (const Edit &e : edits) {
        const QString find = QString::fromUtf8(e.find);
        int hits = 0;
        // Runs backwards so that removeAt(i) shifts only statements already visited; going
        // forwards, the one after each removed statement would be skipped.
        for (qsizetype i = s.size() - 1; i >= 0; --i) {
            if (!s[i].contains(find))
                continue;
            ++hits;
            if (e.replace)
                s[i].replace(find, QString::fromUtf8(e.replace));
            else
                s.removeAt(i);
        }
        // An edit without a match means the schema text has changed. Without this stop the "older"
        // archive would silently keep the current form of that object and the upgrade tests would
        // prove less.
        if (hits == 0)
            throw std::runtime_error("older layout edit no longer applies: " + find.toStdString());
    }
    // and an index the current layout no longer has
    s << QStringLiteral("CREATE INDEX DRIVER_PLACES_NK ON DRIVER_PLACES (ENTRY_TIME, DRIVERS_ID)");
    return s;
}

// Statements run in list order, so an object must come after those it refers to. An existing file
// at path is deleted first, so its contents are lost.
void makeFrom(const QString &path, const QStringList &statements, const QStringList &extra)
{
    QFile::remove(path);
    Database db;
    db.create(path);
    for (const QString &sql : statements + extra)
        db.executeImmediate(sql);
    db.close();
}

// Reads through the database's own transaction, so changes made there and not yet committed are
// visible. Nulls become "<null>" to tell them from empty text, and trimming removes the blanks
// with which Firebird pads CHAR columns. A query without rows gives an empty list.
QStringList rows(Database &db, const QString &sql)
{
    QStringList out;
    Statement q(db.transaction(), sql);
    q.execute();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("<null>") : q.asText(i).trimmed());
        out << cells.join(u'|');
    }
    return out;
}

// The letter at the start of each line names the kind of object, so that a table and an index of
// the same name stay distinct after sorting. Columns without a named domain show "-", because
// Firebird numbers its automatic RDB$ domains as they are created and those names can differ
// between equal layouts.
QStringList layout(Database &db)
{
    QStringList out;
    // A column's type: the named domain, else the base type and length.
    out << rows(db, QStringLiteral(
                        "SELECT 'C', TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), "
                        "CASE WHEN RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$' THEN '-' ELSE TRIM(RF.RDB$FIELD_SOURCE) END, "
                        "F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, 0) "
                        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                        "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"));
    out << rows(db, QStringLiteral("SELECT 'R', TRIM(RDB$RELATION_NAME), COALESCE(RDB$RELATION_TYPE, 0), "
                                   "CASE WHEN RDB$VIEW_BLR IS NULL THEN 'T' ELSE 'V' END FROM RDB$RELATIONS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // One line per key column with its position, so a changed column order within an index counts
    // as a difference. Indexes with automatic RDB$ names are left out, since their numbering
    // depends on the order of creation.
    out << rows(db, QStringLiteral("SELECT 'I', TRIM(I.RDB$RELATION_NAME) || '.' || TRIM(I.RDB$INDEX_NAME), "
                                   "COALESCE(I.RDB$UNIQUE_FLAG, 0), S.RDB$FIELD_POSITION, TRIM(S.RDB$FIELD_NAME) "
                                   "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                   "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"));
    out << rows(db, QStringLiteral("SELECT 'G', TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    out << rows(db, QStringLiteral("SELECT 'T', TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE "
                                   "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // Runs of white space in the procedure source become one blank, so line breaks and indentation
    // do not count as differences and each procedure stays on one line.
    for (QString p : rows(db, QStringLiteral("SELECT 'P', TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE "
                                             "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << p.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    out << rows(db, QStringLiteral("SELECT 'D', TRIM(RDB$FIELD_NAME), RDB$FIELD_TYPE, COALESCE(RDB$CHARACTER_LENGTH, 0) "
                                   "FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"));
    // None of the queries has an ORDER BY, so this sort is what makes two results comparable.
    out.sort();
    return out;
}

} // namespace UpgradeFixture
