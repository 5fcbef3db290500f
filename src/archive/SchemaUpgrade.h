#pragma once
// Brings an archive of an older layout to the current schema at every start. Every step is
// guarded by a test on the engine's system tables, made against the archive as it was when the
// upgrade began, so an up-to-date archive (a new one included) runs no statement at all and an
// interrupted run is completed by the next one.
//
// Reading the catalogue for those tests was half of a command's start. So a start that finds
// nothing to do records it (IMPOSTAZIONI "STRUTTURA_ARCHIVIO": the fingerprint of this
// program's layout and the count of layout changes then), and the starts after it, finding the
// same fingerprint and the same count, skip the tests. The count is kept by a trigger on every
// change of the layout (STRUTTURA_MODIFICATA, GEN_STRUTTURA_MODIFICHE), whoever makes it: an
// older version of the program on another seat that puts back what this one retired, a tool,
// this program's own upgrade, and also a recompute of the index statistics (to the engine an
// index change). Any change, a new program version (another fingerprint) or a missing record
// sends the next start through every test again, and that start records it anew.
//
// What older archives may lack, and what the upgrade does about it:
//  - tables, generators, before-insert triggers, indexes, the view, the stored procedures and
//    domains of the current schema: created from the very statements a new archive is made of;
//  - columns: added with the current type;
//  - string columns shorter than the current type (remarks, vehicle list, equipment type,
//    the password column that must hold a hash): widened;
//  - DOWNLOAD_INFO.CHK_FIRMA_DISABLED kept as text "S"/"N": turned into the integer 1/0 by
//    add column / copy / drop / rename (the engine refuses a text-to-number type change and
//    any write to its system tables), then the marker column VU_TEST is added;
//  - "ins_up_vehicle_act" whose duplicate test ignores the activity and card status, and
//    "ins_up_driver_act" whose duplicate test is MATCH_FIELD alone: replaced by the current ones;
//  - indexes the current layout no longer has (Schema::retiredIndexes(): the index on
//    DRIVER_ACT.MATCH_FIELD and DRIVER_PLACES_NK): dropped; one that cannot be dropped now
//    (another seat's statements hold it) is listed in skipped and dropped at a later start;
//  - a unique index whose table already holds duplicate keys is left out (listed in skipped),
//    since creating it would fail on data the user cannot mend from here;
//  - no marks of stored files (DOWNLOAD_STORED) for the download log: made from the log's
//    stored records, one per key, so a log that lists a file twice upgrades all the same.

#include <QString>
#include <QStringList>

class Database;
class Tdm;

namespace SchemaUpgrade {

struct Result {
    QStringList executed; // statements run, in order
    QStringList skipped;  // steps left out, with the reason
};

// Runs the upgrade on an open archive. Throws DbError at the first statement the engine
// refuses; whatever ran before stays (each statement commits on its own).
Result doUpdates(Database &db);

// The statements doUpdates would run on this archive now, without running them.
Result plan(Database &db);

// Existence tests on the system tables; names compared upper-cased.
bool ExistTable(Database &db, const QString &table); // tables and views
bool ExistField(Database &db, const QString &table, const QString &column);
bool ExistIndex(Database &db, const QString &table, const QString &index);
bool ExistTrigger(Database &db, const QString &trigger);
bool ExistProc(Database &db, const QString &procedure);
bool ExistGenerator(Database &db, const QString &generator);
bool ExistDomain(Database &db, const QString &domain);

// The message shown when the upgrade fails; the engine's text follows it.
QString failureText();

// The data module's start with the upgrade in its place, between opening the archive and
// loading the settings: opens the archive (an embedded one that does not exist yet is
// created), upgrades it, loads the settings and makes sure an administrator account exists.
// On failure the user has been told, the archive is closed and nothing was written to its
// settings; the program then ends.
bool startDataModule(Tdm &data, const QString &archive);

} // namespace SchemaUpgrade
