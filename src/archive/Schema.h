#pragma once
// The complete schema of a new archive, as one ordered list of statements compiled into the
// program: domains, tables, generators, before-insert triggers, indexes, the view and the
// stored procedures.

#include <QString>
#include <QStringList>
#include <vector>

class Database;

namespace Schema {
// Tables whose key NAME_ID is filled from GEN_NAME_ID by the trigger NAME_BI.
const QStringList &keyedTables();
// Every statement, in the order it must run.
const QStringList &statements();
// Runs statements() on a newly created, empty archive.
void create(Database &db);
// Indexes of earlier layouts that the current one no longer has: the upgrade drops them.
struct RetiredIndex {
    QString table, index;
};
const std::vector<RetiredIndex> &retiredIndexes();
}
