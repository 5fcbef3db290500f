#pragma once
// Archives for the upgrade and start-up tests: a new one with the current schema, and ones of
// an older layout made from the current schema with the differences older versions had.

#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace UpgradeFixture {

// A new archive with the complete current schema at path (its folder must exist). Made once
// per process and copied, which is much faster than building it again.
void makeCurrent(const QString &path);

// The current schema's statements turned into an older layout: no VEHICLE_GNSS, text
// signature-check flags and no VU_TEST, DRIVERS without DELTA_DOWNLOAD and OSSERVAZIONI,
// short remarks, vehicle list, equipment type and password columns, missing analysis
// columns, no unique user names, the narrow "ins_up_vehicle_act", no "ins_up_driver_act",
// no V_VALID_CARDS, no VEHICLE_ACT_IDX2, no DOWNLOAD_STORED and IMPORT_LOCKS. Fails the test (throws) when an edit no longer
// applies to the current schema.
QStringList olderStatements();

// Creates an archive from statements; extra runs afterwards (data, odd objects).
void makeFrom(const QString &path, const QStringList &statements, const QStringList &extra = {});

// Every user object of the archive as sorted lines (tables and views with their columns'
// types, indexes with their keys, generators, triggers, procedures, domains), for comparing
// two archives' layouts regardless of column order.
QStringList layout(Database &db);

// The rows of a query as "a|b|c" lines.
QStringList rows(Database &db, const QString &sql);

} // namespace UpgradeFixture
